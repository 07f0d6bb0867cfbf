/*
 * Gives each main-window control its tip. The table pairs control numbers with texts; each number
 * is looked up among the window's direct children by their "controlId" property, and the control
 * found gets the wrapped text.
 */
#include "app/search_window_tips.h"

#include <QVariant>
#include <QWidget>

#include "controls/tool_tips.h"

namespace wexo::ui {
namespace {

// The control each tip sits on (by the template's control number), in the
// order the tips are made.
struct ToolTipSpec {
  int controlId;
  const char* text;
};
// A number that no child carries is skipped silently, so a control missing from the window needs
// no change to this table.
constexpr ToolTipSpec kToolTips[] = {
    {1018, "If you know the name of the airport you'd like to find, type it here."},
    {1019, "If you know the Airport Identification number of the airport you'd like to use, type it here."},
    {1002, "Click to clear fields and search again."},
    {1017, "Select an installed Flight Simulator version"},
    {1027, "Filter your search results by region, country, state, province, or city."},
    {1021, "Narrow your search by choosing a global region."},
    {1023, "Limit your search to airports within a particular country or geographic region."},
    {1022, "Limit your search to airports within a particular state or province around the world."},
    {1024, "Choose from any city in the world that has a landing strip."},
    {1025, "Choose a runway or starting location after you have chosen an airport."},
    {1030, "Find the words you type anywhere in the airport's name, in any order."},
    {1, "Quit"},
};

QWidget* ControlById(QWidget* window, int id) {
  // Only direct children are searched, and the first child whose property equals the number wins.
  // A child without the property reads as 0, which matches no listed number.
  for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->property("controlId").toInt() == id) return child;
  return nullptr;
}

}  // namespace

void InstallSearchWindowTips(QWidget* window) {
  window->setAttribute(Qt::WA_AlwaysShowToolTips);
  for (const ToolTipSpec& tip : kToolTips)
    if (QWidget* control = ControlById(window, tip.controlId))
      control->setToolTip(WrapTipText(QString::fromLatin1(tip.text)));
}

}  // namespace wexo::ui
