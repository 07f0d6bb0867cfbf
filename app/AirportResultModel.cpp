#include "app/AirportResultModel.h"

#include <algorithm>
#include <cstring>

#include "controls/windows1252_text.h"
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

void AirportResultModel::Clear() { SetRows(nullptr, {}); }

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
  // Columns 2 to 5 compare every pair equal: a stable order changes nothing.
  if (column != 0 && column != 1) return;
  if (column == orderColumn_ && ascending == orderAscending_) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<uint32_t> entries;
  entries.reserve(size_t(before.size()));
  for (const QModelIndex& i : before) entries.push_back(rows_[size_t(i.row())]);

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

int AirportResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant AirportResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  const char* text = CellBytes(index.row(), index.column());
  return wexo::ui::FromWindows1252(std::string_view(text, std::strlen(text)));
}

QVariant AirportResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
  if (role == Qt::DisplayRole) return QString::fromLatin1(kHeadings[section]);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}
