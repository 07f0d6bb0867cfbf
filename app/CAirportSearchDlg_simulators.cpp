// The main window's simulators: which one it starts on, the Wine prefixes
// they live in, the simulator button and its dialog.
#include <QFontMetrics>
#include <QGroupBox>
#include <QPushButton>

#include "app/CAirportSearchDlg.h"
#include "app/dialogs/CSelectSimDlg.h"
#include "app/prefix_choices.h"
#include "controls/XMaskedBitmap.h"
#include "controls/error_box.h"
#include "controls/resources.h"
#include "platform/last_error.h"
#include "platform/windows1252.h"
#include "sim/prefix_discovery.h"
#include "sim/sim_choice.h"

void CAirportSearchDlg::FindPrefixes() {
  const wexo::DiscoveryPlaces places = wexo::DiscoveryPlacesFromEnvironment();
  m_foundPrefixes = wexo::DiscoverWinePrefixes(places).prefixes;
  m_prefixLabel = wexo::ui::PrefixLabel(m_prefix, m_foundPrefixes, places.home);
}

int CAirportSearchDlg::FindSimulators() {
  FindPrefixes();
  auto cannotLocate = [this](uint32_t code, const wexo::FileFailure& registry) {
    // A registry file that is there but unreadable is named with its cause
    // (a host path, in UTF-8; the box shows Windows-1252).
    ShowErrorBox(NoSimulatorMessage(m_prefix, code,
                                    registry.text.empty() ? std::string() : wexo::Utf8ToWindows1252(registry.text),
                                    m_foundPrefixes));
    return 0;
  };
  wexo::FileFailure registry;
  // The stored row is read from the store's file by the same reader as the
  // query tool uses, so a hand-edited file starts both on the same simulator.
  const wexo::StartDecision start = wexo::DetectStartSim(m_sims, m_prefix, wexo::ReadDefaultSim(), &registry);
  if (start.row < 0) return cannotLocate(start.code, registry);
  const bool several = wexo::CountFoundSims(m_sims) > 1;
  m_simIndex = start.row;
  m_simButton->setEnabled(several);
  UpdateSimPicture();
  return 1;
}

std::string CAirportSearchDlg::NoSimulatorMessage(const wexo::WinePrefix& searched, uint32_t code,
                                                  const std::string& cause,
                                                  const std::vector<wexo::FoundPrefix>& found) {
  std::string message = wexo::ErrorMessage(code, "Flight Simulator cannot be located.");
  if (!cause.empty()) message += cause + "\r\n";
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  // On Linux the simulators live in Wine prefixes: say which were searched
  // and how to point the program at another.
  return message + "\r\n\r\n" + wexo::ui::SearchedPrefixesText(searched, found);
}

int CAirportSearchDlg::SimPictureId(int simIndex) { return simIndex == wexo::kSimCfs2 ? 131 : 130; }

void CAirportSearchDlg::UpdateSimPicture() {
  const int id = SimPictureId(m_simIndex);
  // A missing picture is a null one: nothing is drawn.
  const QPixmap picture = wexo::ui::ProgramPicture(id, devicePixelRatioF());
  m_picture->setPicture(picture);
  // A bitmap control takes its picture's size from its top-left corner:
  // the taller picture is never cut at the template's height.
  if (!picture.isNull()) m_picture->resize(picture.deviceIndependentSize().toSize());
  m_picture->setProperty("bitmapId", id);
  const QString name = QString::fromLatin1(m_sims[m_simIndex].displayName);
  m_picture->setAccessibleName(QStringLiteral("Picture of ") + name);
  ShowSimCaption();
  m_simButton->show();
}

void CAirportSearchDlg::ShowSimCaption() {
  const QString name = QString::fromLatin1(m_sims[m_simIndex].displayName);
  QString caption = QString::fromLatin1(m_sims[m_simIndex].shortName);
  QString accessible = QStringLiteral("Simulator: ") + name;
  auto* group = findChild<QGroupBox*>(QStringLiteral("m_searchGroup"));
  if (m_simButtonWidth < 0) {
    m_simButtonWidth = m_simButton->width();
    m_searchGroupWidth = group ? group->width() : 0;
  }
  int width = m_simButtonWidth;
  // With simulators in more than one prefix the button names the prefix in
  // use too, growing to the right as far as it needs, within the window;
  // the search group grows around it.
  const int prefixes =
      wexo::ui::PrefixCount(wexo::ui::ListSimChoices(m_foundPrefixes, m_prefix, m_prefixLabel, m_sims));
  const QFontMetrics fm(m_simButton->font());
  const int margin = fm.averageCharWidth() * 2;
  // As far as the results group reaches (the window's width less its margin).
  const int right = m_resultsGroup->geometry().right();
  if (prefixes > 1) {
    const QString label = QString::fromStdString(m_prefixLabel);
    caption += QStringLiteral(" \u2014 ") + label;
    accessible += QStringLiteral(" \u2014 ") + label;
    // The button's own frame and padding around its text.
    m_simButton->setText(caption);
    const int chrome = m_simButton->sizeHint().width() - fm.horizontalAdvance(caption);
    const int most = right - margin / 2 - m_simButton->x();
    width = qMax(width, qMin(m_simButton->sizeHint().width() + margin, most));
    // A long label loses its middle; the list of the simulator dialog and
    // the button's accessible name keep it whole.
    caption = fm.elidedText(caption, Qt::ElideMiddle, width - chrome);
  }
  if (group)
    group->resize(qMax(m_searchGroupWidth, qMin(m_simButton->x() + width + margin, right) - group->x()),
                  group->height());
  m_simButton->resize(width, m_simButton->height());
  m_simButton->setText(caption);
  m_simButton->setAccessibleName(accessible);
}

void CAirportSearchDlg::OnSelectSimulator() {
  // Prefixes come and go with the games installed: look again.
  FindPrefixes();
  CSelectSimDlg dlg(this, wexo::ui::ListSimChoices(m_foundPrefixes, m_prefix, m_prefixLabel, m_sims));
  dlg.m_selRow = m_simIndex;
  dlg.m_selPrefix = m_prefix;
  if (dlg.exec() != QDialog::Accepted) return;
  // A name typed into the list chose no row: the simulator in use stays, and
  // nothing is reloaded, as after Cancel.
  if (dlg.m_selRow < 0 || dlg.m_selRow >= wexo::kSimCount) return;
  if (!wexo::ui::SamePrefixFolder(dlg.m_selPrefix, m_prefix)) {
    // Another prefix: its simulators as they are now.
    wexo::SimTable sims;
    if (!wexo::DetectSupportedSims(sims, dlg.m_selPrefix) || !sims[dlg.m_selRow].path) return;
    m_prefix = dlg.m_selPrefix;
    m_prefixLabel = wexo::ui::PrefixLabel(m_prefix, m_foundPrefixes, wexo::DiscoveryPlacesFromEnvironment().home);
    for (int row = 0; row < wexo::kSimCount; ++row) m_sims[row] = sims[row];
  } else if (!m_sims[dlg.m_selRow].path) {
    return;
  }
  m_simIndex = dlg.m_selRow;
  ReloadSimulator();
}

void CAirportSearchDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The room for the simulator button's caption changes with the width.
  if (m_simIndex >= 0 && m_simIndex < wexo::kSimCount) ShowSimCaption();
}
