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

// The entries whose estimate in each column comes within the candidate share
// of the widest, the widest first, at most kMaxCandidates: one pass keeping
// the widest kMaxCandidates of each column in a heap, so a row costs six
// comparisons unless it is among the widest so far.
template <typename Each>
std::array<std::vector<uint32_t>, CellWidthEstimates::kColumns> PickCandidates(Each each) {
  constexpr size_t kColumns = CellWidthEstimates::kColumns;
  using Entry = std::pair<int, uint32_t>;          // (estimate, entry offset)
  std::array<std::vector<Entry>, kColumns> heaps;  // least estimate on top
  const auto greater = std::greater<Entry>();
  each([&](uint32_t entry, const CellWidthEstimates::Widths& w) {
    for (size_t c = 0; c < kColumns; ++c) {
      std::vector<Entry>& heap = heaps[c];
      if (heap.size() < CellWidthEstimates::kMaxCandidates) {
        heap.emplace_back(w[c], entry);
        std::push_heap(heap.begin(), heap.end(), greater);
      } else if (w[c] > heap.front().first) {
        std::pop_heap(heap.begin(), heap.end(), greater);
        heap.back() = {w[c], entry};
        std::push_heap(heap.begin(), heap.end(), greater);
      }
    }
  });
  std::array<std::vector<uint32_t>, kColumns> result;
  for (size_t c = 0; c < kColumns; ++c) {
    std::vector<Entry>& heap = heaps[c];
    std::sort(heap.begin(), heap.end(), greater);
    const int threshold = heap.empty() ? 0 : int(heap.front().first * CellWidthEstimates::kCandidateShare);
    for (const Entry& e : heap)
      if (e.first >= threshold) result[c].push_back(e.second);
  }
  return result;
}

}  // namespace

CellWidthEstimates::CellWidthEstimates(const wexo::FacilityIndex& index, const std::array<int, 256>& advance)
    : m_index(&index), m_advance(advance) {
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
  m_widestOfAll = PickCandidates([&](const auto& visit) {
    for (int32_t i = 0; i < count; ++i) visit(wexo::TableElement(table, i), m_widths[size_t(i)]);
  });
}

CellWidthEstimates::Widths CellWidthEstimates::Measure(uint32_t entry) const {
  const wexo::AirportRowCells cells = wexo::ReadAirportRow(*m_index, entry);
  const char* texts[kColumns] = {cells.name, cells.ident, cells.city, cells.state, cells.country, cells.region};
  Widths w{};
  for (size_t c = 0; c < size_t(kColumns); ++c) {
    int width = 0;
    for (const char* p = texts[c]; *p; ++p) width += m_advance[uint8_t(*p)];
    w[c] = uint16_t(std::min(width, int(std::numeric_limits<uint16_t>::max())));
  }
  return w;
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
