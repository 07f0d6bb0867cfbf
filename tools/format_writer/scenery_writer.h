#pragma once
// Writers of a simulator's scenery library: the "Scenery.cfg" text and the
// catalogue files of its areas, in the three catalogue kinds (9, 22, 27).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wexo::formats {

// One area of a scenery library configuration.
struct SceneryArea {
  int number = 0;                      // the section is "Area.%03d" of it...
  std::optional<std::string> section;  // ...unless a section name is given here
  std::optional<std::string> local;    // the "Local" folder; no line when absent
  std::optional<std::string> title;    // a "Title" line when given
  std::optional<bool> active;          // an "Active=TRUE/FALSE" line when given
};

// The configuration text: a [General] section, then one section per area in
// the order given, lines ending in "\r\n", a blank line after each section.
std::string SceneryCfgText(const std::vector<SceneryArea>& areas);

// One scenery file of a catalogue.
struct CatalogueEntry {
  uint32_t guid[4] = {0, 0, 0, 0};
  std::string name;  // relative to the simulator folder, without ".bgl"
};

// A whole catalogue file of `kind` (9, 22 or 27): the header (kind at 4,
// record count at 32, `flags` at 36 for kinds 22 and 27), the record table at
// 68, 72 or 88, then each record (size at 0, GUID at 48, 52 or 72, name and
// its terminating zero at 72, 76 or 96). Throws std::invalid_argument for
// another kind.
std::vector<uint8_t> CatalogueFileBytes(int kind, const std::vector<CatalogueEntry>& entries, uint32_t flags = 0x2000);

}  // namespace wexo::formats
