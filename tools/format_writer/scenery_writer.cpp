/*
 * Produces a scenery library's configuration text and its catalogue files. Layout gives, for each
 * catalogue kind, where the record table begins and where the GUID and the name sit inside a
 * record. CatalogueFileBytes places each record directly behind the previous one and patches that
 * record's table slot.
 */
#include "format_writer/scenery_writer.h"

#include <cstdio>
#include <stdexcept>

#include "format_writer/byte_buffer.h"

namespace wexo::formats {
namespace {

// Laid out here independently of the reader, so the reader's tests check its
// offsets against a second statement of them.
struct Layout {
  uint32_t tableAt;
  uint32_t guidAt;
  uint32_t nameAt;
};

Layout LayoutOf(int kind) {
  switch (kind) {
    case 9: return {68, 48, 72};
    case 22: return {72, 52, 76};
    case 27: return {88, 72, 96};
    default: throw std::invalid_argument("no catalogue kind " + std::to_string(kind));
  }
}

}  // namespace

std::string SceneryCfgText(const std::vector<SceneryArea>& areas) {
  std::string text = "[General]\r\nTitle=Scenery Library\r\n\r\n";
  for (const SceneryArea& a : areas) {
    std::string section;
    if (a.section) {
      section = *a.section;
    } else {
      char name[32];
      // Area 7 becomes "Area.007", while numbers above 999 keep all their digits.
      std::snprintf(name, sizeof name, "Area.%03d", a.number);
      section = name;
    }
    text += "[" + section + "]\r\n";
    if (a.title) text += "Title=" + *a.title + "\r\n";
    if (a.local) text += "Local=" + *a.local + "\r\n";
    text += "Layer=" + std::to_string(a.number) + "\r\n";
    if (a.active) text += std::string("Active=") + (*a.active ? "TRUE" : "FALSE") + "\r\n";
    text += "\r\n";
  }
  return text;
}

std::vector<uint8_t> CatalogueFileBytes(int kind, const std::vector<CatalogueEntry>& entries, uint32_t flags) {
  const Layout layout = LayoutOf(kind);
  ByteBuffer out;
  out.zeros(4);
  out.u32(uint32_t(kind));
  out.padTo(32);
  out.u32(uint32_t(entries.size()));
  out.u32(kind == 9 ? 0 : flags);
  out.padTo(layout.tableAt);
  const size_t table = out.size();
  out.zeros(4 * entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const CatalogueEntry& e = entries[i];
    const size_t start = out.size();
    out.patchU32(table + 4 * i, uint32_t(start));
    // The size word spans the record up to and including the name's zero, and the next record
    // starts right there. For example, kind 22 with the name "abc" gives 76 + 3 + 1 = 80.
    out.u32(uint32_t(layout.nameAt + e.name.size() + 1));
    out.padTo(start + layout.guidAt);
    for (uint32_t w : e.guid) out.u32(w);
    out.padTo(start + layout.nameAt);
    out.cstr(e.name);
  }
  return out.take();
}

}  // namespace wexo::formats
