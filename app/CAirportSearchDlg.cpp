#include "app/CAirportSearchDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/FilterCascade.h"
#include "app/FilterListModel.h"
#include "app/IndexFileWatcher.h"
#include "app/IndexOpenAhead.h"
#include "app/RecentSearches.h"
#include "app/SimulatorLoader.h"
#include "app/XAirportFactsRow.h"
#include "app/XAirportListCtrl.h"
#include "app/about_entry.h"
#include "app/feedback.h"
#include "app/map_pane.h"
#include "app/prefix_choices.h"
#include "app/runway_list.h"
#include "app/search_window_tips.h"
#include "app/window_settings.h"
#include "controls/XFlatComboBox.h"
#include "controls/XFlatEdit.h"
#include "controls/XMaskedBitmap.h"
#include "controls/dialog_units.h"
#include "controls/error_box.h"
#include "controls/focus_keeper.h"
#include "controls/resources.h"
#include "controls/windows1252_text.h"
#include "facility/airport_query.h"
#include "facility/facts_filter.h"
#include "platform/host_path.h"
#include "sim/sim_choice.h"
#include "ui_CAirportSearchDlg.h"

using wexo::FilterLevel;

using wexo::ui::ToWindows1252;

CAirportSearchDlg::CAirportSearchDlg(QWidget* parent, std::optional<wexo::WinePrefix> prefix)
    : QDialog(parent), m_prefix(prefix ? std::move(*prefix) : wexo::ui::StartPrefix()) {
  // The pair opens while the controls are built.
  m_openAhead = std::make_shared<IndexOpenAhead>(m_prefix);
  Ui_CAirportSearchDlg ui;
  ui.setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  wexo::ui::ApplyDialogUnits(this);
  m_leastSize = minimumSize();
  DoDataExchange();

  for (wexo::SimInstall& row : m_sims) row = {};
  wexo::ui::InitResources();

  m_filters = std::make_unique<FilterCascade>(
      this, std::array<XFlatComboBox*, 4>{m_regionCombo, m_countryCombo, m_stateCombo, m_cityCombo}, m_loadingLabel);
  for (XFlatComboBox* combo : {m_regionCombo, m_countryCombo, m_stateCombo, m_cityCombo, m_runwayCombo}) {
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (auto* view = qobject_cast<QListView*>(combo->view())) view->setUniformItemSizes(true);
  }

  m_indexWatcher = new IndexFileWatcher(this);
  m_loader = new SimulatorLoader(this, LoaderSteps());
  connect(m_indexWatcher, &IndexFileWatcher::changedOnDisk, this, [this] {
    SetFoundText(
        QStringLiteral("(The simulator's airport files changed on disk: choose the simulator again to reload)"));
  });

  // Enter moves on as Tab does, wherever the focus is in the window.
  installEventFilter(this);
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  ConnectMessageMap();
  InstallMapPane(this, m_resultList, m_factsRow);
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

bool CAirportSearchDlg::OnInitDialog() {
  wexo::ui::BusyCursor busy;
  wexo::ui::InstallAboutEntry(this);
  wexo::ui::InstallSearchWindowTips(this);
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

const wexo::FacilityIndex& CAirportSearchDlg::index() const {
  static const wexo::FacilityIndex none;
  return m_index ? *m_index : none;
}

const std::string& CAirportSearchDlg::indexPath() const { return m_indexWatcher->indexPath(); }

const std::string& CAirportSearchDlg::strIndexPath() const { return m_indexWatcher->strIndexPath(); }

const wexo::SceneryCatalogue& CAirportSearchDlg::catalogue() const {
  static const wexo::SceneryCatalogue none;
  return m_catalogue ? *m_catalogue : none;
}

void CAirportSearchDlg::ClearIndexViews() {
  m_resultList->results()->Clear();
  m_filters->Clear();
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
  wexo::ui::FocusKeeper focus(this);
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
  const bool nearestFirst = reference.facts && reference.near;
  if (nearestFirst) wexo::SortRowsByDistance(result.rows, *reference.facts, *reference.near, true);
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
  m_runwayCombo->addItems(wexo::ui::StartingPositionItems(index(), catalogue(), m_prefix, m_sims, m_simIndex, airport));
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

void CAirportSearchDlg::OnCancel() { wexo::ui::Beep(800, 100); }

bool CAirportSearchDlg::eventFilter(QObject* watched, QEvent* event) {
  // The first list is being painted: the facts are read right after.
  if (m_factsAfterPaint && event->type() == QEvent::Paint && watched == m_resultList->viewport()) {
    m_factsAfterPaint = false;
    QMetaObject::invokeMethod(this, &CAirportSearchDlg::FirstRowsShown, Qt::QueuedConnection);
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
