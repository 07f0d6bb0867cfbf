#include "app/AirportResultModel.h"

#include <algorithm>
#include <cstring>

#include "controls/windows1252_text.h"
#include "facility/facts_filter.h"
#include "index/airport_search.h"

namespace {

const char* const kHeadings[AirportResultModel::kColumnCount] = {"Airport Name",   "ID",    "City", "State/Prov.",
                                                                 "Country/Region", "Global"};

}  // namespace

AirportResultModel::AirportResultModel(QObject* parent) : QAbstractTableModel(parent) {}

void AirportResultModel::SetRows(std::shared_ptr<const wexo::FacilityIndex> index, std::vector<uint32_t> rows) {
  beginResetModel();
  index_ = std::move(index);
  rows_ = std::move(rows);
  // Rows of an index that is not open could not be read: show none.
  if (!index_ || !index_->isOpen()) rows_.clear();
  // A search hands its rows over ascending by name.
  orderColumn_ = 0;
  orderAscending_ = true;
  endResetModel();
}

void AirportResultModel::Clear() {
  SetRows(nullptr, {});
  SetPlacement(nullptr, std::nullopt);
}

void AirportResultModel::SetPlacement(std::shared_ptr<const wexo::AirportFactsTable> facts,
                                      std::optional<wexo::GeoPoint> near) {
  if (!facts) near.reset();
  const bool sameColumns = near.has_value() == hasPlacement();
  if (sameColumns) {
    facts_ = std::move(facts);
    near_ = near;
    if (near_ && !rows_.empty()) emit dataChanged(index(0, kDistanceColumn), index(int(rows_.size()) - 1, kBearingColumn));
    if (orderColumn_ == kDistanceColumn) orderColumn_ = -1;
    return;
  }
  beginResetModel();
  facts_ = std::move(facts);
  near_ = near;
  if (orderColumn_ == kDistanceColumn) orderColumn_ = -1;
  endResetModel();
}

std::optional<uint32_t> AirportResultModel::EntryAt(int row) const {
  if (row < 0 || size_t(row) >= rows_.size()) return std::nullopt;
  return rows_[size_t(row)];
}

const char* AirportResultModel::CellBytes(int row, int column) const {
  if (row < 0 || size_t(row) >= rows_.size() || column < 0 || column >= kColumnCount) return "";
  return wexo::AirportRowCell(*index_, rows_[size_t(row)], column);
}

wexo::AirportRowCells AirportResultModel::RowCells(int row) const {
  return wexo::ReadAirportRow(*index_, rows_[size_t(row)]);
}

void AirportResultModel::SortRows(int column, bool ascending) {
  if (rows_.empty()) return;
  // Columns 2 to 5 (and the bearing) compare every pair equal: a stable
  // order changes nothing.
  const bool byDistance = column == kDistanceColumn && hasPlacement();
  if (column != 0 && column != 1 && !byDistance) return;
  if (column == orderColumn_ && ascending == orderAscending_) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<uint32_t> entries;
  entries.reserve(size_t(before.size()));
  for (const QModelIndex& i : before) entries.push_back(rows_[size_t(i.row())]);

  if (byDistance)
    wexo::SortRowsByDistance(rows_, *facts_, *near_, ascending);
  else
    wexo::SortResultRows(*index_, rows_, column, ascending);
  orderColumn_ = column;
  orderAscending_ = ascending;

  QModelIndexList after;
  after.reserve(before.size());
  for (qsizetype k = 0; k < before.size(); ++k) {
    // Each airport is one row, so its offset finds where the row went.
    const auto at = std::find(rows_.begin(), rows_.end(), entries[size_t(k)]);
    after.push_back(index(int(at - rows_.begin()), before[k].column()));
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int AirportResultModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

int AirportResultModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return hasPlacement() ? kBearingColumn + 1 : kColumnCount;
}

QVariant AirportResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  if (index.column() >= kColumnCount) {
    if (!hasPlacement() || size_t(index.row()) >= rows_.size()) return {};
    const std::optional<wexo::Placement> p = wexo::PlaceFrom(*near_, facts_->ForEntry(rows_[size_t(index.row())]));
    if (!p) return QString();
    if (index.column() == kDistanceColumn) return QString::number(p->distanceNm, 'f', 1);
    return QString::number(p->bearingDeg);
  }
  const char* text = CellBytes(index.row(), index.column());
  return wexo::ui::FromWindows1252(std::string_view(text, std::strlen(text)));
}

QVariant AirportResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) {
    if (section == kDistanceColumn) return QStringLiteral("Distance (nm)");
    if (section == kBearingColumn) return QStringLiteral("Bearing");
    return QString::fromLatin1(kHeadings[section]);
  }
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}
