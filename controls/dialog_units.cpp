/*
 * Places a dialog's direct children from rectangles given in dialog units, stored as dynamic
 * properties, and can keep anchored children at their distances to the edges when the dialog is
 * resized. ApplyDialogUnits sets the application font, derives base units from it, converts each
 * child's "dluRect" to pixels and then sizes the dialog from "dluSize". The dialog gets a fixed
 * size when no child has an "anchor"; otherwise it becomes resizable, and an AnchorLayout event
 * filter places the children again on every Resize. The pixel template size is stored as a
 * property that TemplateSize reads back.
 */
#include "controls/dialog_units.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <vector>

namespace wexo::ui {
namespace {

// Rounds half away from zero through a 64-bit product: MulDiv(5, 7, 4) = (35 + 2) / 4 = 9 and
// MulDiv(-5, 7, 4) = (-35 - 2) / 4 = -9. The denominator here is always 4 or 8.
int MulDiv(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  return static_cast<int>((product + (product >= 0 ? denominator / 2 : -denominator / 2)) / denominator);
}

constexpr char kTemplateSize[] = "templatePixelSize";

enum Edge { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };

// Words are case-sensitive and unknown words are ignored; a missing axis falls back to left or
// top. So "right bottom" gives 12, and "bottom" alone gives kBottom | kLeft = 9.
int EdgesOf(const QVariant& anchor) {
  if (!anchor.isValid()) return kLeft | kTop;
  int edges = 0;
  for (const QString& word : anchor.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (word == QLatin1String("left")) edges |= kLeft;
    if (word == QLatin1String("top")) edges |= kTop;
    if (word == QLatin1String("right")) edges |= kRight;
    if (word == QLatin1String("bottom")) edges |= kBottom;
  }
  if (!(edges & (kLeft | kRight))) edges |= kLeft;
  if (!(edges & (kTop | kBottom))) edges |= kTop;
  return edges;
}

// Keeps each anchored control at its distances to the edges it belongs to
// while the dialog is larger than its template.
class AnchorLayout : public QObject {
 public:
  struct Item {
    QPointer<QWidget> widget;
    QRect base;  // its place at the template's size
    int edges;
  };
  AnchorLayout(QWidget* dialog, QSize base, std::vector<Item> items)
      : QObject(dialog), m_dialog(dialog), m_base(base), m_items(std::move(items)) {
    dialog->installEventFilter(this);
  }

  void Place() {
    // Below the template's size (down to the dialog's "dluMinSize") the
    // stretching controls give up the room; the others keep their places.
    const int dw = m_dialog->width() - m_base.width();
    const int dh = m_dialog->height() - m_base.height();
    for (const Item& item : m_items) {
      if (!item.widget) continue;
      // A control whose size is its own (a picture) keeps it; only its place moves.
      QRect r(item.base.topLeft(), item.widget->size());
      // Example: a left-and-right control 100 wide in a dialog 50 pixels wider than its template
      // becomes 150 wide, while a right-only control moves 50 pixels right instead.
      if ((item.edges & kLeft) && (item.edges & kRight))
        r.setWidth(qMax(1, item.base.width() + dw));
      else if (item.edges & kRight)
        r.moveLeft(item.base.left() + dw);
      if ((item.edges & kTop) && (item.edges & kBottom))
        r.setHeight(qMax(1, item.base.height() + dh));
      else if (item.edges & kBottom)
        r.moveTop(item.base.top() + dh);
      item.widget->setGeometry(r);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_dialog && event->type() == QEvent::Resize) Place();
    // Returning false lets the dialog handle its own resize as well.
    return false;
  }

 private:
  QWidget* m_dialog;
  QSize m_base;
  std::vector<Item> m_items;
};

}  // namespace

QFont DialogFont() { return QApplication::font(); }

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics fm(font);
  // Example: if the 52 letters measure 312 pixels, 312 / 26 = 12, then (12 + 1) / 2 = 6 pixels per
  // horizontal base unit, so a dialog x of 10 becomes MulDiv(10, 6, 4) = 15.
  const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Half of the width of 26 letters, rounded: the average of the 52.
  return {(letters / 26 + 1) / 2, fm.height()};
}

QRect DialogUnitsToPixels(const QRect& du, DialogBaseUnits units) {
  return QRect(MulDiv(du.x(), units.x, 4), MulDiv(du.y(), units.y, 8), MulDiv(du.width(), units.x, 4),
               MulDiv(du.height(), units.y, 8));
}

void ApplyDialogUnits(QWidget* dialog) {
  dialog->setFont(DialogFont());
  const DialogBaseUnits units = BaseUnitsOf(dialog->font());
  std::vector<AnchorLayout::Item> items;
  bool anchored = false;
  for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QVariant du = child->property("dluRect");
    if (!du.isValid()) continue;
    QRect px = DialogUnitsToPixels(du.toRect(), units);
    // Combo boxes keep their own height, and non-wrapping labels that are not right-aligned are
    // widened so that their text fits.
    if (qobject_cast<QComboBox*>(child)) px.setHeight(child->sizeHint().height());
    if (auto* label = qobject_cast<QLabel*>(child);
        label && !label->wordWrap() && !(label->alignment() & Qt::AlignRight))
      px.setWidth(qMax(px.width(), label->sizeHint().width()));
    child->setGeometry(px);
    const QVariant anchor = child->property("anchor");
    anchored = anchored || anchor.isValid();
    // Every placed child is listed; an unanchored one counts as left and top, which Place leaves
    // at its template position.
    items.push_back({child, px, EdgesOf(anchor)});
  }
  const QVariant size = dialog->property("dluSize");
  // Without "dluSize" the children stay placed, but the dialog is neither sized nor laid out.
  if (!size.isValid()) return;
  const QSize px = DialogUnitsToPixels(QRect(QPoint(0, 0), size.toSize()), units).size();
  dialog->setProperty(kTemplateSize, px);
  if (!anchored) {
    dialog->setFixedSize(px);
    return;
  }
  const QVariant least = dialog->property("dluMinSize");
  // A "dluMinSize" larger than the template is cut back to the template size.
  dialog->setMinimumSize(
      least.isValid() ? DialogUnitsToPixels(QRect(QPoint(0, 0), least.toSize()), units).size().boundedTo(px) : px);
  dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  // The layout is parented to the dialog and goes with it; Place runs at once, so the children fit
  // the template size before any Resize arrives.
  dialog->resize(px);
  (new AnchorLayout(dialog, px, std::move(items)))->Place();
}

// An invalid size (-1 by -1) is returned for a dialog that ApplyDialogUnits never sized.
QSize TemplateSize(const QWidget* dialog) { return dialog->property(kTemplateSize).toSize(); }

}  // namespace wexo::ui
