#pragma once
// The main search window: the simulator in use, its open airport directory,
// the search fields, the four filter lists and the results list. It opens at
// once while a loader thread reads the directory, then searches on every
// keystroke and filter choice.
#include <QDialog>
#include <QIcon>
#include <QString>
#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "index/airport_search.h"
#include "index/facility_index.h"
#include "platform/host_path.h"
#include "sim/scenery_catalogue.h"
#include "sim/sim_table.h"

class QCheckBox;
class QFileSystemWatcher;
class QGroupBox;
class QLabel;
class QPushButton;
class FilterListModel;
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
  // The widest a tooltip grows before its text wraps, in pixels.
  static constexpr int kTipWidth = 256;

  // The window looks for simulators in `prefix` ($WINEPREFIX, else ~/.wine,
  // when none is given).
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
  // Opens INDEX_FILE and STR_INDEX of the chosen simulator in place of the
  // pair open before (whose rows and list items are removed first); shows the
  // failure in a message box. 1 when both are open, else 0.
  int OpenIndexFiles();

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
  int FillRegionList();
  int FillCountryList();
  int FillStateList();
  int FillCityList();
  // Searches with the two fields and the four lists and shows the rows, the
  // count text, the column widths; enables the search controls. 1.
  int FillAirportList();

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
  // given), then the Wine prefix searched and how to choose another.
  static std::string NoSimulatorMessage(const wexo::WinePrefix& prefix, uint32_t code, const std::string& cause = {});
  // Breaks a tip into lines no wider than kTipWidth in the tooltip font.
  static QString WrapTipText(const QString& text);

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
  // The filters by facts and place, and "Match words anywhere".
  XAirportFactsRow* m_factsRow = nullptr;
  QCheckBox* m_wordsCheck = nullptr;

  int m_simIndex = -1;
  std::string m_indexPath;
  std::string m_strIndexPath;
  std::string m_errorText;
  QIcon m_icon;
  // INDEX_FILE and STR_INDEX of the simulator in use (indexFile, strIndex);
  // the list models share it while they show its entries.
  std::shared_ptr<wexo::FacilityIndex> m_index;
  // The scenery catalogue of the simulator in use, made by each load of its
  // scenery library and handed to the window as the index is.
  std::shared_ptr<const wexo::SceneryCatalogue> m_catalogue;
  wexo::SimTable m_sims;
  // The Wine prefix m_sims was found in: every file is opened in it.
  wexo::WinePrefix m_prefix;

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
  void OnRegionChanged();
  void OnCountryChanged();
  void OnStateChanged();
  void OnCityChanged();
  // A change in the row of facts filters or of "Match words anywhere".
  void OnFactsFiltersChanged();
  // Lists the runway ends and parking places of the selected airport.
  void FillRunwayList();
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

 private:
  void DoDataExchange();
  void ConnectMessageMap();
  void CreateToolTips();
  QWidget* ControlById(int id) const;
  XFlatComboBox* FilterCombo(wexo::FilterLevel level) const;
  FilterListModel* FilterModel(wexo::FilterLevel level) const;
  wexo::FilterSelection CurrentFilters() const;
  int FillFilterList(wexo::FilterLevel level);
  void ShowFilterList(wexo::FilterLevel level, std::shared_ptr<const wexo::FacilityIndex> index,
                      std::optional<wexo::FilterListContents> contents);
  void ShowAirportResult(std::shared_ptr<const wexo::FacilityIndex> index, wexo::AirportSearchResult result);
  void ClearIndexViews();
  void ReloadFailed(const std::string& countText);
  void SelectFilterItem(wexo::FilterLevel level, uint32_t entry);
  void MoveListsAboveTo(wexo::FilterLevel level);
  void SetFoundText(const QString& text);
  void ShowErrorBox(const std::string& message);
  // Watches the open index pair on disk; a change is told in the count label.
  void WatchIndexFiles();
  void OnIndexFilesChanged();

  // The loader thread and what it hands to the window thread.
  void StartLoader();
  // Asks the loader to stop and waits for the step it is in to end.
  void StopLoader();
  // The place and size stored at the last close, when a screen still shows it.
  void RestoreWindowGeometry();
  void LoaderThreadProc(wexo::WinePrefix prefix, std::array<wexo::SimInstall, wexo::kSimCount> sims, int simIndex);
  void LoaderRun(const wexo::WinePrefix& prefix, const std::array<wexo::SimInstall, wexo::kSimCount>& sims,
                 int simIndex);
  // Hands `f` to the window thread, which runs it in posting order.
  template <typename F>
  void PostToWindow(F&& f);
  Q_INVOKABLE void RunPosted();
  void ShowErrorBoxFromLoader(const std::string& message);
  void LoaderHandOver(std::shared_ptr<wexo::FacilityIndex> index, std::string indexPath, std::string strIndexPath);
  void LoaderFinished(std::shared_ptr<const wexo::FacilityIndex> index, wexo::AirportSearchResult result);
  // Reads the airport facts of the simulator in use (after the first list).
  void StartFactsReading();

  QPushButton* m_newSearchButton = nullptr;
  QPushButton* m_helpButton = nullptr;
  QPushButton* m_okButton = nullptr;
  QGroupBox* m_resultsGroup = nullptr;
  FilterListModel* m_filterModels[4] = {};

  bool m_loading = false;
  QFileSystemWatcher* m_indexWatcher = nullptr;
  std::thread m_loader;
  std::mutex m_boxMutex;
  std::condition_variable m_boxClosed;
  bool m_boxOpen = false;
  bool m_closing = false;
  bool m_loaderStopped = false;    // window thread only
  bool m_factsAfterPaint = false;  // the facts are read once the first list is painted
  std::mutex m_postMutex;
  std::deque<std::function<void()>> m_posted;  // the loader's work for the window thread
};
