#pragma once
// The column fitting's estimate of each airport's six cell widths (the sum of
// its letters' advances in the list's font), worked out once per index and
// font and kept in one dense array by airport table position. Fitting the
// columns to a set of rows then costs an array read per row, and fitting them
// to every airport costs nothing beyond the first time.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "index/facility_index.h"

class CellWidthEstimates {
 public:
  static constexpr int kColumns = 6;
  using Widths = std::array<uint16_t, kColumns>;
  // Rows whose estimate comes this close to the widest of their column may be
  // the widest once laid out (the estimate leaves out kerning): they are
  // measured exactly, at most kMaxCandidates of them per column.
  static constexpr double kCandidateShare = 0.9;
  static constexpr size_t kMaxCandidates = 64;

  // Every airport of the open index's table, with `advance` the width of each
  // Windows-1252 byte. The index must outlive this object.
  CellWidthEstimates(const wexo::FacilityIndex& index, const std::array<int, 256>& advance);

  // The number of airports in the table.
  size_t airportCount() const { return m_widths.size(); }
  // The estimates of an airport of the table.
  Widths Of(uint32_t airportOffset) const;
  // The airports that may hold the widest cell of `column` among all
  // airports: the candidates of that column, entry offsets.
  const std::vector<uint32_t>& WidestOfAll(int column) const { return m_widestOfAll[size_t(column)]; }

  // The candidates among `rows` (entry offsets), per column: entry offsets.
  std::array<std::vector<uint32_t>, kColumns> Candidates(const std::vector<uint32_t>& rows) const;

 private:
  Widths Measure(uint32_t airportOffset) const;

  // An entry takes at least 32 bytes of INDEX_FILE, so offset / 32 tells
  // airports apart: slot -> table position.
  static constexpr int kSlotShift = 5;
  static constexpr uint32_t kNoSlot = 0xFFFFFFFFu;      // no airport there
  static constexpr uint32_t kSharedSlot = 0xFFFFFFFEu;  // more than one (entries overlap)

  const wexo::FacilityIndex* m_index;
  std::array<int, 256> m_advance;
  std::vector<Widths> m_widths;  // by table position
  uint32_t m_base = 0;           // the lowest airport offset
  std::vector<uint32_t> m_slots;
  std::array<std::vector<uint32_t>, kColumns> m_widestOfAll;
};
