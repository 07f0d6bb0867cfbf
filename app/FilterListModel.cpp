/*
 * Each model keeps a shared index alive alongside the core's item offsets. Row 0 is the summary
 * and row r is items[r-1]. Names are read from the index only when data asks for them. m_filled
 * tells a cleared model, which has no rows at all, from a filled one with no items, which has only
 * the summary.
 */
#include "app/FilterListModel.h"

#include <cstring>

#include "controls/windows1252_text.h"

FilterListModel::FilterListModel(QObject* parent) : QAbstractListModel(parent) {}

void FilterListModel::SetContents(std::shared_ptr<const wexo::FacilityIndex> index, wexo::FilterListContents contents) {
  beginResetModel();
  m_index = std::move(index);
  m_contents = std::move(contents);
  m_filled = true;
  // Entries of an index that is not open could not be named: keep the summary only.
  if (!m_index || !m_index->indexFile) m_contents.items.clear();
  endResetModel();
}

void FilterListModel::Clear() {
  beginResetModel();
  m_index.reset();
  m_contents = {};
  m_filled = false;
  endResetModel();
}

uint32_t FilterListModel::EntryAt(int row) const {
  // With 3 items, row 3 gives items[2] and rows 0 and 4 give kAnyEntry.
  if (row < 1 || size_t(row) > m_contents.items.size()) return wexo::kAnyEntry;
  return m_contents.items[size_t(row - 1)];
}

int FilterListModel::RowOf(uint32_t entry) const {
  for (size_t i = 0; i < m_contents.items.size(); ++i)
    if (m_contents.items[i] == entry) return int(i) + 1;
  return 0;
}

int FilterListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: a valid parent has no children.
  if (parent.isValid() || !m_filled) return 0;
  return int(m_contents.items.size()) + 1;
}

QVariant FilterListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const int row = index.row();
  if (role == kEntryRole) return row == 0 ? qlonglong(-1) : qlonglong(EntryAt(row));
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  if (row == 0) return QString::fromStdString(m_contents.summary);
  // Reached only with items present, and SetContents keeps items only while the index is open, so
  // m_index is non-null here.
  const char* name = wexo::EntryName(m_index->indexFile.get(), EntryAt(row));
  return wexo::ui::FromWindows1252(wexo::ShownName(name));
}
