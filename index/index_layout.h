#pragma once
// Byte layout of the facility index pair. Every field is a byte array, so a
// struct has no padding, its sizeof is its length in the file and offsetof
// gives a field's offset. Fields are read in place with ReadU32/ReadI32,
// never through these structs, as nothing in either file is aligned.
#include <cstddef>
#include <cstdint>

namespace wexo {

// STR_INDEX starts with six table offsets; table k runs from offset k up to,
// not including, offset k + 1.
struct StrIndexHeaderLayout {
  uint8_t tableOffset[6][4];
};

// One INDEX_FILE entry; its zero-terminated name text follows the fixed part.
struct IndexEntryLayout {
  uint8_t parentOffset[4];  // a country's region, a state's country, a city's state, an airport's city
  uint8_t identOffset[4];   // airports: the identifier entry, 0 for none
  uint8_t notRead8[8];
  uint8_t fileRefOffset[4];  // airports: AirportFileRef, counted from the entry itself
  uint8_t notRead20[4];
  uint8_t nameLength[4];  // signed; carried beside the text, never relied on: the zero ends it
  uint8_t notRead28[4];
};

// Where an airport lives: the scenery file's GUID and the record's offset.
struct AirportFileRefLayout {
  uint8_t fileGuid[4][4];
  uint8_t airportOffset[4];
};

static_assert(sizeof(StrIndexHeaderLayout) == 24);
static_assert(sizeof(IndexEntryLayout) == 32);
static_assert(sizeof(AirportFileRefLayout) == 20);
static_assert(offsetof(IndexEntryLayout, identOffset) == 4);
static_assert(offsetof(IndexEntryLayout, fileRefOffset) == 16);
static_assert(offsetof(IndexEntryLayout, nameLength) == 24);

// Field offsets inside an entry, for the readers.
namespace index_entry {
inline constexpr uint32_t kParentOffset = offsetof(IndexEntryLayout, parentOffset);
inline constexpr uint32_t kIdentOffset = offsetof(IndexEntryLayout, identOffset);
inline constexpr uint32_t kFileRefOffset = offsetof(IndexEntryLayout, fileRefOffset);
inline constexpr uint32_t kNameLength = offsetof(IndexEntryLayout, nameLength);
inline constexpr uint32_t kNameText = sizeof(IndexEntryLayout);
}  // namespace index_entry

inline constexpr uint32_t kStrIndexHeaderSize = sizeof(StrIndexHeaderLayout);
inline constexpr uint32_t kAirportFileRefSize = sizeof(AirportFileRefLayout);

// How much of a name the program shows and compares: a cell's text fits a
// 260-byte buffer with its zero, so a longer name is cut there.
inline constexpr uint32_t kMaxNameBytes = 259;

// How far from its start a name's terminating zero may lie: far above any
// real name, it keeps a hostile file from making a reader scan without end.
inline constexpr uint32_t kMaxNameScanBytes = 64u << 10;

}  // namespace wexo
