#pragma once
// The window's row of filters by what an airport offers and where it lies:
// Near (an identifier or LAT,LON, or the selected airport with one click)
// from N to M nm, a runway at least N ft long of a surface class and with an
// ILS, radio service. It also reads the
// airport facts these need on a worker thread after the first list is
// shown; its controls enable once the facts are complete.
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/PostedWork.h"
#include "facility/airport_facts.h"
#include "facility/facts_filter.h"
#include "index/facility_index.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class XFlatComboBox;
class XFlatEdit;

class XAirportFactsRow : public QWidget {
  Q_OBJECT
 public:
  explicit XAirportFactsRow(QWidget* parent = nullptr);
  ~XAirportFactsRow() override;

  // Reads the facts of every airport of `index` from the scenery files of
  // `simFolder` that `catalogue` names (it is consulted here, on the calling
  // thread, and not kept). Any earlier reading is stopped first.
  void StartReading(std::shared_ptr<const wexo::FacilityIndex> index, const wexo::SceneryCatalogue& catalogue,
                    const wexo::WinePrefix& prefix, const std::string& simFolder);
  // Stops a reading in progress and forgets the facts (before the index or
  // the scenery catalogue they came from goes away).
  void Stop();

  bool factsReady() const { return m_facts != nullptr; }
  const std::shared_ptr<const wexo::AirportFactsTable>& facts() const { return m_facts; }

  // The filters as the controls stand. A Near identifier no airport has, or
  // one whose position is unknown, gives no reference point (a radius then
  // keeps nothing).
  wexo::FactsFilter CurrentFilter() const;
  // Every filter back to its default, without a search (the caller makes
  // the one search that follows).
  void ResetFilters();
  // True when every filter stands at its default.
  bool AtDefaults() const;

  // The search controls of the window are disabled while it works; the row
  // follows them, and stays disabled until the facts are complete.
  void SetSearchEnabled(bool enabled);

  // Supplies the identifier of the airport selected in the results list.
  void SetSelectedAirportSource(std::function<std::string()> source) { m_selected = std::move(source); }

  XFlatEdit* nearEdit() const { return m_nearEdit; }
  QPushButton* selectedButton() const { return m_selectedButton; }
  QSpinBox* radiusSpin() const { return m_radiusSpin; }
  QSpinBox* minRadiusSpin() const { return m_minRadiusSpin; }
  QSpinBox* runwaySpin() const { return m_runwaySpin; }
  XFlatComboBox* surfaceCombo() const { return m_surfaceCombo; }
  QCheckBox* ilsCheck() const { return m_ilsCheck; }
  XFlatComboBox* serviceCombo() const { return m_serviceCombo; }
  QLabel* progressLabel() const { return m_progressLabel; }
  // The label (or, for a control that shows its own text, the control) that
  // is shown in bold while the filter is not at its default.
  QWidget* MarkOf(QWidget* control) const;

 signals:
  // A filter changed: the window searches again.
  void filtersChanged();
  // The facts are complete and the controls enabled.
  void factsReadyChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateEnabled();
  void UpdateMarks();
  void ShowProgress(const QString& text);
  void UseSelectedAirport();
  void ReadingDone(unsigned generation, std::shared_ptr<const wexo::AirportFactsTable> table);

  XFlatEdit* m_nearEdit;
  QPushButton* m_selectedButton;
  QSpinBox* m_minRadiusSpin;
  QSpinBox* m_radiusSpin;
  QSpinBox* m_runwaySpin;
  XFlatComboBox* m_surfaceCombo;
  QCheckBox* m_ilsCheck;
  XFlatComboBox* m_serviceCombo;
  QLabel* m_progressLabel;
  QLabel* m_nearLabel;
  QLabel* m_minRadiusLabel;
  QLabel* m_radiusLabel;
  QLabel* m_runwayLabel;

  std::function<std::string()> m_selected;
  std::shared_ptr<const wexo::FacilityIndex> m_index;
  std::shared_ptr<const wexo::AirportFactsTable> m_facts;
  bool m_searchEnabled = true;
  // Hands `f` from the reading thread to the window thread, which runs it in
  // posting order: through a standard mutex, which every thread checker
  // sees (Qt's own queue orders it with locks the checker cannot see), the
  // window thread only woken by a queued call.
  void PostToWindow(std::function<void()> f);
  void RunPosted();

  std::thread m_worker;
  PostedWork m_posted;
  std::atomic<bool> m_cancel{false};
  unsigned m_generation = 0;
};
