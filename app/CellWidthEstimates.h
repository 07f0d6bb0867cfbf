#pragma once
// The column fitting's estimate of each airport's six cell widths (the sum of
// its letters' advances in the list's font), worked out once per index and
// font and kept in one dense array by airport table position. Fitting the
// columns to a set of rows then costs an array read per row. Fitting them to
// every airport needs no estimate per airport: WidestOfAll reads each name
// and identifier once and each city, state, country and region once.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "index/facility_index.h"

// The width of each Windows-1252 byte in a font, each measured the first time
// a text holds it: the texts of an index use far fewer than 256 bytes, and
// each measurement asks the font for a glyph.
class ByteAdvances {
 public:
  explicit ByteAdvances(std::function<int(uint8_t)> measure) : m_measure(std::move(measure)) {
    m_advance.fill(kNotMeasured);
  }

  int Of(uint8_t byte) {
    int64_t& advance = m_advance[byte];
    if (advance == kNotMeasured) advance = std::max(0, m_measure(byte));
    return int(advance);
  }
  // The sum of the advances of a zero-terminated text, at most 65,535.
  uint16_t TextWidth(const char* windows1252);

 private:
  // Far below any sum of advances: a text whose sum is negative holds a byte
  // not measured yet, so the sum needs no test per byte.
  static constexpr int64_t kNotMeasured = -(int64_t(1) << 40);
  std::function<int(uint8_t)> m_measure;
  std::array<int64_t, 256> m_advance;
};

class CellWidthEstimates {
 public:
  static constexpr int kColumns = 6;
  using Widths = std::array<uint16_t, kColumns>;
  // The texts of each column that may be the widest once laid out.
  using Texts = std::array<std::vector<const char*>, kColumns>;
  // Rows whose estimate comes this close to the widest of their column may be
  // the widest once laid out (the estimate leaves out kerning): they are
  // measured exactly, at most kMaxCandidates of them per column.
  static constexpr double kCandidateShare = 0.9;
  static constexpr size_t kMaxCandidates = 64;

  // Every airport of the open index's table, with `advances` the width of
  // each Windows-1252 byte. The index and `advances` must outlive this object.
  CellWidthEstimates(const wexo::FacilityIndex& index, ByteAdvances& advances);

  // The number of airports in the table.
  size_t airportCount() const { return m_widths.size(); }
  // The estimates of an airport of the table.
  Widths Of(uint32_t airportOffset) const;

  // The candidates among `rows` (entry offsets), per column: entry offsets.
  std::array<std::vector<uint32_t>, kColumns> Candidates(const std::vector<uint32_t>& rows) const;
  // The cell texts of those candidates.
  Texts CandidateTexts(const std::vector<uint32_t>& rows) const;

  // The texts that may hold the widest cell of each column among every
  // airport of the open index: the candidates of every name and identifier,
  // and of the names of the cities that hold airports and of their states,
  // countries and regions, each text weighed once however many airports
  // share it. Without the index's city order, every airport's six cells.
  static Texts WidestOfAll(const wexo::FacilityIndex& index, ByteAdvances& advances);

 private:
  Widths Measure(uint32_t airportOffset) const;

  // An entry takes at least 32 bytes of INDEX_FILE, so offset / 32 tells
  // airports apart: slot -> table position.
  static constexpr int kSlotShift = 5;
  static constexpr uint32_t kNoSlot = 0xFFFFFFFFu;      // no airport there
  static constexpr uint32_t kSharedSlot = 0xFFFFFFFEu;  // more than one (entries overlap)

  const wexo::FacilityIndex* m_index;
  ByteAdvances* m_advances;
  std::vector<Widths> m_widths;  // by table position
  uint32_t m_base = 0;           // the lowest airport offset
  std::vector<uint32_t> m_slots;
};
