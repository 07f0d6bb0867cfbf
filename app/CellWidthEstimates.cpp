#include "app/CellWidthEstimates.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "index/airport_search.h"

namespace {

// The entries whose estimate in `column` comes within the candidate share of
// the widest, the widest first, at most kMaxCandidates.
template <typename Each>
std::array<std::vector<uint32_t>, CellWidthEstimates::kColumns> PickCandidates(Each each) {
  constexpr size_t kColumns = CellWidthEstimates::kColumns;
  std::array<int, kColumns> widest{};
  each([&](uint32_t, const CellWidthEstimates::Widths& w) {
    for (size_t c = 0; c < kColumns; ++c) widest[c] = std::max(widest[c], int(w[c]));
  });
  std::array<int, kColumns> threshold;
  for (size_t c = 0; c < kColumns; ++c) threshold[c] = int(widest[c] * CellWidthEstimates::kCandidateShare);
  std::array<std::vector<std::pair<int, uint32_t>>, kColumns> found;
  each([&](uint32_t entry, const CellWidthEstimates::Widths& w) {
    for (size_t c = 0; c < kColumns; ++c)
      if (w[c] >= threshold[c]) found[c].emplace_back(w[c], entry);
  });
  std::array<std::vector<uint32_t>, kColumns> result;
  for (size_t c = 0; c < kColumns; ++c) {
    auto& f = found[c];
    const size_t keep = std::min(f.size(), CellWidthEstimates::kMaxCandidates);
    std::partial_sort(f.begin(), f.begin() + ptrdiff_t(keep), f.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t k = 0; k < keep; ++k) result[c].push_back(f[k].second);
  }
  return result;
}

}  // namespace

CellWidthEstimates::CellWidthEstimates(const wexo::FacilityIndex& index, const std::array<int, 256>& advance)
    : index_(&index), advance_(advance) {
  const wexo::MappedFile* str = index.strIndex.get();
  const int32_t count = index.isOpen() ? wexo::AirportCount(str) : -1;
  if (count <= 0) return;
  const uint8_t* table = wexo::AirportTable(str);
  uint32_t top = 0;
  base_ = std::numeric_limits<uint32_t>::max();
  widths_.resize(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t entry = wexo::TableElement(table, i);
    base_ = std::min(base_, entry);
    top = std::max(top, entry);
    widths_[size_t(i)] = Measure(entry);
  }
  slots_.assign(size_t((top - base_) >> kSlotShift) + 1, kNoSlot);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t& slot = slots_[(wexo::TableElement(table, i) - base_) >> kSlotShift];
    slot = slot == kNoSlot ? uint32_t(i) : kSharedSlot;
  }
  widestOfAll_ = PickCandidates([&](const auto& visit) {
    for (int32_t i = 0; i < count; ++i) visit(wexo::TableElement(table, i), widths_[size_t(i)]);
  });
}

CellWidthEstimates::Widths CellWidthEstimates::Measure(uint32_t entry) const {
  const wexo::AirportRowCells cells = wexo::ReadAirportRow(*index_, entry);
  const char* texts[kColumns] = {cells.name, cells.ident, cells.city, cells.state, cells.country, cells.region};
  Widths w{};
  for (size_t c = 0; c < size_t(kColumns); ++c) {
    int width = 0;
    for (const char* p = texts[c]; *p; ++p) width += advance_[uint8_t(*p)];
    w[c] = uint16_t(std::min(width, int(std::numeric_limits<uint16_t>::max())));
  }
  return w;
}

CellWidthEstimates::Widths CellWidthEstimates::Of(uint32_t entry) const {
  if (entry >= base_) {
    const size_t slot = (entry - base_) >> kSlotShift;
    if (slot < slots_.size() && slots_[slot] < kSharedSlot) return widths_[slots_[slot]];
  }
  return Measure(entry);
}

std::array<std::vector<uint32_t>, CellWidthEstimates::kColumns> CellWidthEstimates::Candidates(
    const std::vector<uint32_t>& rows) const {
  return PickCandidates([&](const auto& visit) {
    for (uint32_t entry : rows) visit(entry, Of(entry));
  });
}
