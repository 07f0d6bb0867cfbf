/*
 * Gives each of the four combos its own model, then works through those models. CurrentFilters
 * reads the entry under each combo. Fill asks the core for one list's contents under those choices
 * and passes them to Show, which puts them in the model on the summary item and clears the
 * progress label whether or not the fill succeeded. MoveListsAboveTo looks up a chosen entry's
 * ancestors and selects their rows in the lists above.
 */
#include "app/FilterCascade.h"

#include <QComboBox>
#include <QLabel>

#include "app/FilterListModel.h"
#include "app/feedback.h"
#include "controls/XFlatComboBox.h"
#include "platform/last_error.h"

using wexo::FilterLevel;

FilterCascade::FilterCascade(QObject* owner, const std::array<XFlatComboBox*, 4>& combos, QLabel* loadingLabel)
    : m_combos(combos), m_loadingLabel(loadingLabel) {
  for (int level = 0; level < 4; ++level) {
    m_models[level] = new FilterListModel(owner);
    m_combos[level]->setModel(m_models[level]);
  }
}

wexo::FilterSelection FilterCascade::CurrentFilters() const {
  // An empty combo's currentIndex is -1, which EntryAt turns into kAnyEntry like the summary row.
  auto chosen = [this](FilterLevel level) { return Model(level)->EntryAt(Combo(level)->currentIndex()); };
  return {chosen(FilterLevel::Region), chosen(FilterLevel::Country), chosen(FilterLevel::State),
          chosen(FilterLevel::City)};
}

int FilterCascade::Fill(FilterLevel level, const std::shared_ptr<const wexo::FacilityIndex>& index) {
  // Without an index the core is given this default index, which is not open, so the fill fails
  // with the core's own code instead of dereferencing null.
  static const wexo::FacilityIndex none;
  wexo::ui::BusyCursor busy;
  m_loadingLabel->setText(QString::fromLatin1(wexo::FilterProgressText(level)));
  std::optional<wexo::FilterListContents> contents =
      wexo::FillFilterList(index ? *index : none, level, CurrentFilters());
  // The code is read before Show runs Qt code and set again afterwards, so a caller of a failed
  // Fill still sees the fill's error.
  const uint32_t code = wexo::LastError();
  const bool filled = contents.has_value();
  Show(level, index, std::move(contents));
  if (filled) return 1;
  wexo::SetLastError(code);
  return 0;
}

void FilterCascade::Show(FilterLevel level, std::shared_ptr<const wexo::FacilityIndex> index,
                         std::optional<wexo::FilterListContents> contents) {
  if (contents) {
    Model(level)->SetContents(std::move(index), std::move(*contents));
    Combo(level)->setCurrentIndex(0);
  }
  m_loadingLabel->clear();
}

void FilterCascade::MoveListsAboveTo(FilterLevel level, const wexo::FacilityIndex& index) {
  const uint32_t entry = Model(level)->EntryAt(Combo(level)->currentIndex());
  if (entry == wexo::kAnyEntry) return;
  const wexo::FilterSelection up = wexo::FilterAncestors(index, level, entry);
  // Indexed by level number: region 0, country 1, state 2. A city choice (level 3) sets state,
  // country and region in turn; a region choice sets nothing. An ancestor missing from its list
  // gets row 0, the summary.
  const uint32_t ancestors[] = {up.region, up.country, up.state};
  for (int above = int(level) - 1; above >= 0; --above)
    Combo(FilterLevel(above))->setCurrentIndex(Model(FilterLevel(above))->RowOf(ancestors[above]));
}

void FilterCascade::Clear() {
  for (FilterListModel* model : m_models) model->Clear();
}
