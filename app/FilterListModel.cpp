#include "app/FilterListModel.h"

#include <cstring>

#include "controls/windows1252_text.h"

FilterListModel::FilterListModel(QObject* parent) : QAbstractListModel(parent) {}

void FilterListModel::SetContents(std::shared_ptr<const wexo::FacilityIndex> index,
                                  wexo::FilterListContents contents) {
  beginResetModel();
  index_ = std::move(index);
  contents_ = std::move(contents);
  filled_ = true;
  // Entries of an index that is not open could not be named: keep the summary only.
  if (!index_ || !index_->indexFile) contents_.items.clear();
  endResetModel();
}

void FilterListModel::Clear() {
  beginResetModel();
  index_.reset();
  contents_ = {};
  filled_ = false;
  endResetModel();
}

uint32_t FilterListModel::EntryAt(int row) const {
  if (row < 1 || size_t(row) > contents_.items.size()) return wexo::kAnyEntry;
  return contents_.items[size_t(row - 1)];
}

int FilterListModel::RowOf(uint32_t entry) const {
  for (size_t i = 0; i < contents_.items.size(); ++i)
    if (contents_.items[i] == entry) return int(i) + 1;
  return 0;
}

int FilterListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !filled_) return 0;
  return int(contents_.items.size()) + 1;
}

QVariant FilterListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const int row = index.row();
  if (role == kEntryRole) return row == 0 ? qlonglong(-1) : qlonglong(EntryAt(row));
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  if (row == 0) return QString::fromStdString(contents_.summary);
  const char* name = wexo::EntryName(index_->indexFile.get(), EntryAt(row));
  return wexo::ui::FromWindows1252(std::string_view(name, std::strlen(name)));
}
