#pragma once
// The items of one filter list: position 0 the summary ("There are %d
// regions", data -1, standing for any), then one entry of the index per
// position, data its INDEX_FILE offset. Names are read from the mapped index
// when the list shows them, so tens of thousands of cities cost one reset.
#include <QAbstractListModel>
#include <cstdint>
#include <memory>

#include "index/airport_search.h"

class FilterListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  // The role holding an item's data: -1 for the summary, else the offset.
  static constexpr int kEntryRole = Qt::UserRole;

  explicit FilterListModel(QObject* parent = nullptr);

  // Replaces every item in one reset; keeps `index` alive while it shows it.
  void SetContents(std::shared_ptr<const wexo::FacilityIndex> index, wexo::FilterListContents contents);
  // No items at all.
  void Clear();

  // The data of the item at `row` as the core knows it: kAnyEntry for the
  // summary and for a row outside the items.
  uint32_t EntryAt(int row) const;
  // The first position from 0 whose data is `entry`, or 0 when none has it.
  int RowOf(uint32_t entry) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::shared_ptr<const wexo::FacilityIndex> m_index;
  wexo::FilterListContents m_contents;
  bool m_filled = false;
};
