#pragma once
// The four filter lists of the main window (region, country, state, city)
// and their cascade: a list is filled under the choices of the lists above
// it, and a choice moves the lists above it to the chosen entry's
// ancestors. The lists show their items through models, one reset per fill
// however many cities there are. The window wires the lists' signals and
// decides which lists a change refills.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "index/airport_search.h"

class QLabel;
class QObject;
class FilterListModel;
class XFlatComboBox;

class FilterCascade {
 public:
  // The four lists top to bottom, and the label that tells which list is
  // being filled. Models are made as children of `owner`.
  FilterCascade(QObject* owner, const std::array<XFlatComboBox*, 4>& combos, QLabel* loadingLabel);

  XFlatComboBox* Combo(wexo::FilterLevel level) const { return m_combos[int(level)]; }
  FilterListModel* Model(wexo::FilterLevel level) const { return m_models[int(level)]; }

  // The entries chosen in the four lists (kAnyEntry for a summary item).
  wexo::FilterSelection CurrentFilters() const;

  // Rebuilds one list from `index` under the choices of the lists above it,
  // on its summary item. 1, or 0 with the core's last-error code
  // (ERROR_INVALID_PARAMETER when no STR_INDEX is open): the list stays as
  // it was.
  int Fill(wexo::FilterLevel level, const std::shared_ptr<const wexo::FacilityIndex>& index);
  // Shows contents worked out elsewhere (by the loader) on the summary
  // item; none leaves the list as it was.
  void Show(wexo::FilterLevel level, std::shared_ptr<const wexo::FacilityIndex> index,
            std::optional<wexo::FilterListContents> contents);
  // A choice in `level` moves every list above it to the chosen entry's
  // state, country and region without refilling them; the summary item
  // moves nothing.
  void MoveListsAboveTo(wexo::FilterLevel level, const wexo::FacilityIndex& index);
  // No items in any list: they name entries of an index about to close.
  void Clear();

 private:
  std::array<XFlatComboBox*, 4> m_combos;
  std::array<FilterListModel*, 4> m_models{};
  QLabel* m_loadingLabel;
};
