#pragma once
// The rows of the results list: the INDEX_FILE offsets of the airports a
// search kept, over the index they came from. Cells are read from the mapped
// index when the list shows them; nothing is copied per row.
#include <QAbstractTableModel>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "facility/airport_facts.h"
#include "facility/facts_filter.h"
#include "facility/geo.h"
#include "index/airport_search.h"
#include "index/facility_index.h"

class AirportResultModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kColumnCount = 6;
  // With a reference point, two more: distance (nm) and bearing.
  static constexpr int kDistanceColumn = 6;
  static constexpr int kBearingColumn = 7;

  explicit AirportResultModel(QObject* parent = nullptr);

  // A reference point for the distance and bearing columns, and the facts
  // they are read from.
  struct ReferencePoint {
    std::shared_ptr<const wexo::AirportFactsTable> facts;
    std::optional<wexo::GeoPoint> near;
  };

  // Replaces every row in one reset. The model keeps `index` alive as long as
  // it shows rows of it. The rows come ascending by name, as a search hands
  // them over.
  void SetRows(std::shared_ptr<const wexo::FacilityIndex> index, std::vector<uint32_t> rows);
  // The same, with the placement (as SetPlacement) in the same reset: a
  // search that sets a reference point changes the columns and the rows, and
  // the views redo their work once. With a reference point the rows come
  // nearest first from it, so that ordering them so afterwards changes
  // nothing.
  void SetRows(std::shared_ptr<const wexo::FacilityIndex> index, std::vector<uint32_t> rows, ReferencePoint reference);
  // No rows, and no hold on any index.
  void Clear();
  // Shows the distance and bearing columns from `near` (none: hidden),
  // read from `facts`; airports without a known position have empty cells.
  void SetPlacement(std::shared_ptr<const wexo::AirportFactsTable> facts, std::optional<wexo::GeoPoint> near);
  bool hasPlacement() const { return m_near.has_value() && m_facts; }

  const std::vector<uint32_t>& rows() const { return m_rows; }
  const wexo::FacilityIndex* facilityIndex() const { return m_index.get(); }
  const std::shared_ptr<const wexo::FacilityIndex>& sharedIndex() const { return m_index; }
  // The entry offset of a row, or none outside the rows.
  std::optional<uint32_t> EntryAt(int row) const;
  // The Windows-1252 text of a cell, read in place; "" outside the rows.
  const char* CellBytes(int row, int column) const;
  // The six cells of a row at once (row inside the rows).
  wexo::AirportRowCells RowCells(int row) const;
  // Where a row's airport lies from the reference point: none without a
  // reference point, outside the rows, or for an airport of unknown position.
  std::optional<wexo::Placement> PlacementOf(int row) const;
  // The reference point of the distance columns, when they are shown.
  std::optional<wexo::GeoPoint> referencePoint() const { return hasPlacement() ? m_near : std::nullopt; }

  // Orders the rows (stable) by column 0 (name), 1 (identifier) or the
  // distance column (unplaced rows last); rows move
  // with their cells, and the list's current row and selection follow them.
  // Rows already in that order (a search gives them ascending by name) are
  // left as they are.
  void SortRows(int column, bool ascending);
  // The column the rows stand ordered by (0 or 1), -1 when not known, and
  // its direction.
  int orderColumn() const { return m_orderColumn; }
  bool orderAscending() const { return m_orderAscending; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  void TakeRows(std::shared_ptr<const wexo::FacilityIndex> index, std::vector<uint32_t> rows);

  std::shared_ptr<const wexo::FacilityIndex> m_index;
  std::vector<uint32_t> m_rows;
  std::shared_ptr<const wexo::AirportFactsTable> m_facts;
  std::optional<wexo::GeoPoint> m_near;
  // The order the rows are known to stand in: by m_orderColumn (0 or 1) in
  // m_orderAscending direction; -1 when not known.
  int m_orderColumn = -1;
  bool m_orderAscending = true;
};
