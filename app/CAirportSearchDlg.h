#pragma once
// The main search window: the simulator in use, its open airport directory,
// the search fields, the four filter lists and the results list. It opens at
// once while a loader thread reads the directory, then searches on every
// keystroke and filter choice.
#include <QDialog>
#include <QIcon>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AirportResultModel.h"
#include "app/SimulatorLoader.h"
#include "app/row_export.h"
#include "index/airport_search.h"
#include "index/facility_index.h"
#include "platform/host_path.h"
#include "sim/prefix_discovery.h"
#include "sim/scenery_catalogue.h"
#include "sim/sim_table.h"

class QCheckBox;
class QKeyEvent;
class QMenu;
class QGroupBox;
class QLabel;
class QPushButton;
class RecentSearches;
class FilterCascade;
class IndexFileWatcher;
class IndexOpenAhead;
class XAirportFactsRow;
class XAirportListCtrl;
class XFlatComboBox;
class XFlatEdit;
class XMaskedBitmap;

class CAirportSearchDlg : public QDialog {
  Q_OBJECT
 public:
  // The result the window ends with when no usable simulator was found.
  static constexpr int kNoSimulatorResult = 546;

  // The window looks for simulators in `prefix`; when none is given, in the
  // one it starts on (StartPrefix: $WINEPREFIX, else the one used last, else
  // the first found that holds a simulator it can use).
  explicit CAirportSearchDlg(QWidget* parent = nullptr, std::optional<wexo::WinePrefix> prefix = std::nullopt);
  ~CAirportSearchDlg() override;

  // The start sequence: tooltips, icon, the simulators, the result columns,
  // then the loader thread. False when no usable simulator was found: the
  // window has then ended with kNoSimulatorResult and must not be shown.
  bool OnInitDialog();
  // OnInitDialog, then the window modally; kNoSimulatorResult without a simulator.
  int DoModal();

  // Enables or disables the search controls (the two fields, the simulator
  // button, the five filter lists, "Ne&w search", "Help" and "Ok"); the
  // results list, labels and picture keep their state. 1.
  int EnableSearchControls(int enable);
  // Detects the simulators and chooses one ("DefaultSim", else Flight
  // Simulator 2002, else Combat Flight Simulator 2). 0 after the "cannot be
  // located" message when neither of those two was found.
  int FindSimulators();
  // Shows the short name and the picture of the chosen simulator.
  void UpdateSimPicture();
  // The six columns, each as wide as its heading. 1.
  int SetupResultColumns();

  // Rebuild one filter list from the open STR_INDEX under the choices of the
  // lists above it, on its summary item. 0 with ERROR_INVALID_PARAMETER when
  // no STR_INDEX is open: the list stays as it was.
  void FillFilterLists(wexo::FilterLevel first);
  // Searches with the two fields and the four lists and shows the rows, the
  // count text, the column widths; enables the search controls. 1.
  int FillAirportList();

  // Rows the list shows at the first size, when the screen has the room.
  static constexpr int kFirstRows = 15;
  // The size the window opens at when none is stored: the template, grown
  // so that the list shows kFirstRows rows and room for every column,
  // within `available` (a screen's available area).
  QSize FirstSize(const QRect& available) const;
  // Makes the least size that of the controls, at most 90 % of `available`.
  void FitToScreen(const QRect& available);
  // The available area of the window's screen.
  QRect AvailableScreenArea() const;

  // The loader has not handed over its results yet.
  bool isLoading() const { return m_loading; }
  // The entry of the airport at the results list's selection mark, or none
  // (no row there, or the loader still owns the rows).
  std::optional<uint32_t> MarkedAirport() const;

  // The bitmap resource shown for a simulator row: 131 for Combat Flight
  // Simulator 2, 130 for every other.
  static int SimPictureId(int simIndex);
  // The message when no usable simulator was found: the error line and the
  // system's text, the cause of a registry file that could not be read (when
  // given), then the Wine prefix searched, the other prefixes `found` and
  // how to choose another.
  static std::string NoSimulatorMessage(const wexo::WinePrefix& prefix, uint32_t code, const std::string& cause = {},
                                        const std::vector<wexo::FoundPrefix>& found = {});

  // What the window works on: the simulator table and its row in use, the
  // Wine prefix they were found in, the open index pair (an empty one while
  // none is) with its Windows paths, and the scenery catalogue (empty until
  // read).
  const wexo::SimInstall* sims() const { return m_sims; }
  int simIndex() const { return m_simIndex; }
  const wexo::WinePrefix& prefix() const { return m_prefix; }
  const wexo::FacilityIndex& index() const;
  const std::string& indexPath() const;
  const std::string& strIndexPath() const;
  const wexo::SceneryCatalogue& catalogue() const;

 signals:
  // The loader has handed over its results and the window is ready.
  void loaderFinished();
  // FillAirportList has shown a new set of rows.
  void airportListFilled();
  // The count label has a new text (search progress, counts, loader errors).
  void foundTextChanged(const QString& text);

 public slots:
  void OnNameChanged();
  void OnIdChanged();
  void OnNewSearch();
  void OnSelectSimulator();
  void OnResultRightClick(const QPoint& clientPos);
  // A double click on a row: Facility Information for it.
  void OnResultDoubleClick(const QModelIndex& index);
  void OnProperties();
  void OnFacilityInformation();
  void OnHelp();
  // A choice in filter list `level`: the lists above move to its
  // ancestors, the lists below and the rows are refilled.
  void OnFilterChosen(wexo::FilterLevel level);
  // A change in the row of facts filters or of "Match words anywhere".
  void OnFactsFiltersChanged();
  // Lists the runway ends and parking places of the selected airport.
  void FillRunwayList();
  // "Copy" and Ctrl+C: the selected rows (else the marked one) on the
  // clipboard, tab-separated with their headings.
  void OnCopyRows();
  // "Export...": every row as CSV or JSON, into a file the user chooses.
  void OnExportRows();
  // "Copy as command": the query tool's search line for what the window lists.
  void OnCopyAsCommand();
  // Ok: stores "DefaultSim" and closes the window.
  void OnOK();
  // Escape, the close box, Alt+F4: beeps, the window stays.
  void OnCancel();

  void accept() override { OnOK(); }
  void reject() override { OnCancel(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The window manager's close request: ends the window as Ok does.
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void DoDataExchange();
  void ConnectMessageMap();
  // `reference`, when given, is set with the rows in one reset (they come
  // nearest first from it); else the list keeps its reference point.
  void ShowAirportResult(std::shared_ptr<const wexo::FacilityIndex> index, wexo::AirportSearchResult result,
                         AirportResultModel::ReferencePoint* reference = nullptr);
  // Orders a new search's rows by `column`, or nearest first while a centre is set.
  void OrderNewRows(int column);
  // "Match words anywhere" is shown in bold while it is on.
  void MarkWordsCheck();
  void ClearIndexViews();
  // Reloads the window on m_prefix and m_simIndex with the loader's steps,
  // on this thread: the index pair, the scenery library, the lists; the
  // facts after them.
  void ReloadSimulator();
  // A load ended early: the count label tells why, and only the simulator
  // button, "Help" and Ok are enabled.
  void LoadFailed(const std::string& countText);
  // Discovers the prefixes on the machine and labels the one in use.
  void FindPrefixes();
  // The simulator button's caption: the short name, and the prefix's label
  // when more than one prefix holds simulators.
  void ShowSimCaption();
  void SetFoundText(const QString& text);
  void ShowErrorBox(const std::string& message);
  // The loader's steps as this window takes them.
  SimulatorLoader::Handlers LoaderSteps();
  // Starts the loader thread on the simulator in use.
  void StartLoader();
  // Asks the loader to stop and waits for the step it is in to end.
  void StopLoader();
  // The rows the copy takes, in list order.
  std::vector<int> SelectedResultRows() const;
  // The window's search as the query tool's options.
  wexo::ui::SearchCommand CurrentSearchCommand() const;
  // A key on the results list: Shift+F10 and Ctrl+C; true when taken.
  bool ResultListKey(QKeyEvent* key);
  void AddRowExportActions(QMenu* menu);
  // The place and size stored at the last close, when a screen still shows it.
  void RestoreWindowGeometry();
  void LoaderFinished(std::shared_ptr<const wexo::FacilityIndex> index, wexo::AirportSearchResult result);
  // The first rows are on screen, or the window is not shown: the program's
  // icon (decoding its five pictures takes milliseconds the rows need) and
  // the airport facts come next.
  void FirstRowsShown();
  void ShowProgramIcon();
  // Reads the airport facts of the simulator in use (after the first list).
  void StartFactsReading();

  // Control members, bound to the template's controls by DoDataExchange.
  QLabel* m_loadingLabel = nullptr;
  QPushButton* m_simButton = nullptr;
  XMaskedBitmap* m_picture = nullptr;
  XFlatComboBox* m_countryCombo = nullptr;
  XFlatComboBox* m_cityCombo = nullptr;
  XFlatComboBox* m_regionCombo = nullptr;
  XFlatComboBox* m_stateCombo = nullptr;
  XFlatComboBox* m_runwayCombo = nullptr;
  XFlatEdit* m_nameEdit = nullptr;
  QLabel* m_foundLabel = nullptr;
  XAirportListCtrl* m_resultList = nullptr;
  XFlatEdit* m_idEdit = nullptr;
  // The last texts searched in the name and ID fields, offered again.
  RecentSearches* m_recentNames = nullptr;
  RecentSearches* m_recentIds = nullptr;
  // The filters by facts and place, and "Match words anywhere".
  XAirportFactsRow* m_factsRow = nullptr;
  QCheckBox* m_wordsCheck = nullptr;

  int m_simIndex = -1;
  QIcon m_icon;  // null until the first rows are shown
  // INDEX_FILE and STR_INDEX of the simulator in use (indexFile, strIndex);
  // the list models share it while they show its entries.
  std::shared_ptr<wexo::FacilityIndex> m_index;
  // The scenery catalogue of the simulator in use, made by each load of its
  // scenery library and handed to the window as the index is.
  std::shared_ptr<const wexo::SceneryCatalogue> m_catalogue;
  wexo::SimTable m_sims;
  // The Wine prefix m_sims was found in: every file is opened in it.
  wexo::WinePrefix m_prefix;
  // Where it was found ("Lutris: FS2002"), and every prefix found on the
  // machine when the window started or the simulator dialog last opened.
  std::string m_prefixLabel;
  std::vector<wexo::FoundPrefix> m_foundPrefixes;

  QPushButton* m_newSearchButton = nullptr;
  QPushButton* m_helpButton = nullptr;
  QPushButton* m_okButton = nullptr;
  QGroupBox* m_resultsGroup = nullptr;
  std::unique_ptr<FilterCascade> m_filters;

  bool m_loading = false;
  QSize m_leastSize;  // what the controls need, as the template gives it
  IndexFileWatcher* m_indexWatcher = nullptr;
  SimulatorLoader* m_loader = nullptr;
  // The start simulator's pair, opened while the window is built; handed to
  // the loader when it starts.
  std::shared_ptr<IndexOpenAhead> m_openAhead;
  bool m_factsAfterPaint = false;  // the facts are read once the first list is painted
  int m_simButtonWidth = -1;       // the template's widths of the simulator button
  int m_searchGroupWidth = 0;      // and of the group around it
};
