// An arbitrary "Scenery.cfg", read as the program reads it: put in a memory
// file that the simulator folder of a Wine prefix links to as its
// Scenery.cfg, and read through the scenery library, so
// every area's "Local" value is turned into a folder and its catalogue file
// is looked for and read. The profile reader must parse any text, each value
// must come back within its limit and turn into an area folder that ends in
// a backslash and fits a path, and the catalogue must stay within its
// capacity, whatever folders the text names.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "format_writer/byte_buffer.h"
#include "format_writer/scenery_writer.h"
#include "format_writer/wine_prefix_writer.h"
#include "memory_file.h"
#include "platform/private_profile.h"
#include "sim/scenery_catalogue.h"
#include "sim/scenery_library.h"

using namespace wexo;

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// A prefix made once per process and removed at exit: drive C: with a
// simulator folder whose areas "Scenery\World" and "Scenery\Cities" hold a
// catalogue each, and whose Scenery.cfg is a link to the memory file.
struct Prefix {
  std::string root, sim;
  fuzz::MemoryFile config{"Scenery.cfg"};
  WinePrefix wine;
  Prefix() {
    // In memory where the system offers a memory filesystem: every area of
    // an input is a folder looked up and a catalogue opened through the
    // prefix, as the program does, without a disk under it.
    char inMemory[] = "/dev/shm/wexo-cfg-fuzz-XXXXXX";
    char onDisk[] = "/tmp/wexo-cfg-fuzz-XXXXXX";
    if (::mkdtemp(inMemory))
      root = inMemory;
    else
      root = ::mkdtemp(onDisk) ? onDisk : "/tmp/wexo-cfg-fuzz";
    const std::string prefix = root + "/wine";
    formats::WriteWinePrefix(prefix, {});
    sim = prefix + "/drive_c/Sim";
    formats::WriteFileBytes(sim + "/Scenery/World/SCENERY.DAT",
                            formats::CatalogueFileBytes(22, {{{1, 2, 3, 4}, "Scenery\\World\\scenery\\a"}}));
    formats::WriteFileBytes(sim + "/Scenery/Cities/scenery.dat",
                            formats::CatalogueFileBytes(22, {{{5, 6, 7, 8}, "Scenery\\Cities\\scenery\\b"}}));
    std::filesystem::create_symlink(config.path(), sim + "/Scenery.cfg");
    wine = WinePrefix(prefix);
  }
  ~Prefix() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

Prefix& ThePrefix() {
  static Prefix prefix;
  return prefix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ThePrefix().config.Rewrite(data, size);

  // The library reading, as the window and the query tool run it.
  SceneryCatalogue catalogue;
  Check(ReadSceneryLibrary(catalogue, kCatalogueKind22, ThePrefix().wine, "C:\\Sim", "Scenery.cfg") == 1);
  Check(CatalogueCount(catalogue) <= kCatalogueCapacity);
  const uint32_t world[4] = {1, 2, 3, 4};
  if (const char* name = FindSceneryFileName(catalogue, world))
    Check(std::string_view(name) == "Scenery\\World\\scenery\\a");

  // The same text parsed in memory: the value of every section it has, an
  // area or not, and the folder made of it within their limits.
  const PrivateProfile profile = PrivateProfile::Parse(text);
  for (const std::string& section : profile.SectionNames()) {
    bool cut = false;
    const std::string local = profile.GetString(section, "Local", "ERROR:2", &cut);
    Check(local.size() <= kMaxProfileValue);
    if (cut) continue;
    const std::optional<std::string> folder = SceneryAreaFolder(local);
    Check(!folder || (!folder->empty() && folder->size() <= kMaxProfileValue && folder->back() == '\\'));
  }
  // Names the text itself may use, in another case.
  profile.GetString("GENERAL", "title", "");
  profile.GetString("", "", "default");
  return 0;
}
