#include "app/CAirportSearchDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileSystemWatcher>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QToolTip>

#include "app/FilterListModel.h"
#include "app/XAirportFactsRow.h"
#include "app/XAirportListCtrl.h"
#include "app/about_entry.h"
#include "app/airport_commands.h"
#include "app/dialogs/CSelectSimDlg.h"
#include "app/feedback.h"
#include "app/runway_list.h"
#include "controls/XFlatComboBox.h"
#include "controls/XFlatEdit.h"
#include "controls/XMaskedBitmap.h"
#include "controls/dialog_units.h"
#include "controls/error_box.h"
#include "controls/resources.h"
#include "controls/windows1252_text.h"
#include "platform/host_path.h"
#include "platform/last_error.h"
#include "platform/windows1252.h"
#include "sim/scenery_library.h"
#include "sim/sim_choice.h"
#include "ui_CAirportSearchDlg.h"

using wexo::FilterLevel;

namespace {

// The window's place and size on the desktop when the user last closed it,
// kept beside "DefaultSim".
constexpr const char* kGeometryKey = "WindowGeometry";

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

// True when a window at `rect` would show its title bar and a fair part of
// itself on one of the screens present now.
bool ShownOnSomeScreen(const QRect& rect) {
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->availableGeometry();
    const QRect seen = area.intersected(rect);
    if (rect.top() >= area.top() && rect.top() < area.bottom() && seen.width() >= qMin(rect.width(), 100) &&
        seen.height() >= qMin(rect.height(), 50))
      return true;
  }
  return false;
}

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
    : QDialog(parent), m_prefix(prefix ? std::move(*prefix) : wexo::WinePrefixFromEnvironment()) {
  Ui_CAirportSearchDlg ui;
  ui.setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  wexo::ui::ApplyDialogUnits(this);
  DoDataExchange();

  for (wexo::SimInstall& row : m_sims) row = {};
  wexo::ui::InitResources();
  m_icon = wexo::ui::ProgramIcon();

  // The filter lists are filled through models: one reset per fill, however
  // many cities there are.
  for (int level = 0; level < 4; ++level) {
    XFlatComboBox* combo = FilterCombo(FilterLevel(level));
    m_filterModels[level] = new FilterListModel(this);
    combo->setModel(m_filterModels[level]);
  }
  for (XFlatComboBox* combo : {m_regionCombo, m_countryCombo, m_stateCombo, m_cityCombo, m_runwayCombo}) {
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (auto* view = qobject_cast<QListView*>(combo->view())) view->setUniformItemSizes(true);
  }

  // Enter moves on as Tab does, wherever the focus is in the window.
  installEventFilter(this);
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  ConnectMessageMap();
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
  m_resultList->results()->Clear();
  for (FilterListModel* model : m_filterModels) model->Clear();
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
  connect(m_newSearchButton, &QPushButton::clicked, this, &CAirportSearchDlg::OnNewSearch);
  connect(m_simButton, &QPushButton::clicked, this, &CAirportSearchDlg::OnSelectSimulator);
  connect(m_resultList, &QWidget::customContextMenuRequested, this, &CAirportSearchDlg::OnResultRightClick);
  connect(m_resultList, &QAbstractItemView::doubleClicked, this, &CAirportSearchDlg::OnResultDoubleClick);
  connect(m_helpButton, &QPushButton::clicked, this, &CAirportSearchDlg::OnHelp);
  // A choice the user makes; a selection made by the program runs none of these.
  connect(m_regionCombo, &QComboBox::activated, this, &CAirportSearchDlg::OnRegionChanged);
  connect(m_countryCombo, &QComboBox::activated, this, &CAirportSearchDlg::OnCountryChanged);
  connect(m_stateCombo, &QComboBox::activated, this, &CAirportSearchDlg::OnStateChanged);
  connect(m_cityCombo, &QComboBox::activated, this, &CAirportSearchDlg::OnCityChanged);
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
    if (QWidget* control = ControlById(tip.controlId)) control->setToolTip(WrapTipText(QString::fromLatin1(tip.text)));
}

QString CAirportSearchDlg::WrapTipText(const QString& text) {
  const QFontMetrics fm(QToolTip::font());
  QStringList lines;
  QString line;
  for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
    if (!line.isEmpty() && fm.horizontalAdvance(longer) > kTipWidth) {
      lines << line;
      line = word;
    } else {
      line = longer;
    }
  }
  if (!line.isEmpty()) lines << line;
  return lines.join(QLatin1Char('\n'));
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

int CAirportSearchDlg::FindSimulators() {
  auto cannotLocate = [this](const wexo::FileFailure& registry) {
    const uint32_t code = wexo::LastError();
    m_errorText = wexo::SystemMessageText(code);
    // A registry file that is there but unreadable is named with its cause
    // (a host path, in UTF-8; the box shows Windows-1252).
    ShowErrorBox(NoSimulatorMessage(m_prefix, code,
                                    registry.text.empty() ? std::string() : wexo::Utf8ToWindows1252(registry.text)));
    return 0;
  };
  wexo::FileFailure registry;
  if (!wexo::DetectSupportedSims(m_sims, m_prefix, &registry)) return cannotLocate(registry);

  // The stored row is read from the store's file by the same reader as the
  // query tool uses, so a hand-edited file starts both on the same simulator.
  const int start = wexo::ChooseStartSim(m_sims, wexo::ReadDefaultSim());
  if (start < 0) {
    // Detection found something (Flight Simulator 2004 alone), so the last
    // error would tell of success; the message names what is missing instead.
    wexo::SetLastError(ERROR_FILE_NOT_FOUND);
    return cannotLocate(registry);
  }
  const bool several = wexo::CountFoundSims(m_sims) > 1;
  m_simButton->setEnabled(several);
  m_simIndex = start;
  m_simButton->setEnabled(several);
  UpdateSimPicture();
  return 1;
}

std::string CAirportSearchDlg::NoSimulatorMessage(const wexo::WinePrefix& searched, uint32_t code,
                                                  const std::string& cause) {
  std::string message = wexo::ErrorMessage(code, "Flight Simulator cannot be located.");
  if (!cause.empty()) message += cause + "\r\n";
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  // On Linux the simulators live in a Wine prefix: say which one was
  // searched and how to point the program at another.
  const std::string prefix = wexo::Utf8ToWindows1252(searched.Root());
  message += "\r\n\r\nThe simulators were searched for in the Wine prefix " + prefix +
             ". To use another prefix, start Wexo Airports with WINEPREFIX set to its folder, for example:\r\n"
             "WINEPREFIX=$HOME/.wine-fs2002 wexo_airports\r\n";
  return message;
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
  m_simButton->setText(QString::fromLatin1(m_sims[m_simIndex].shortName));
  m_simButton->setAccessibleName(QStringLiteral("Simulator: ") + name);
  m_simButton->show();
}

void CAirportSearchDlg::OnSelectSimulator() {
  CSelectSimDlg dlg(this, m_sims);
  dlg.m_selRow = m_simIndex;
  if (dlg.exec() != QDialog::Accepted) return;
  // A name typed into the list chose no row: the simulator in use stays, and
  // nothing is reloaded, as after Cancel.
  if (dlg.m_selRow < 0 || dlg.m_selRow >= wexo::kSimCount || !m_sims[dlg.m_selRow].path) return;
  m_simIndex = dlg.m_selRow;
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
  FillRegionList();
  FillCountryList();
  FillStateList();
  FillCityList();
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
  m_simButton->setEnabled(wexo::CountFoundSims(m_sims) > 1);
  m_helpButton->setEnabled(true);
  m_okButton->setEnabled(true);
}

// ---- The index pair --------------------------------------------------------

namespace {

// What opening a simulator's index pair gave: the paths used (empty when
// the row has no folder), and on failure the code and the user's message.
struct IndexOpening {
  bool opened = false;
  uint32_t code = 0;
  std::string indexPath;
  std::string strIndexPath;
  std::string message;
};

// Opens the index pair of row `simIndex` into `index`; the window's own
// open and the loader's share it.
IndexOpening OpenSimIndex(const wexo::WinePrefix& prefix, const wexo::SimInstall* sims, int simIndex,
                          wexo::FacilityIndex& index) {
  IndexOpening result;
  if (const std::string* folder = wexo::SimPath(sims, simIndex)) {
    result.indexPath = wexo::IndexFilePath(*folder);
    result.strIndexPath = wexo::StrIndexPath(*folder);
    result.message = wexo::SimFolderProblem(*folder);
    if (!result.message.empty())
      wexo::SetLastError(ERROR_INVALID_NAME);
    else
      result.opened = wexo::OpenIndexPair(prefix, *folder, index, &result.message) == 1;
  } else {
    wexo::SetLastError(ERROR_INVALID_PARAMETER);
    result.message = wexo::ErrorMessage(ERROR_INVALID_PARAMETER, "Cannot open INDEX_FILE.");
  }
  result.code = wexo::LastError();
  return result;
}

}  // namespace

void CAirportSearchDlg::ClearIndexViews() {
  m_resultList->results()->Clear();
  for (FilterListModel* model : m_filterModels) model->Clear();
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
  m_errorText = wexo::SystemMessageText(opening.code);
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

XFlatComboBox* CAirportSearchDlg::FilterCombo(FilterLevel level) const {
  switch (level) {
    case FilterLevel::Region: return m_regionCombo;
    case FilterLevel::Country: return m_countryCombo;
    case FilterLevel::State: return m_stateCombo;
    case FilterLevel::City: return m_cityCombo;
  }
  return nullptr;
}

FilterListModel* CAirportSearchDlg::FilterModel(FilterLevel level) const { return m_filterModels[int(level)]; }

wexo::FilterSelection CAirportSearchDlg::CurrentFilters() const {
  auto chosen = [this](FilterLevel level) { return FilterModel(level)->EntryAt(FilterCombo(level)->currentIndex()); };
  return {chosen(FilterLevel::Region), chosen(FilterLevel::Country), chosen(FilterLevel::State),
          chosen(FilterLevel::City)};
}

int CAirportSearchDlg::FillFilterList(FilterLevel level) {
  wexo::ui::BusyCursor busy;
  m_loadingLabel->setText(QString::fromLatin1(wexo::FilterProgressText(level)));
  std::optional<wexo::FilterListContents> contents =
      wexo::FillFilterList(IndexOrNone(m_index), level, CurrentFilters());
  const uint32_t code = wexo::LastError();
  const bool filled = contents.has_value();
  ShowFilterList(level, m_index, std::move(contents));
  if (filled) return 1;
  wexo::SetLastError(code);
  return 0;
}

int CAirportSearchDlg::FillRegionList() { return FillFilterList(FilterLevel::Region); }
int CAirportSearchDlg::FillCountryList() { return FillFilterList(FilterLevel::Country); }
int CAirportSearchDlg::FillStateList() { return FillFilterList(FilterLevel::State); }
int CAirportSearchDlg::FillCityList() { return FillFilterList(FilterLevel::City); }

void CAirportSearchDlg::ShowFilterList(FilterLevel level, std::shared_ptr<const wexo::FacilityIndex> index,
                                       std::optional<wexo::FilterListContents> contents) {
  if (contents) {
    FilterModel(level)->SetContents(std::move(index), std::move(*contents));
    FilterCombo(level)->setCurrentIndex(0);
  }
  m_loadingLabel->clear();
}

void CAirportSearchDlg::SelectFilterItem(FilterLevel level, uint32_t entry) {
  FilterCombo(level)->setCurrentIndex(FilterModel(level)->RowOf(entry));
}

void CAirportSearchDlg::OnRegionChanged() {
  FocusKeeper focus(this);
  EnableSearchControls(0);
  FillCountryList();
  FillStateList();
  FillCityList();
  FillAirportList();
}

// A choice in a list moves every list above it to the chosen entry's
// ancestors (state, then country, then region) without refilling them; the
// summary item moves nothing.
void CAirportSearchDlg::MoveListsAboveTo(FilterLevel level) {
  const uint32_t entry = FilterModel(level)->EntryAt(FilterCombo(level)->currentIndex());
  if (entry == wexo::kAnyEntry) return;
  const wexo::FilterSelection up = wexo::FilterAncestors(*m_index, level, entry);
  const uint32_t ancestors[] = {up.region, up.country, up.state};
  for (int above = int(level) - 1; above >= 0; --above) SelectFilterItem(FilterLevel(above), ancestors[above]);
}

void CAirportSearchDlg::OnCountryChanged() {
  FocusKeeper focus(this);
  MoveListsAboveTo(FilterLevel::Country);
  EnableSearchControls(0);
  FillStateList();
  FillCityList();
  FillAirportList();
}

void CAirportSearchDlg::OnStateChanged() {
  FocusKeeper focus(this);
  MoveListsAboveTo(FilterLevel::State);
  EnableSearchControls(0);
  FillCityList();
  FillAirportList();
}

void CAirportSearchDlg::OnCityChanged() {
  FocusKeeper focus(this);
  MoveListsAboveTo(FilterLevel::City);
  EnableSearchControls(0);
  FillAirportList();
}

// ---- Search ----------------------------------------------------------------

int CAirportSearchDlg::FillAirportList() {
  wexo::ui::BusyCursor busy;
  m_loadingLabel->setText(QStringLiteral("Loading airports"));
  wexo::AirportQuery query;
  query.name = ToWindows1252(m_nameEdit->text());
  query.id = ToWindows1252(m_idEdit->text());
  query.filters = CurrentFilters();
  wexo::FactsQuery factsQuery;
  factsQuery.base = std::move(query);
  factsQuery.words = m_wordsCheck->isChecked();
  factsQuery.facts = m_factsRow->CurrentFilter();
  // Distances are shown from a reference point even before the list changes.
  m_resultList->results()->SetPlacement(m_factsRow->facts(), factsQuery.facts.near);
  // Progress texts are left out here: the window does not repaint until the
  // search is over, so nobody could read them.
  wexo::AirportSearchResult result =
      wexo::SearchAirportsWithFacts(IndexOrNone(m_index), m_factsRow->facts().get(), factsQuery);
  ShowAirportResult(m_index, std::move(result));
  return 1;
}

void CAirportSearchDlg::ShowAirportResult(std::shared_ptr<const wexo::FacilityIndex> index,
                                          wexo::AirportSearchResult result) {
  const bool tableOpen = result.tableCount >= 0;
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
  // Like a change of filter list: the rows stand in name order afterwards.
  EnableSearchControls(0);
  FillAirportList();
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
  m_resultList->SortResults(0);
  m_nameEdit->setFocus();
}

void CAirportSearchDlg::OnIdChanged() {
  EnableSearchControls(0);
  FillAirportList();
  m_resultList->SortResults(1);
  m_idEdit->setFocus();
}

void CAirportSearchDlg::OnNewSearch() {
  // Emptying a field is a change of its text: each runs its own search.
  if (!m_nameEdit->text().isEmpty()) m_nameEdit->clear();
  if (!m_idEdit->text().isEmpty()) m_idEdit->clear();
  EnableSearchControls(0);
  FillRegionList();
  FillCountryList();
  FillStateList();
  FillCityList();
  FillAirportList();
  m_resultList->SortResults(0);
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
  // The store's file, where the core reads it. The store reads the file
  // before it writes it: a named pipe or another special file there would
  // block the window, so nothing is stored then.
  const std::string file = wexo::UserSettingsPath();
  if (wexo::SettingsFileUsable(file)) {
    QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
    settings.setValue(QLatin1String(wexo::kDefaultSimKey), m_simIndex);
    // The prefix that simulator lives in: the next start without $WINEPREFIX
    // opens the same one.
    settings.setValue(QLatin1String(wexo::kDefaultPrefixKey), QString::fromStdString(m_prefix.Root()));
    settings.setValue(QLatin1String(kGeometryKey), isMaximized() || isFullScreen() ? normalGeometry() : geometry());
    settings.sync();
  }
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
  const std::string file = wexo::UserSettingsPath();
  if (!wexo::SettingsFileUsable(file)) return;
  const QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
  const QRect stored = settings.value(QLatin1String(kGeometryKey)).toRect();
  // A place on a screen that is gone (a monitor unplugged) is forgotten:
  // the window opens at its template's size where the desktop puts it.
  if (!stored.isValid() || !ShownOnSomeScreen(stored)) return;
  setGeometry(QRect(stored.topLeft(), stored.size().expandedTo(minimumSize())));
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

template <typename F>
void CAirportSearchDlg::PostToWindow(F&& f) {
  {
    std::lock_guard<std::mutex> lock(m_postMutex);
    m_posted.emplace_back(std::forward<F>(f));
  }
  // The work itself goes through the queue above, whose lock orders the
  // handoff where every thread checker sees it; the window thread is only
  // woken here.
  QMetaObject::invokeMethod(this, "RunPosted", Qt::QueuedConnection);
}

void CAirportSearchDlg::RunPosted() {
  std::deque<std::function<void()>> work;
  {
    std::lock_guard<std::mutex> lock(m_postMutex);
    work.swap(m_posted);
  }
  for (std::function<void()>& step : work) {
    // What a stopped loader posted before it stopped is dropped: the window
    // is closing.
    if (m_loaderStopped) return;
    step();
  }
}

void CAirportSearchDlg::StopLoader() {
  if (!m_loader.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(m_boxMutex);
    m_closing = true;
  }
  m_boxClosed.notify_all();
  // The loader looks for the request between its steps.
  m_loader.join();
  m_loaderStopped = true;
  m_loading = false;
}

void CAirportSearchDlg::StartLoader() {
  m_loading = true;
  m_resultList->SetRowsLocked(true);
  EnableSearchControls(0);
  // The loader reads its own copy of the table: the window's stays the
  // window thread's.
  std::array<wexo::SimInstall, wexo::kSimCount> sims;
  std::copy(std::begin(m_sims), std::end(m_sims), sims.begin());
  m_loader = std::thread(&CAirportSearchDlg::LoaderThreadProc, this, m_prefix, std::move(sims), m_simIndex);
}

void CAirportSearchDlg::ShowErrorBoxFromLoader(const std::string& message) {
  {
    std::lock_guard<std::mutex> lock(m_boxMutex);
    m_boxOpen = true;
  }
  const uint32_t code = wexo::LastError();
  PostToWindow([this, message, code] {
    m_errorText = wexo::SystemMessageText(code);
    ShowErrorBox(message);
    {
      std::lock_guard<std::mutex> lock(m_boxMutex);
      m_boxOpen = false;
    }
    m_boxClosed.notify_all();
  });
  // The loader waits until the user has closed the box, as it would for a
  // box of its own.
  std::unique_lock<std::mutex> lock(m_boxMutex);
  m_boxClosed.wait(lock, [this] { return !m_boxOpen || m_closing; });
}

void CAirportSearchDlg::LoaderThreadProc(wexo::WinePrefix prefix, std::array<wexo::SimInstall, wexo::kSimCount> sims,
                                         int simIndex) {
  // Nothing thrown may end the program from this thread: memory running out
  // on a huge file ends the load with a message, and the window stays usable.
  try {
    LoaderRun(prefix, sims, simIndex);
  } catch (const std::exception&) {
    const std::string text = wexo::ErrorLine(ERROR_NOT_ENOUGH_MEMORY, "Cannot load the simulator's files.");
    PostToWindow([this, text] {
      m_resultList->SetRowsLocked(false);
      m_loading = false;
      ReloadFailed(text);
      emit loaderFinished();
    });
  }
}

void CAirportSearchDlg::LoaderRun(const wexo::WinePrefix& prefix,
                                  const std::array<wexo::SimInstall, wexo::kSimCount>& sims, int simIndex) {
  auto closing = [this] {
    std::lock_guard<std::mutex> lock(m_boxMutex);
    return m_closing;
  };
  PostToWindow([this] { EnableSearchControls(0); });

  auto index = std::make_shared<wexo::FacilityIndex>();
  const IndexOpening opening = OpenSimIndex(prefix, sims.data(), simIndex, *index);
  PostToWindow([this, index, opening] { LoaderHandOver(index, opening.indexPath, opening.strIndexPath); });
  if (!opening.opened) {
    wexo::SetLastError(opening.code);
    ShowErrorBoxFromLoader(opening.message);
    if (closing()) return;
    const QString text = FromWindows1252(wexo::ErrorLine(opening.code, "Cannot open index files."));
    PostToWindow([this, text] { SetFoundText(text); });
  }

  auto catalogue = std::make_shared<wexo::SceneryCatalogue>();
  const int loaded = wexo::LoadSceneryLibrary(prefix, sims.data(), simIndex, *catalogue);
  PostToWindow([this, catalogue] { m_catalogue = catalogue; });
  if (!loaded) {
    const QString text = FromWindows1252(wexo::ErrorLine(wexo::LastError(), "Cannot find afd files."));
    PostToWindow([this, text] { SetFoundText(text); });
  }
  PostToWindow([this] { EnableSearchControls(0); });

  // At start every list is on its summary item: each is filled under "any".
  const wexo::FilterSelection any;
  for (int level = 0; level < 4; ++level) {
    if (closing()) return;
    const QString progress = QString::fromLatin1(wexo::FilterProgressText(FilterLevel(level)));
    PostToWindow([this, progress] { m_loadingLabel->setText(progress); });
    std::optional<wexo::FilterListContents> contents = wexo::FillFilterList(*index, FilterLevel(level), any);
    PostToWindow([this, index, level, contents] { ShowFilterList(FilterLevel(level), index, contents); });
  }
  if (closing()) return;
  PostToWindow([this] { m_loadingLabel->setText(QStringLiteral("Loading airports")); });
  // Every airport is listed: the ordered search answers that without a walk
  // over the table, in less time than one progress interval, so the count
  // label shows only the first text a walk would show, "(0 of N)", then the
  // count.
  if (const int32_t count = index->isOpen() ? wexo::AirportCount(index->strIndex.get()) : -1; count > 0) {
    const QString first = QString::fromStdString(wexo::SearchProgressText(0, count));
    PostToWindow([this, first] { SetFoundText(first); });
  }
  wexo::AirportSearchResult result = wexo::SearchAirports(*index, wexo::AirportQuery{});
  PostToWindow([this, index, result] { LoaderFinished(index, result); });
}

void CAirportSearchDlg::LoaderHandOver(std::shared_ptr<wexo::FacilityIndex> index, std::string indexPath,
                                       std::string strIndexPath) {
  m_index = std::move(index);
  m_indexPath = std::move(indexPath);
  m_strIndexPath = std::move(strIndexPath);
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
