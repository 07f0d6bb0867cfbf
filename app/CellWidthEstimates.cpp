#include "app/CellWidthEstimates.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "index/airport_search.h"

namespace {

// Asks for a cache line ahead of its use; nothing where the compiler has no
// way to ask.
inline void Prefetch(const void* at) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(at);
#else
  (void)at;
#endif
}

// The entries of one column whose estimate comes within the candidate share
// of the widest, the widest first, at most kMaxCandidates: the widest
// kMaxCandidates offered are kept in a heap, so an offer costs one comparison
// unless it is among the widest so far. Equal estimates rank by entry offset.
class WidestPicker {
 public:
  void Offer(int estimate, uint32_t entry) {
    // Most offers are narrower than every one kept: one comparison, inline.
    if (m_heap.size() == CellWidthEstimates::kMaxCandidates && estimate <= m_heap.front().first) return;
    Keep(estimate, entry);
  }
  std::vector<uint32_t> Take() {
    std::sort(m_heap.begin(), m_heap.end(), std::greater<Entry>());
    const int threshold = m_heap.empty() ? 0 : int(m_heap.front().first * CellWidthEstimates::kCandidateShare);
    std::vector<uint32_t> result;
    for (const Entry& e : m_heap)
      if (e.first >= threshold) result.push_back(e.second);
    m_heap.clear();
    return result;
  }

 private:
  using Entry = std::pair<int, uint32_t>;  // (estimate, entry offset); least on top

  void Keep(int estimate, uint32_t entry) {
    if (m_heap.size() < CellWidthEstimates::kMaxCandidates) {
      m_heap.emplace_back(estimate, entry);
      std::push_heap(m_heap.begin(), m_heap.end(), std::greater<Entry>());
    } else if (estimate > m_heap.front().first) {
      std::pop_heap(m_heap.begin(), m_heap.end(), std::greater<Entry>());
      m_heap.back() = {estimate, entry};
      std::push_heap(m_heap.begin(), m_heap.end(), std::greater<Entry>());
    }
  }

  std::vector<Entry> m_heap;
};

// The candidates of each column among the airports `each` visits with their
// estimates, as airport entry offsets.
template <typename Each>
std::array<std::vector<uint32_t>, CellWidthEstimates::kColumns> PickCandidates(Each each) {
  constexpr size_t kColumns = CellWidthEstimates::kColumns;
  std::array<WidestPicker, kColumns> pickers;
  each([&](uint32_t entry, const CellWidthEstimates::Widths& w) {
    for (size_t c = 0; c < kColumns; ++c) pickers[c].Offer(w[c], entry);
  });
  std::array<std::vector<uint32_t>, kColumns> result;
  for (size_t c = 0; c < kColumns; ++c) result[c] = pickers[c].Take();
  return result;
}

// An airport's six estimates.
CellWidthEstimates::Widths MeasureRow(const wexo::FacilityIndex& index, ByteAdvances& advances, uint32_t airport) {
  const wexo::AirportRowCells cells = wexo::ReadAirportRow(index, airport);
  return {advances.TextWidth(cells.name),  advances.TextWidth(cells.ident),   advances.TextWidth(cells.city),
          advances.TextWidth(cells.state), advances.TextWidth(cells.country), advances.TextWidth(cells.region)};
}

// The cell texts of candidate airports, column by column.
CellWidthEstimates::Texts TextsOfAirports(
    const wexo::FacilityIndex& index,
    const std::array<std::vector<uint32_t>, CellWidthEstimates::kColumns>& candidates) {
  CellWidthEstimates::Texts texts;
  for (size_t c = 0; c < candidates.size(); ++c)
    for (uint32_t airport : candidates[c]) texts[c].push_back(wexo::AirportRowCell(index, airport, int(c)));
  return texts;
}

}  // namespace

uint16_t ByteAdvances::TextWidth(const char* text) {
  int64_t width = 0;
  // A cell shows at most the first kMaxNameBytes bytes of a name.
  const char* end = text;
  for (const char* shownEnd = text + wexo::kMaxNameBytes; end != shownEnd && *end; ++end)
    width += m_advance[uint8_t(*end)];
  if (width < 0) {
    width = 0;
    for (const char* p = text; p != end; ++p) width += Of(uint8_t(*p));
  }
  return uint16_t(std::min(width, int64_t(std::numeric_limits<uint16_t>::max())));
}

CellWidthEstimates::CellWidthEstimates(const wexo::FacilityIndex& index, ByteAdvances& advances)
    : m_index(&index), m_advances(&advances) {
  const wexo::MappedFile* str = index.strIndex.get();
  const int32_t count = index.isOpen() ? wexo::AirportCount(str) : -1;
  if (count <= 0) return;
  const uint8_t* table = wexo::AirportTable(str);
  uint32_t top = 0;
  m_base = std::numeric_limits<uint32_t>::max();
  m_widths.resize(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t entry = wexo::TableElement(table, i);
    m_base = std::min(m_base, entry);
    top = std::max(top, entry);
    m_widths[size_t(i)] = Measure(entry);
  }
  m_slots.assign(size_t((top - m_base) >> kSlotShift) + 1, kNoSlot);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t& slot = m_slots[(wexo::TableElement(table, i) - m_base) >> kSlotShift];
    slot = slot == kNoSlot ? uint32_t(i) : kSharedSlot;
  }
}

CellWidthEstimates::Widths CellWidthEstimates::Measure(uint32_t entry) const {
  return MeasureRow(*m_index, *m_advances, entry);
}

CellWidthEstimates::Widths CellWidthEstimates::Of(uint32_t entry) const {
  if (entry >= m_base) {
    const size_t slot = (entry - m_base) >> kSlotShift;
    if (slot < m_slots.size() && m_slots[slot] < kSharedSlot) return m_widths[m_slots[slot]];
  }
  return Measure(entry);
}

std::array<std::vector<uint32_t>, CellWidthEstimates::kColumns> CellWidthEstimates::Candidates(
    const std::vector<uint32_t>& rows) const {
  // Rows stand in name order, so their estimates are read all over the
  // arrays: the slot of a row some rows ahead and its estimates a little
  // less far ahead are fetched early, so the reads overlap instead of each
  // waiting for memory in turn.
  constexpr size_t kSlotsAhead = 32, kWidthsAhead = 16;
  auto slotOf = [this](uint32_t entry) -> const uint32_t* {
    if (entry < m_base) return nullptr;
    const size_t slot = (entry - m_base) >> kSlotShift;
    return slot < m_slots.size() ? &m_slots[slot] : nullptr;
  };
  return PickCandidates([&](const auto& visit) {
    const size_t n = rows.size();
    for (size_t i = 0; i < n; ++i) {
      if (i + kSlotsAhead < n)
        if (const uint32_t* slot = slotOf(rows[i + kSlotsAhead])) Prefetch(slot);
      if (i + kWidthsAhead < n)
        if (const uint32_t* slot = slotOf(rows[i + kWidthsAhead]); slot && *slot < kSharedSlot)
          Prefetch(&m_widths[*slot]);
      visit(rows[i], Of(rows[i]));
    }
  });
}

CellWidthEstimates::Texts CellWidthEstimates::CandidateTexts(const std::vector<uint32_t>& rows) const {
  return TextsOfAirports(*m_index, Candidates(rows));
}

CellWidthEstimates::Texts CellWidthEstimates::WidestOfAll(const wexo::FacilityIndex& index, ByteAdvances& advances) {
  Texts texts;
  const wexo::MappedFile* str = index.strIndex.get();
  const wexo::MappedFile* idx = index.indexFile.get();
  const int32_t count = index.isOpen() ? wexo::AirportCount(str) : -1;
  if (count <= 0) return texts;
  const uint8_t* table = wexo::AirportTable(str);
  const wexo::AirportOrder& order = index.order();
  if (order.size() != size_t(count)) {
    // No city order to walk: every airport's six cells, as a list of them all.
    return TextsOfAirports(index, PickCandidates([&](const auto& visit) {
                             for (int32_t i = 0; i < count; ++i) {
                               const uint32_t airport = wexo::TableElement(table, i);
                               visit(airport, MeasureRow(index, advances, airport));
                             }
                           }));
  }
  std::array<WidestPicker, kColumns> pickers;
  // Names and identifiers are each airport's own: every airport in table order.
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t airport = wexo::TableElement(table, i);
    pickers[0].Offer(advances.TextWidth(wexo::EntryName(idx, airport)), airport);
    pickers[1].Offer(advances.TextWidth(wexo::AirportIdentText(idx, airport)), airport);
  }
  // The cities that hold airports stand state by state, country by country and
  // region by region: each state, country and region is weighed at the first
  // of its cities.
  uint32_t entries[4] = {};  // city, state, country, region of the city before
  const std::vector<uint32_t>& cities = order.cities();
  for (size_t n = 0; n < cities.size(); ++n) {
    // One state's cities lie apart from the next's: a city some cities ahead is
    // fetched early, so the reads overlap instead of each waiting in turn.
    constexpr size_t kCitiesAhead = 16;
    if (n + kCitiesAhead < cities.size()) Prefetch(wexo::EntryAt(idx, cities[n + kCitiesAhead]));
    uint32_t up[4];
    up[0] = cities[n];
    for (size_t level = 1; level < 4; ++level) up[level] = wexo::EntryParent(idx, up[level - 1]);
    for (size_t level = 0; level < 4; ++level) {
      if (n > 0 && up[level] == entries[level]) continue;
      entries[level] = up[level];
      pickers[2 + level].Offer(advances.TextWidth(wexo::EntryName(idx, up[level])), up[level]);
    }
  }
  for (size_t c = 0; c < size_t(kColumns); ++c) {
    const std::vector<uint32_t> entriesOf = pickers[c].Take();
    for (uint32_t entry : entriesOf)
      texts[c].push_back(c == 1 ? wexo::AirportIdentText(idx, entry) : wexo::EntryName(idx, entry));
  }
  return texts;
}
