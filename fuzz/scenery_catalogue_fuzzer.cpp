// An arbitrary catalogue file: the walk must copy out only records that lie
// inside the file, and the lookups must read only inside the records kept,
// whichever catalogue kind reads them.
#include <cstdint>
#include <cstring>

#include "platform/mapped_file.h"
#include "sim/scenery_catalogue.h"

using namespace wexo;

namespace {

void Lookup(const SceneryCatalogue& cat, const uint32_t guid[4]) {
  if (const char* name = FindSceneryFileName(cat, guid)) {
    volatile size_t n = std::strlen(name);
    (void)n;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A buffer of exactly the file's size, so any read past its end is caught.
  auto* file = new uint8_t[size ? size : 1];
  if (size) std::memcpy(file, data, size);

  for (const int kind : {kCatalogueKind9, kCatalogueKind22, kCatalogueKind27}) {
    SceneryCatalogue cat;
    SetCatalogueKind(cat, kind);
    if (!AllocateCatalogueSlots(cat)) break;
    ParseCatalogue(cat, file, size);

    if (cat.count > cat.capacity) __builtin_trap();
    // What the walk copied out stays within its budget.
    uint64_t copied = 0;
    for (uint32_t i = 0; i < cat.count; ++i) copied += cat.records[i].size;
    if (copied > kCatalogueCopyFactor * size) __builtin_trap();
    const CatalogueLayout* layout = CatalogueLayoutOf(kind);
    // The GUIDs the records hold where this kind reads them (a few records
    // suffice: the lookup is the same scan for each).
    for (uint32_t i = 0; i < cat.count && i < 32; ++i) {
      const CatalogueRecord& r = cat.records[i];
      if (!r.bytes || r.size > size) __builtin_trap();
      if (!RangeInside(r.size, layout->guidOffset, 16)) continue;
      const uint8_t* g = r.bytes.get() + layout->guidOffset;
      const uint32_t guid[4] = {ReadU32(g), ReadU32(g + 4), ReadU32(g + 8), ReadU32(g + 12)};
      Lookup(cat, guid);
    }
    // GUIDs taken from the file itself, and the GUID of no file.
    for (size_t at = 0; RangeInside(size, at, 16) && at < 128; at += 4) {
      const uint32_t guid[4] = {ReadU32(file + at), ReadU32(file + at + 4), ReadU32(file + at + 8),
                                ReadU32(file + at + 12)};
      Lookup(cat, guid);
    }
    const uint32_t zero[4] = {0, 0, 0, 0};
    Lookup(cat, zero);
  }
  delete[] file;
  return 0;
}
