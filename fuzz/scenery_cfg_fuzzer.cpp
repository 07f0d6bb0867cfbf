// An arbitrary "Scenery.cfg": the profile reader must parse any text, and
// every area's "Local" value must come back within its limit and turn into an
// area folder that ends in a backslash and fits a path.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/private_profile.h"
#include "sim/scenery_library.h"

using namespace wexo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const PrivateProfile profile =
      PrivateProfile::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  for (int area = 0; area < 1000; ++area) {
    char section[16];
    std::snprintf(section, sizeof section, "Area.%03d", area);
    bool cut = false;
    const std::string local = profile.GetString(section, "Local", "ERROR:2", &cut);
    if (local.size() > kMaxProfileValue) __builtin_trap();
    if (cut) continue;
    const std::optional<std::string> folder = SceneryAreaFolder(local);
    if (folder && (folder->empty() || folder->size() > kMaxProfileValue || folder->back() != '\\'))
      __builtin_trap();
  }
  // Names the text itself may use, in another case.
  profile.GetString("GENERAL", "title", "");
  profile.GetString("", "", "default");
  return 0;
}
