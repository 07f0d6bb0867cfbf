/*
 * Binds the map widget to the results list and the facts row through a MapPane, which the dialog
 * owns as its Qt parent. Model resets, layout changes and new facts call Refresh, which sets the
 * world map once, the Near centre and ring, and the points of the list's rows. Changes of the
 * current row reach the map through ShowCurrent, and map clicks go back to the list through
 * ChooseRow. Both Refresh and ShowCurrent do nothing while the map is hidden.
 */
#include "app/map_pane.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QSplitter>
#include <memory>

#include "app/AirportResultModel.h"
#include "app/CAirportSearchDlg.h"
#include "app/XAirportFactsRow.h"
#include "app/XAirportListCtrl.h"
#include "app/XAirportMap.h"
#include "app/window_settings.h"
#include "controls/windows1252_text.h"
#include "facility/airport_facts.h"
#include "facility/world_map.h"

// Rows outside the model give an empty label. Otherwise columns 0 and 1 are decoded from
// Windows-1252, so a name Alpha and an ident ABC give "Alpha (ABC)".
QString MapLabelOfRow(const AirportResultModel& model, int row) {
  if (row < 0 || row >= model.rowCount()) return {};
  return wexo::ui::FromWindows1252(model.CellBytes(row, 0)) + QStringLiteral(" (") +
         wexo::ui::FromWindows1252(model.CellBytes(row, 1)) + QLatin1Char(')');
}

namespace {

class MapPane : public QObject {
 public:
  MapPane(CAirportSearchDlg* dlg, XAirportListCtrl* list, XAirportFactsRow* factsRow, XAirportMap* map,
          QPushButton* button)
      : QObject(dlg), m_dlg(dlg), m_list(list), m_factsRow(factsRow), m_map(map), m_button(button) {
    AirportResultModel* model = list->results();
    // The splitter's first pane takes 3 parts of any extra space to the second pane's 2.
    auto* splitter = qobject_cast<QSplitter*>(map->parentWidget());
    if (splitter) {
      splitter->setStretchFactor(0, 3);
      splitter->setStretchFactor(1, 2);
    }
    map->hide();
    // A new set of rows: fitted to them (or to the ring). A new order of the
    // same rows: the same view.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { Refresh(true); });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { Refresh(false); });
    connect(factsRow, &XAirportFactsRow::factsReadyChanged, this, [this] { Refresh(true); });
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ShowCurrent(); });
    connect(map, &XAirportMap::rowClicked, this, [this](int row) { ChooseRow(row); });
    connect(map, &XAirportMap::rowActivated, this, [this](int row) {
      ChooseRow(row);
      m_dlg->OnFacilityInformation();
    });
    connect(button, &QPushButton::toggled, this, [this](bool shown) {
      m_map->setVisible(shown);
      if (shown) Refresh(true);
    });
    connect(dlg, &QDialog::accepted, this, [this] { wexo::ui::StoreMapShown(m_button->isChecked()); });
    // The button is set after its toggled handler is connected, so a stored "shown" state that
    // changes the button goes through the handler that shows and refreshes the map.
    button->setChecked(wexo::ui::StoredMapShown());
  }

 private:
  void Refresh(bool fit) {
    // A hidden map costs a search nothing: it catches up when shown.
    if (!m_map->isVisibleTo(m_dlg)) return;
    if (!m_worldSet) {
      m_worldSet = true;
      // The world map is loaded on the first visible refresh only, so a map that is never shown
      // never reads it.
      m_map->SetWorldMap(XAirportMap::InstalledWorldMap());
    }
    const AirportResultModel& model = *m_list->results();
    const wexo::FactsFilter filter = m_factsRow->CurrentFilter();
    m_map->SetCentre(filter.near, filter.radiusNm, filter.minRadiusNm);
    // The facts' places are projected once per facts table.
    const std::shared_ptr<const wexo::AirportFactsTable>& facts = m_factsRow->facts();
    // The tables are compared by pointer. A new table is projected again, and a null one gives an
    // empty projection.
    if (facts != m_projectedFrom) {
      m_projectedFrom = facts;
      m_projected = facts ? wexo::ProjectedAirports(*facts) : wexo::ProjectedAirports();
    }
    m_map->SetPoints(m_projected.PointsOf(model.rows()), fit);
    ShowCurrent();
  }

  void ShowCurrent() {
    if (!m_map->isVisibleTo(m_dlg)) return;
    const int row = m_list->SelectionMark();
    m_map->SetCurrentRow(row, MapLabelOfRow(*m_list->results(), row));
  }

  void ChooseRow(int row) {
    const QModelIndex index = m_list->results()->index(row, 0);
    if (!index.isValid()) return;
    // Making the row current fires currentChanged, whose handler calls ShowCurrent, so the map
    // marks the row.
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_list->scrollTo(index);
  }

  CAirportSearchDlg* m_dlg;
  XAirportListCtrl* m_list;
  XAirportFactsRow* m_factsRow;
  XAirportMap* m_map;
  QPushButton* m_button;
  bool m_worldSet = false;
  std::shared_ptr<const wexo::AirportFactsTable> m_projectedFrom;
  wexo::ProjectedAirports m_projected;
};

}  // namespace

void InstallMapPane(CAirportSearchDlg* dlg, XAirportListCtrl* list, XAirportFactsRow* factsRow) {
  auto* map = dlg->findChild<XAirportMap*>(QStringLiteral("m_map"));
  auto* button = dlg->findChild<QPushButton*>(QStringLiteral("m_mapButton"));
  // Without either widget no pane is made, and the map stays unbound.
  if (map && button) new MapPane(dlg, list, factsRow, map, button);
}
