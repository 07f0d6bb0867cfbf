/*
 * A Qt table model over a shared facility index, whose rows are entry offsets into that index,
 * with each cell read from the index only when a view asks for it. A facts table and a reference
 * point together add the distance and bearing columns. SetRows replaces everything in one reset,
 * and SetPlacement resets only when the column count changes. m_orderColumn and m_orderAscending
 * record the order the rows are known to stand in, so SortRows skips a sort that would change
 * nothing.
 */
#include "app/AirportResultModel.h"

#include <algorithm>
#include <cstring>

#include "controls/windows1252_text.h"
#include "facility/facts_filter.h"
#include "index/airport_search.h"

namespace {

// Headings of the six index columns only; headerData gives the distance and bearing headings
// itself.
const char* const kHeadings[AirportResultModel::kColumnCount] = {"Airport Name",   "ID",    "City", "State/Prov.",
                                                                 "Country/Region", "Global"};

}  // namespace

AirportResultModel::AirportResultModel(QObject* parent) : QAbstractTableModel(parent) {}

void AirportResultModel::SetRows(std::shared_ptr<const wexo::FacilityIndex> index, std::vector<uint32_t> rows) {
  beginResetModel();
  TakeRows(std::move(index), std::move(rows));
  // Recorded as name-ascending, since a search hands its rows over in that order.
  m_orderColumn = 0;
  m_orderAscending = true;
  endResetModel();
}

void AirportResultModel::SetRows(std::shared_ptr<const wexo::FacilityIndex> index, std::vector<uint32_t> rows,
                                 ReferencePoint reference) {
  // A point without facts could measure nothing, so it is dropped and hasPlacement() stays false.
  if (!reference.facts) reference.near.reset();
  beginResetModel();
  TakeRows(std::move(index), std::move(rows));
  m_facts = std::move(reference.facts);
  m_near = reference.near;
  // With a reference point the rows arrive nearest first, so the distance column is recorded as
  // the known order.
  m_orderColumn = hasPlacement() ? kDistanceColumn : 0;
  m_orderAscending = true;
  endResetModel();
}

void AirportResultModel::TakeRows(std::shared_ptr<const wexo::FacilityIndex> index, std::vector<uint32_t> rows) {
  m_index = std::move(index);
  m_rows = std::move(rows);
  // Rows of an index that is not open could not be read: show none.
  if (!m_index || !m_index->isOpen()) m_rows.clear();
}

void AirportResultModel::Clear() {
  SetRows(nullptr, {});
  SetPlacement(nullptr, std::nullopt);
}

void AirportResultModel::SetPlacement(std::shared_ptr<const wexo::AirportFactsTable> facts,
                                      std::optional<wexo::GeoPoint> near) {
  if (!facts) near.reset();
  // If the point is shown both before and after, the column count stays at 8 and only the distance
  // and bearing cells are redrawn, with no reset.
  const bool sameColumns = near.has_value() == hasPlacement();
  if (sameColumns) {
    m_facts = std::move(facts);
    m_near = near;
    if (m_near && !m_rows.empty())
      emit dataChanged(index(0, kDistanceColumn), index(int(m_rows.size()) - 1, kBearingColumn));
    // Distances now run from a new point or from none, so the old distance order no longer holds;
    // -1 lets the next distance sort run.
    if (m_orderColumn == kDistanceColumn) m_orderColumn = -1;
    return;
  }
  beginResetModel();
  m_facts = std::move(facts);
  m_near = near;
  if (m_orderColumn == kDistanceColumn) m_orderColumn = -1;
  endResetModel();
}

std::optional<uint32_t> AirportResultModel::EntryAt(int row) const {
  if (row < 0 || size_t(row) >= m_rows.size()) return std::nullopt;
  return m_rows[size_t(row)];
}

const char* AirportResultModel::CellBytes(int row, int column) const {
  if (row < 0 || size_t(row) >= m_rows.size() || column < 0 || column >= kColumnCount) return "";
  return wexo::AirportRowCell(*m_index, m_rows[size_t(row)], column);
}

wexo::AirportRowCells AirportResultModel::RowCells(int row) const {
  // No bounds check here: the caller must pass a row inside the rows.
  return wexo::ReadAirportRow(*m_index, m_rows[size_t(row)]);
}

std::optional<wexo::Placement> AirportResultModel::PlacementOf(int row) const {
  if (!hasPlacement() || row < 0 || size_t(row) >= m_rows.size()) return std::nullopt;
  return wexo::PlaceFrom(*m_near, m_facts->ForEntry(m_rows[size_t(row)]));
}

void AirportResultModel::SortRows(int column, bool ascending) {
  if (m_rows.empty()) return;
  // Columns 2 to 5 (and the bearing) compare every pair equal: a stable
  // order changes nothing.
  const bool byDistance = column == kDistanceColumn && hasPlacement();
  if (column != 0 && column != 1 && !byDistance) return;
  // This already-known order is what lets the rows a search hands over stay untouched.
  if (column == m_orderColumn && ascending == m_orderAscending) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Notes the entry under each persistent index before the rows move, so current row and selection
  // can be found again afterwards.
  const QModelIndexList before = persistentIndexList();
  std::vector<uint32_t> entries;
  entries.reserve(size_t(before.size()));
  for (const QModelIndex& i : before) entries.push_back(m_rows[size_t(i.row())]);

  if (byDistance)
    wexo::SortRowsByDistance(m_rows, *m_facts, *m_near, ascending);
  else
    wexo::SortResultRows(*m_index, m_rows, column, ascending);
  m_orderColumn = column;
  m_orderAscending = ascending;

  QModelIndexList after;
  after.reserve(before.size());
  for (qsizetype k = 0; k < before.size(); ++k) {
    // Each airport is one row, so its offset finds where the row went.
    const auto at = std::find(m_rows.begin(), m_rows.end(), entries[size_t(k)]);
    after.push_back(index(int(at - m_rows.begin()), before[k].column()));
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int AirportResultModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int AirportResultModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // 8 columns (0 to 7) with a reference point, otherwise 6.
  return hasPlacement() ? kBearingColumn + 1 : kColumnCount;
}

QVariant AirportResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  if (index.column() >= kColumnCount) {
    // Without a placement the extra columns do not exist, so any request for them is answered
    // empty.
    if (!hasPlacement() || size_t(index.row()) >= m_rows.size()) return {};
    const std::optional<wexo::Placement> p = wexo::PlaceFrom(*m_near, m_facts->ForEntry(m_rows[size_t(index.row())]));
    // An airport of unknown position shows an empty cell rather than no value.
    if (!p) return QString();
    // One decimal place, so a distance of 12.345 nm shows as "12.3".
    if (index.column() == kDistanceColumn) return QString::number(p->distanceNm, 'f', 1);
    return QString::number(p->bearingDeg);
  }
  const char* text = CellBytes(index.row(), index.column());
  return wexo::ui::FromWindows1252(wexo::ShownName(text));
}

QVariant AirportResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Bounded by columnCount(), so the distance and bearing headings only appear while the reference
  // point is shown.
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) {
    if (section == kDistanceColumn) return QStringLiteral("Distance (nm)");
    if (section == kBearingColumn) return QStringLiteral("Bearing");
    return QString::fromLatin1(kHeadings[section]);
  }
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}
