// The main window's commands on the rows: the row menu with Facility
// Information and Properties, and the commands that take rows out of the
// window ("Copy" and Ctrl+C, "Export...", "Copy as command"), and the keys
// that reach them.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>

#include "app/CAirportSearchDlg.h"
#include "app/FilterCascade.h"
#include "app/FilterListModel.h"
#include "app/XAirportFactsRow.h"
#include "app/XAirportListCtrl.h"
#include "app/airport_commands.h"
#include "app/feedback.h"
#include "app/row_export.h"
#include "app/sample_offer.h"
#include "controls/XFlatComboBox.h"
#include "controls/XFlatEdit.h"
#include "platform/host_path.h"

namespace {

// The commands of the results list's context menu.
constexpr int kCommandProperties = 32771;
constexpr int kCommandFacilityInformation = 32772;

}  // namespace

int CAirportSearchDlg::SetupResultColumns() {
  m_resultList->AutoSizeColumns(true);
  return 1;
}

std::optional<uint32_t> CAirportSearchDlg::MarkedAirport() const {
  if (m_loading || m_resultList->rowsLocked()) return std::nullopt;
  return m_resultList->results()->EntryAt(m_resultList->SelectionMark());
}

void CAirportSearchDlg::OnResultRightClick(const QPoint& clientPos) {
  // Only a row has commands: below the rows, or in an empty list, the menu
  // would act on a row the user did not point at.
  if (!m_resultList->indexAt(clientPos).isValid()) return;
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("__CONTEXT__"));
  QAction* facility = menu.addAction(QStringLiteral("&Facility Information..."));
  facility->setData(kCommandFacilityInformation);
  menu.addSeparator();
  QAction* properties = menu.addAction(QStringLiteral("Proper&ties..."));
  properties->setData(kCommandProperties);
  AddRowExportActions(&menu);
  QAction* chosen = menu.exec(m_resultList->viewport()->mapToGlobal(clientPos));
  if (chosen == facility) OnFacilityInformation();
  if (chosen == properties) OnProperties();
}

void CAirportSearchDlg::OnResultDoubleClick(const QModelIndex& index) {
  if (!index.isValid()) return;
  m_resultList->SetSelectionMark(index.row());
  OnFacilityInformation();
}

void CAirportSearchDlg::OnProperties() {
  // MarkedAirport gives nothing while the loader owns the rows.
  wexo::ui::ShowAirportProperties(this, index(), catalogue(), m_sims, m_simIndex, MarkedAirport());
}

void CAirportSearchDlg::OnFacilityInformation() {
  wexo::ui::ShowFacilityInformation(this, index(), catalogue(), m_prefix, m_sims, m_simIndex, MarkedAirport());
}

std::vector<int> CAirportSearchDlg::SelectedResultRows() const {
  std::vector<int> rows;
  if (m_loading || m_resultList->rowsLocked()) return rows;
  for (const QModelIndex& index : m_resultList->selectionModel()->selectedRows()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  // Nothing selected: the row at the selection mark, as the other commands.
  if (rows.empty() && m_resultList->SelectionMark() >= 0) rows.push_back(m_resultList->SelectionMark());
  return rows;
}

void CAirportSearchDlg::OnCopyRows() { wexo::ui::CopyRows(*m_resultList->results(), SelectedResultRows()); }

void CAirportSearchDlg::OnExportRows() {
  if (m_loading || m_resultList->rowsLocked()) return;
  const std::string* folder = wexo::SimPath(m_sims, m_simIndex);
  wexo::ui::ExportRows(this, *m_resultList->results(), folder ? wexo::HostPath(m_prefix, *folder) : std::string());
}

wexo::ui::SearchCommand CAirportSearchDlg::CurrentSearchCommand() const {
  wexo::ui::SearchCommand c;
  // A window started on the sample runs on a prefix the user's shell does not name.
  const QString sample = wexo::ui::UserSamplePrefix();
  if (!sample.isEmpty() && QString::fromStdString(m_prefix.Root()) == sample) c.winePrefix = sample.toStdString();
  if (m_simIndex >= 0 && m_simIndex < wexo::kSimCount) c.simName = m_sims[m_simIndex].shortName;
  c.name = m_nameEdit->text().toStdString();
  c.id = m_idEdit->text().toStdString();
  c.words = m_wordsCheck->isChecked();
  std::string* names[4] = {&c.region, &c.country, &c.state, &c.city};
  const wexo::FilterSelection chosen = m_filters->CurrentFilters();
  const uint32_t entries[4] = {chosen.region, chosen.country, chosen.state, chosen.city};
  for (int level = 0; level < 4; ++level) {
    // The summary item ("any") names nothing.
    if (entries[level] != wexo::kAnyEntry)
      *names[level] = m_filters->Combo(wexo::FilterLevel(level))->currentText().toStdString();
  }
  c.facts = m_factsRow->CurrentFilter();
  c.sortColumn = m_resultList->results()->orderColumn();
  c.ascending = m_resultList->results()->orderAscending();
  return c;
}

void CAirportSearchDlg::OnCopyAsCommand() {
  QApplication::clipboard()->setText(QString::fromStdString(wexo::ui::SearchCommandLine(CurrentSearchCommand())));
}

bool CAirportSearchDlg::ResultListKey(QKeyEvent* key) {
  // Shift+F10 opens the row menu as the Menu key does, at the current row.
  if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
    const int row = m_resultList->SelectionMark();
    if (row >= 0) OnResultRightClick(m_resultList->visualRect(m_resultList->model()->index(row, 0)).center());
    return true;
  }
  if (key->matches(QKeySequence::Copy)) {
    OnCopyRows();
    return true;
  }
  return false;
}

void CAirportSearchDlg::AddRowExportActions(QMenu* menu) {
  menu->addSeparator();
  QAction* copy = menu->addAction(QStringLiteral("&Copy"), this, &CAirportSearchDlg::OnCopyRows);
  copy->setShortcut(QKeySequence::Copy);
  copy->setObjectName(QStringLiteral("copyRows"));
  menu->addAction(QStringLiteral("&Export..."), this, &CAirportSearchDlg::OnExportRows)
      ->setObjectName(QStringLiteral("exportRows"));
  menu->addAction(QStringLiteral("Copy as co&mmand"), this, &CAirportSearchDlg::OnCopyAsCommand)
      ->setObjectName(QStringLiteral("copyAsCommand"));
}
