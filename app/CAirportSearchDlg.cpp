#include "app/CAirportSearchDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileSystemWatcher>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/FilterCascade.h"
#include "app/FilterListModel.h"
#include "app/RecentSearches.h"
#include "app/SimulatorLoader.h"
#include "app/XAirportFactsRow.h"
#include "app/XAirportListCtrl.h"
#include "app/about_entry.h"
#include "app/airport_commands.h"
#include "app/feedback.h"
#include "app/map_pane.h"
#include "app/prefix_choices.h"
#include "app/runway_list.h"
#include "app/window_settings.h"
#include "controls/XFlatComboBox.h"
#include "controls/XFlatEdit.h"
#include "controls/XMaskedBitmap.h"
#include "controls/dialog_units.h"
#include "controls/error_box.h"
#include "controls/resources.h"
#include "controls/tool_tips.h"
#include "controls/windows1252_text.h"
#include "facility/airport_query.h"
#include "facility/facts_filter.h"
#include "platform/host_path.h"
#include "platform/last_error.h"
#include "platform/windows1252.h"
#include "sim/scenery_library.h"
#include "sim/sim_choice.h"
#include "ui_CAirportSearchDlg.h"

using wexo::FilterLevel;

namespace {

// The commands of the results list's context menu.
constexpr int kCommandProperties = 32771;
constexpr int kCommandFacilityInformation = 32772;

// The control each tip sits on, in the order the tips are made.
struct ToolTipSpec {
  int controlId;
  const char* text;
};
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

using wexo::ui::FromWindows1252;
using wexo::ui::ToWindows1252;

// A filter choice disables the search controls while it refills the window,
// which moves the focus off a disabled list; this hands it back to where
// the user was once they are enabled again.
class FocusKeeper {
 public:
  explicit FocusKeeper(QWidget* window) : m_widget(window->focusWidget()) {}
  ~FocusKeeper() {
    if (m_widget && m_widget->isEnabled() && m_widget->isVisibleTo(m_widget->window()))
      m_widget->setFocus(Qt::OtherFocusReason);
  }
  FocusKeeper(const FocusKeeper&) = delete;
  FocusKeeper& operator=(const FocusKeeper&) = delete;

 private:
  QPointer<QWidget> m_widget;
};

const wexo::FacilityIndex& IndexOrNone(const std::shared_ptr<wexo::FacilityIndex>& index) {
  static const wexo::FacilityIndex none;
  return index ? *index : none;
}

const wexo::SceneryCatalogue& CatalogueOrNone(const std::shared_ptr<const wexo::SceneryCatalogue>& catalogue) {
  static const wexo::SceneryCatalogue none;
  return catalogue ? *catalogue : none;
}

}  // namespace

CAirportSearchDlg::CAirportSearchDlg(QWidget* parent, std::optional<wexo::WinePrefix> prefix)
    : QDialog(parent), m_prefix(prefix ? std::move(*prefix) : wexo::ui::StartPrefix()) {
  Ui_CAirportSearchDlg ui;
  ui.setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  wexo::ui::ApplyDialogUnits(this);
  m_leastSize = minimumSize();
  DoDataExchange();

  for (wexo::SimInstall& row : m_sims) row = {};
  wexo::ui::InitResources();
  m_icon = wexo::ui::ProgramIcon();

  m_filters = std::make_unique<FilterCascade>(
      this, std::array<XFlatComboBox*, 4>{m_regionCombo, m_countryCombo, m_stateCombo, m_cityCombo}, m_loadingLabel);
  for (XFlatComboBox* combo : {m_regionCombo, m_countryCombo, m_stateCombo, m_cityCombo, m_runwayCombo}) {
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (auto* view = qobject_cast<QListView*>(combo->view())) view->setUniformItemSizes(true);
  }

  // The load hands each step to the window thread; these are its steps.
  SimulatorLoader::Handlers steps;
  steps.disableSearch = [this] { EnableSearchControls(0); };
  steps.indexOpened = [this](std::shared_ptr<wexo::FacilityIndex> index, const std::string& indexPath,
                             const std::string& strIndexPath) {
    LoaderHandOver(std::move(index), indexPath, strIndexPath);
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
    m_resultList->SetRowsLocked(false);
    m_loading = false;
    ReloadFailed(countText);
    emit loaderFinished();
  };
  m_loader = new SimulatorLoader(this, std::move(steps));

  // Enter moves on as Tab does, wherever the focus is in the window.
  installEventFilter(this);
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  ConnectMessageMap();
  InstallMapPane(this);
  m_factsRow->SetSelectedAirportSource([this]() -> std::string {
    const std::optional<uint32_t> airport = MarkedAirport();
    if (!airport || !m_index || !m_index->isOpen()) return {};
    return wexo::AirportIdentText(m_index->indexFile.get(), *airport);
  });
}

CAirportSearchDlg::~CAirportSearchDlg() {
  StopLoader();
  m_factsRow->Stop();
  // The models go before the index they show.
  ClearIndexViews();
}

void CAirportSearchDlg::DoDataExchange() {
  auto bind = [this](auto*& member, const char* name) {
    member = findChild<std::remove_reference_t<decltype(*member)>*>(QLatin1String(name));
    Q_ASSERT_X(member, "DoDataExchange", name);
  };
  bind(m_loadingLabel, "m_loadingLabel");
  bind(m_simButton, "m_simButton");
  bind(m_picture, "m_picture");
  bind(m_countryCombo, "m_countryCombo");
  bind(m_cityCombo, "m_cityCombo");
  bind(m_regionCombo, "m_regionCombo");
  bind(m_stateCombo, "m_stateCombo");
  bind(m_runwayCombo, "m_runwayCombo");
  bind(m_nameEdit, "m_nameEdit");
  bind(m_foundLabel, "m_foundLabel");
  bind(m_resultList, "m_resultList");
  bind(m_idEdit, "m_idEdit");
  bind(m_newSearchButton, "m_newSearchButton");
  bind(m_helpButton, "m_helpButton");
  bind(m_okButton, "m_okButton");
  bind(m_resultsGroup, "m_resultsGroup");
  bind(m_factsRow, "m_factsRow");
  bind(m_wordsCheck, "m_wordsCheck");
}

void CAirportSearchDlg::ConnectMessageMap() {
  connect(m_nameEdit, &QLineEdit::textChanged, this, &CAirportSearchDlg::OnNameChanged);
  connect(m_idEdit, &QLineEdit::textChanged, this, &CAirportSearchDlg::OnIdChanged);
  m_recentNames = new RecentSearches(m_nameEdit, QStringLiteral("RecentNameSearches"), this);
  m_recentIds = new RecentSearches(m_idEdit, QStringLiteral("RecentIdSearches"), this);
  connect(m_newSearchButton, &QPushButton::clicked, this, &CAirportSearchDlg::OnNewSearch);
  connect(m_simButton, &QPushButton::clicked, this, &CAirportSearchDlg::OnSelectSimulator);
  connect(m_resultList, &QWidget::customContextMenuRequested, this, &CAirportSearchDlg::OnResultRightClick);
  connect(m_resultList, &QAbstractItemView::doubleClicked, this, &CAirportSearchDlg::OnResultDoubleClick);
  connect(m_helpButton, &QPushButton::clicked, this, &CAirportSearchDlg::OnHelp);
  // The about box on a control of its own too: the window menu that holds
  // its entry is one few would find.
  connect(findChild<QPushButton*>(QStringLiteral("m_aboutButton")), &QPushButton::clicked, this,
          [this] { wexo::ui::ShowAboutBox(this); });
  // A choice the user makes; a selection made by the program runs none of these.
  for (int level = 0; level < 4; ++level)
    connect(m_filters->Combo(FilterLevel(level)), &QComboBox::activated, this,
            [this, level] { OnFilterChosen(FilterLevel(level)); });
  connect(m_okButton, &QPushButton::clicked, this, &CAirportSearchDlg::OnOK);
  connect(m_factsRow, &XAirportFactsRow::filtersChanged, this, &CAirportSearchDlg::OnFactsFiltersChanged);
  connect(m_wordsCheck, &QCheckBox::toggled, this, &CAirportSearchDlg::OnFactsFiltersChanged);
  // Choosing a runway or starting position changes nothing else.
  connect(m_resultList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &CAirportSearchDlg::FillRunwayList);
  connect(m_resultList->results(), &QAbstractItemModel::modelReset, this, &CAirportSearchDlg::FillRunwayList);
}

QWidget* CAirportSearchDlg::ControlById(int id) const {
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->property("controlId").toInt() == id) return child;
  return nullptr;
}

bool CAirportSearchDlg::OnInitDialog() {
  wexo::ui::BusyCursor busy;
  wexo::ui::InstallAboutEntry(this);
  CreateToolTips();
  if (!m_icon.isNull()) setWindowIcon(m_icon);
  SetFoundText(QString());
  m_loadingLabel->clear();
  if (!FindSimulators()) {
    done(kNoSimulatorResult);
    return false;
  }
  SetupResultColumns();
  const QRect available = AvailableScreenArea();
  FitToScreen(available);
  resize(FirstSize(available));
  RestoreWindowGeometry();
  StartLoader();
  return true;
}

int CAirportSearchDlg::DoModal() {
  if (!OnInitDialog()) return kNoSimulatorResult;
  return exec();
}

void CAirportSearchDlg::CreateToolTips() {
  // Shown also while the window is not the active one.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  for (const ToolTipSpec& tip : kToolTips)
    if (QWidget* control = ControlById(tip.controlId))
      control->setToolTip(wexo::ui::WrapTipText(QString::fromLatin1(tip.text)));
}

int CAirportSearchDlg::EnableSearchControls(int enable) {
  for (QWidget* control : std::initializer_list<QWidget*>{m_nameEdit, m_idEdit, m_simButton, m_regionCombo,
                                                          m_countryCombo, m_stateCombo, m_cityCombo, m_runwayCombo}) {
    control->setEnabled(enable != 0);
    control->update();
  }
  m_wordsCheck->setEnabled(enable != 0);
  m_factsRow->SetSearchEnabled(enable != 0);
  m_newSearchButton->setEnabled(enable != 0);
  m_helpButton->setEnabled(enable != 0);
  m_okButton->setEnabled(enable != 0);
  return 1;
}

// ---- Simulators ------------------------------------------------------------

void CAirportSearchDlg::ReloadSimulator() {
  UpdateSimPicture();
  EnableSearchControls(0);
  // The facts belong to the index and catalogue about to be replaced.
  m_factsAfterPaint = false;
  m_factsRow->Stop();
  if (!OpenIndexFiles()) {
    ReloadFailed(wexo::ErrorLine(wexo::LastError(), "Cannot open index files."));
    return;
  }
  auto catalogue = std::make_shared<wexo::SceneryCatalogue>();
  const int loaded = wexo::LoadSceneryLibrary(m_prefix, m_sims, m_simIndex, *catalogue);
  m_catalogue = std::move(catalogue);
  if (!loaded) {
    ReloadFailed(wexo::ErrorLine(wexo::LastError(), "Cannot find afd files."));
    return;
  }
  EnableSearchControls(0);
  FillFilterLists(FilterLevel::Region);
  FillAirportList();
  EnableSearchControls(1);
  m_nameEdit->setFocus();
  if (const std::string* folder = wexo::SimPath(m_sims, m_simIndex))
    m_factsRow->StartReading(m_index, CatalogueOrNone(m_catalogue), m_prefix, *folder);
}

void CAirportSearchDlg::ReloadFailed(const std::string& countText) {
  // The lists were emptied with the index they showed. Nothing is left to
  // search, but the user can choose another simulator, read the help, or quit.
  SetFoundText(FromWindows1252(countText));
  m_loadingLabel->clear();
  m_simButton->setEnabled(true);
  m_helpButton->setEnabled(true);
  m_okButton->setEnabled(true);
}

// ---- The index pair --------------------------------------------------------

void CAirportSearchDlg::ClearIndexViews() {
  m_resultList->results()->Clear();
  m_filters->Clear();
}

int CAirportSearchDlg::OpenIndexFiles() {
  // Rows and list items name entries of the pair about to be closed.
  ClearIndexViews();
  m_index.reset();
  auto index = std::make_shared<wexo::FacilityIndex>();
  const IndexOpening opening = OpenSimIndex(m_prefix, m_sims, m_simIndex, *index);
  if (!opening.indexPath.empty()) {
    m_indexPath = opening.indexPath;
    m_strIndexPath = opening.strIndexPath;
  }
  m_index = std::move(index);
  WatchIndexFiles();
  if (opening.opened) return 1;
  ShowErrorBox(opening.message);
  wexo::SetLastError(opening.code);
  return 0;
}

void CAirportSearchDlg::ShowErrorBox(const std::string& message) { wexo::ui::ShowErrorBox(this, message); }

void CAirportSearchDlg::SetFoundText(const QString& text) {
  m_foundLabel->setText(text);
  emit foundTextChanged(text);
}

// ---- Filter lists ----------------------------------------------------------

void CAirportSearchDlg::FillFilterLists(FilterLevel first) {
  for (int level = int(first); level < 4; ++level) m_filters->Fill(FilterLevel(level), m_index);
}

void CAirportSearchDlg::OnFilterChosen(FilterLevel level) {
  FocusKeeper focus(this);
  if (level != FilterLevel::Region) m_filters->MoveListsAboveTo(level, *m_index);
  EnableSearchControls(0);
  if (level != FilterLevel::City) FillFilterLists(FilterLevel(int(level) + 1));
  FillAirportList();
}

// ---- Search ----------------------------------------------------------------

int CAirportSearchDlg::FillAirportList() {
  wexo::ui::BusyCursor busy;
  m_loadingLabel->setText(QStringLiteral("Loading airports"));
  wexo::AirportQuestion question;
  question.name = ToWindows1252(m_nameEdit->text());
  question.id = ToWindows1252(m_idEdit->text());
  question.filters = m_filters->CurrentFilters();
  question.words = m_wordsCheck->isChecked();
  question.facts = m_factsRow->CurrentFilter();
  // Progress texts are left out here: the window does not repaint until the
  // search is over, so nobody could read them.
  wexo::QuestionAnswer answer = wexo::Search(wexo::SearchSources{m_index.get(), m_factsRow->facts().get(), nullptr},
                                             question, wexo::SearchStrategy::kOrdered);
  wexo::AirportSearchResult result;
  result.rows = std::move(answer.rows);
  result.tableCount = answer.tableCount;
  result.countText = std::move(answer.countText);
  // The reference point and the rows go to the list together, ordered
  // nearest first before the list takes them: the list (and the map beside
  // it) change once, not once for the columns, again for the rows and again
  // for their order.
  AirportResultModel::ReferencePoint reference{m_factsRow->facts(), question.facts.near};
  if (reference.facts && reference.near) wexo::SortRowsByDistance(result.rows, *reference.facts, *reference.near, true);
  const bool nearestFirst = reference.facts && reference.near;
  ShowAirportResult(m_index, std::move(result), &reference);
  if (nearestFirst) m_resultList->SortNearestFirst();
  return 1;
}

void CAirportSearchDlg::ShowAirportResult(std::shared_ptr<const wexo::FacilityIndex> index,
                                          wexo::AirportSearchResult result,
                                          AirportResultModel::ReferencePoint* reference) {
  const bool tableOpen = result.tableCount >= 0;
  if (reference)
    m_resultList->results()->SetRows(tableOpen ? std::move(index) : nullptr, std::move(result.rows),
                                     std::move(*reference));
  else
    m_resultList->results()->SetRows(tableOpen ? std::move(index) : nullptr, std::move(result.rows));
  SetFoundText(QString::fromStdString(result.countText));
  if (tableOpen) {
    m_resultList->AutoSizeColumns(false);
    m_resultList->SetSelectionMark(0);
  }
  m_loadingLabel->clear();
  EnableSearchControls(1);
  emit airportListFilled();
}

void CAirportSearchDlg::OnFactsFiltersChanged() {
  // Nothing is disabled while the list follows a change here: the search
  // runs on this thread before any further key is read, and a control that
  // lost the focus to a disabling would lose the rest of what is typed (a
  // spin box even its half-typed number).
  FillAirportList();
  OrderNewRows(0);
  MarkWordsCheck();
}

void CAirportSearchDlg::OrderNewRows(int column) {
  // Nearest first while there is a centre to measure from; a click on a
  // heading orders these rows otherwise until the next search.
  if (m_resultList->results()->hasPlacement())
    m_resultList->SortNearestFirst();
  else
    m_resultList->SortResults(column);
}

void CAirportSearchDlg::MarkWordsCheck() {
  QFont font = m_wordsCheck->font();
  if (font.bold() == m_wordsCheck->isChecked()) return;
  font.setBold(m_wordsCheck->isChecked());
  m_wordsCheck->setFont(font);
}

void CAirportSearchDlg::FillRunwayList() {
  // The airport the user selected, not merely the one at the selection mark.
  const QModelIndexList selected = m_resultList->selectionModel()->selectedRows();
  const std::optional<uint32_t> airport =
      m_loading || selected.size() != 1 ? std::nullopt : m_resultList->results()->EntryAt(selected.first().row());
  m_runwayCombo->clear();
  m_runwayCombo->addItems(wexo::ui::StartingPositionItems(IndexOrNone(m_index), CatalogueOrNone(m_catalogue), m_prefix,
                                                          m_sims, m_simIndex, airport));
}

void CAirportSearchDlg::OnNameChanged() {
  EnableSearchControls(0);
  FillAirportList();
  OrderNewRows(0);
  m_nameEdit->setFocus();
}

void CAirportSearchDlg::OnIdChanged() {
  EnableSearchControls(0);
  FillAirportList();
  OrderNewRows(1);
  m_idEdit->setFocus();
}

void CAirportSearchDlg::OnNewSearch() {
  // Starting over clears every filter, the facts row and "Match words
  // anywhere" too, before the one search below.
  m_factsRow->ResetFilters();
  {
    const QSignalBlocker quiet(m_wordsCheck);
    m_wordsCheck->setChecked(false);
  }
  MarkWordsCheck();
  // Emptying a field is a change of its text: each runs its own search.
  if (!m_nameEdit->text().isEmpty()) m_nameEdit->clear();
  if (!m_idEdit->text().isEmpty()) m_idEdit->clear();
  EnableSearchControls(0);
  FillFilterLists(FilterLevel::Region);
  FillAirportList();
  OrderNewRows(0);
  m_nameEdit->setFocus();
}

// ---- Results list ----------------------------------------------------------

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
  wexo::ui::ShowAirportProperties(this, IndexOrNone(m_index), CatalogueOrNone(m_catalogue), m_sims, m_simIndex,
                                  MarkedAirport());
}

void CAirportSearchDlg::OnFacilityInformation() {
  wexo::ui::ShowFacilityInformation(this, IndexOrNone(m_index), CatalogueOrNone(m_catalogue), m_prefix, m_sims,
                                    m_simIndex, MarkedAirport());
}

void CAirportSearchDlg::OnHelp() { wexo::ui::ShowHelpWindow(this); }

// ---- Closing and keys ------------------------------------------------------

void CAirportSearchDlg::OnOK() {
  // A text still being edited counts as searched.
  m_recentNames->Remember();
  m_recentIds->Remember();
  wexo::ui::StoreWindowSettings(m_simIndex, m_prefix, isMaximized() || isFullScreen() ? normalGeometry() : geometry(),
                                isMaximized());
  QDialog::accept();
}

void CAirportSearchDlg::closeEvent(QCloseEvent* event) {
  if (!isVisible()) {
    QDialog::closeEvent(event);
    return;
  }
  // The window manager's close request (close box, Alt+F4, the desktop's
  // "Close window") ends the program as Ok does: a window that ignored it
  // would look hung, and killing it would lose the user's choice. A running
  // loader is stopped first, so nothing of it outlives the window.
  StopLoader();
  OnOK();
  event->accept();
}

void CAirportSearchDlg::RestoreWindowGeometry() {
  // A place on a screen that is gone (a monitor unplugged) is forgotten:
  // the window opens at its first size where the desktop puts it.
  const wexo::ui::StoredWindowPlace stored = wexo::ui::StoredWindowSettings();
  if (stored.geometry)
    setGeometry(QRect(stored.geometry->topLeft(), stored.geometry->size().expandedTo(minimumSize())));
  // Shown maximized again; its normal place is the one stored.
  if (stored.maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void CAirportSearchDlg::OnCancel() { wexo::ui::Beep(800, 100); }

bool CAirportSearchDlg::eventFilter(QObject* watched, QEvent* event) {
  // The first list is being painted: the facts are read right after.
  if (m_factsAfterPaint && event->type() == QEvent::Paint && watched == m_resultList->viewport()) {
    m_factsAfterPaint = false;
    QMetaObject::invokeMethod(this, &CAirportSearchDlg::StartFactsReading, Qt::QueuedConnection);
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_resultList && ResultListKey(key)) return true;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Enter never presses the default button: it moves on as Tab does.
      if (key->modifiers() & Qt::ShiftModifier)
        focusPreviousChild();
      else
        focusNextChild();
      return true;
    }
  }
  // The results group's mnemonic leads to the list it frames.
  if (watched == m_resultsGroup && event->type() == QEvent::Shortcut) {
    m_resultList->setFocus(Qt::ShortcutFocusReason);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// ---- Loader ----------------------------------------------------------------

void CAirportSearchDlg::StopLoader() {
  if (!m_loader->started()) return;
  m_loader->Stop();
  m_loading = false;
}

void CAirportSearchDlg::StartLoader() {
  m_loading = true;
  m_resultList->SetRowsLocked(true);
  EnableSearchControls(0);
  m_loader->Start(m_prefix, m_sims, m_simIndex);
}

void CAirportSearchDlg::LoaderHandOver(std::shared_ptr<wexo::FacilityIndex> index, const std::string& indexPath,
                                       const std::string& strIndexPath) {
  m_index = std::move(index);
  m_indexPath = indexPath;
  m_strIndexPath = strIndexPath;
  WatchIndexFiles();
}

void CAirportSearchDlg::WatchIndexFiles() {
  if (!m_indexWatcher) {
    m_indexWatcher = new QFileSystemWatcher(this);
    connect(m_indexWatcher, &QFileSystemWatcher::fileChanged, this, &CAirportSearchDlg::OnIndexFilesChanged);
  }
  if (!m_indexWatcher->files().isEmpty()) m_indexWatcher->removePaths(m_indexWatcher->files());
  if (!m_index || !m_index->isOpen()) return;
  for (const std::string& path : {m_indexPath, m_strIndexPath})
    m_indexWatcher->addPath(QString::fromStdString(wexo::HostPath(m_prefix, path)));
}

void CAirportSearchDlg::OnIndexFilesChanged() {
  // The pair was read whole when it was opened, so the search goes on over
  // the bytes read; the user is told that they are no longer the files'.
  if (!m_index || !m_index->isOpen()) return;
  if (!wexo::MappedFileChangedOnDisk(m_prefix, m_index->indexFile.get()) &&
      !wexo::MappedFileChangedOnDisk(m_prefix, m_index->strIndex.get()))
    return;
  SetFoundText(QStringLiteral("(The simulator's airport files changed on disk: choose the simulator again to reload)"));
}

void CAirportSearchDlg::LoaderFinished(std::shared_ptr<const wexo::FacilityIndex> index,
                                       wexo::AirportSearchResult result) {
  m_resultList->SetRowsLocked(false);
  m_loading = false;
  ShowAirportResult(std::move(index), std::move(result));
  // The window is ready for typing; the facts are read once the first list
  // has been painted (their plan is made on this thread and must not delay
  // the rows), and typing goes on meanwhile. A window not shown is never
  // painted: it reads them at once.
  m_nameEdit->setFocus();
  m_factsAfterPaint = isVisible();
  if (!m_factsAfterPaint) StartFactsReading();
  emit loaderFinished();
}

void CAirportSearchDlg::StartFactsReading() {
  m_factsAfterPaint = false;
  if (const std::string* folder = wexo::SimPath(m_sims, m_simIndex))
    m_factsRow->StartReading(m_index, CatalogueOrNone(m_catalogue), m_prefix, *folder);
}
