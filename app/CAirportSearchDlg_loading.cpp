// The main window's side of loading a simulator: the steps the loader hands
// over at start and on a change of simulator, and the facts read after them.
#include <QLabel>
#include <QPushButton>

#include "app/CAirportSearchDlg.h"
#include "app/FilterCascade.h"
#include "app/IndexFileWatcher.h"
#include "app/IndexOpenAhead.h"
#include "app/SimulatorLoader.h"
#include "app/XAirportFactsRow.h"
#include "app/XAirportListCtrl.h"
#include "controls/XFlatEdit.h"
#include "controls/resources.h"
#include "controls/windows1252_text.h"
#include "sim/sim_table.h"

using wexo::FilterLevel;

SimulatorLoader::Handlers CAirportSearchDlg::LoaderSteps() {
  SimulatorLoader::Handlers steps;
  steps.disableSearch = [this] { EnableSearchControls(0); };
  steps.indexOpened = [this](std::shared_ptr<wexo::FacilityIndex> index, const std::string& indexPath,
                             const std::string& strIndexPath) {
    m_index = std::move(index);
    m_indexWatcher->Watch(m_prefix, m_index, indexPath, strIndexPath);
  };
  steps.showErrorBox = [this](const std::string& message) { ShowErrorBox(message); };
  steps.countText = [this](const QString& text) { SetFoundText(text); };
  steps.catalogueRead = [this](std::shared_ptr<const wexo::SceneryCatalogue> catalogue) {
    m_catalogue = std::move(catalogue);
  };
  steps.progressText = [this](const QString& text) { m_loadingLabel->setText(text); };
  steps.filterList = [this](FilterLevel level, std::shared_ptr<const wexo::FacilityIndex> index,
                            std::optional<wexo::FilterListContents> contents) {
    m_filters->Show(level, std::move(index), std::move(contents));
  };
  steps.finished = [this](std::shared_ptr<const wexo::FacilityIndex> index, wexo::AirportSearchResult result) {
    LoaderFinished(std::move(index), std::move(result));
  };
  steps.failed = [this](const std::string& countText) {
    const bool starting = m_loading;
    m_resultList->SetRowsLocked(false);
    m_loading = false;
    LoadFailed(countText);
    ShowProgramIcon();
    if (starting) emit loaderFinished();
  };
  return steps;
}

void CAirportSearchDlg::StopLoader() {
  if (!m_loader->started()) return;
  m_loader->Stop();
  m_loading = false;
}

void CAirportSearchDlg::StartLoader() {
  m_loading = true;
  m_resultList->SetRowsLocked(true);
  EnableSearchControls(0);
  m_loader->Start(m_prefix, m_sims, m_simIndex, std::move(m_openAhead));
}

void CAirportSearchDlg::ReloadSimulator() {
  UpdateSimPicture();
  EnableSearchControls(0);
  // The facts belong to the index and catalogue about to be replaced.
  m_factsAfterPaint = false;
  m_factsRow->Stop();
  // Rows and list items name entries of the pair about to be closed.
  ClearIndexViews();
  m_index.reset();
  // The same steps as at start, on this thread; the rows are the search the
  // fields and filters hold, not every airport.
  if (!m_loader->LoadHere(m_prefix, m_sims, m_simIndex)) return;
  FillAirportList();
  m_nameEdit->setFocus();
  StartFactsReading();
}

void CAirportSearchDlg::LoadFailed(const std::string& countText) {
  // The lists were emptied with the index they showed. Nothing is left to
  // search, but the user can choose another simulator, read the help, or quit.
  SetFoundText(wexo::ui::FromWindows1252(countText));
  m_loadingLabel->clear();
  m_simButton->setEnabled(true);
  m_helpButton->setEnabled(true);
  m_okButton->setEnabled(true);
}

void CAirportSearchDlg::LoaderFinished(std::shared_ptr<const wexo::FacilityIndex> index,
                                       wexo::AirportSearchResult result) {
  m_resultList->SetRowsLocked(false);
  m_loading = false;
  ShowAirportResult(std::move(index), std::move(result));
  // The pair may have been opened while the window was still being built.
  m_indexWatcher->CheckNow();
  // The window is ready for typing; the facts are read once the first list
  // has been painted (their plan is made on this thread and must not delay
  // the rows), and typing goes on meanwhile. A window not shown is never
  // painted: it reads them at once.
  m_nameEdit->setFocus();
  m_factsAfterPaint = isVisible();
  if (!m_factsAfterPaint) FirstRowsShown();
  emit loaderFinished();
}

void CAirportSearchDlg::FirstRowsShown() {
  ShowProgramIcon();
  StartFactsReading();
}

void CAirportSearchDlg::ShowProgramIcon() {
  if (!m_icon.isNull()) return;
  m_icon = wexo::ui::ProgramIcon();
  if (!m_icon.isNull()) setWindowIcon(m_icon);
}

void CAirportSearchDlg::StartFactsReading() {
  m_factsAfterPaint = false;
  if (const std::string* folder = wexo::SimPath(m_sims, m_simIndex))
    m_factsRow->StartReading(m_index, catalogue(), m_prefix, *folder);
}
