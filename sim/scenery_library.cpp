#include "sim/scenery_library.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/case_fold.h"
#include "platform/last_error.h"
#include "platform/private_profile.h"
#include "platform/windows_path.h"
#include "sim/scenery_catalogue.h"

namespace wexo {
namespace {

constexpr int kAreaCount = 1000;

// What the profile reader hands back for an area without "Local".
constexpr char kMissingLocal[] = "ERROR:2";

// The number of an "Area.NNN" section, its name folded; -1 for any other.
int AreaNumberOf(const std::string& folded) {
  static const std::string kFoldedArea = FoldAsciiText("Area.");
  if (folded.size() != kFoldedArea.size() + 3 || folded.compare(0, kFoldedArea.size(), kFoldedArea) != 0) return -1;
  int number = 0;
  for (size_t i = kFoldedArea.size(); i < folded.size(); ++i) {
    if (folded[i] < '0' || folded[i] > '9') return -1;
    number = number * 10 + (folded[i] - '0');
  }
  return number;
}

}  // namespace

int CatalogueKindForSim(int simIndex) {
  if (simIndex == kSimFs2002) return kCatalogueKind22;
  if (simIndex == kSimFs2004) return kCatalogueKind27;
  return kCatalogueKind9;
}

std::optional<std::string> SceneryAreaFolder(std::string_view local) {
  if (local.empty() || local.size() > kMaxPathChars || EqualAsciiNoCase(local, kMissingLocal)) return std::nullopt;
  std::string folder(local);
  // A value naming a cabinet file inside the area: the area is its folder.
  if (ContainsNoCase(folder.c_str(), ".CAB")) {
    if (const size_t slash = folder.rfind('\\'); slash != std::string::npos) folder.resize(slash + 1);
  }
  if (folder.back() != '\\') {
    // Without its backslash the folder would run into the catalogue's file
    // name and name another file, so an area with no room for it is skipped.
    if (folder.size() + 1 > kMaxPathChars) return std::nullopt;
    folder += '\\';
  }
  return folder;
}

int ReadSceneryLibrary(SceneryCatalogue& catalogue, int kind, const WinePrefix& prefix, const char* simFolder,
                       const char* configFileName, std::vector<std::string>* read) {
  if (!simFolder || !configFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (catalogue.records) FreeCatalogue(catalogue);
  ResetCatalogue(catalogue);
  SetCatalogueKind(catalogue, kind);
  if (!AllocateCatalogueSlots(catalogue)) return 0;

  const std::string configPath = JoinWindowsPath(simFolder, configFileName);
  if (configPath.size() > kMaxPathChars) {
    // Cut, the path would name another file.
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return 1;
  }

  // Read once. Only an area the file has a section for can name a folder
  // (any other gives the missing value), so the areas are the file's own
  // sections, taken in their numeric order, not asked for a thousand times.
  if (read) read->push_back(configPath);
  const PrivateProfile profile = PrivateProfile::Load(prefix, configPath);
  std::vector<int> areas;
  for (const std::string& name : profile.SectionNames())
    if (const int area = AreaNumberOf(name); area >= 0 && area < kAreaCount) areas.push_back(area);
  std::sort(areas.begin(), areas.end());
  for (int area : areas) {
    char section[16];
    std::snprintf(section, sizeof section, "Area.%03d", area);
    bool cut = false;
    const std::string local = profile.GetString(section, "Local", kMissingLocal, &cut);
    if (cut) continue;  // the folder it names is not the folder meant
    const std::optional<std::string> folder = SceneryAreaFolder(local);
    if (!folder) continue;
    // An area whose catalogue cannot be read simply adds nothing.
    ReadAreaCatalogue(catalogue, prefix, simFolder, folder->c_str(), read);
  }
  return 1;
}

const char* ContainsNoCase(const char* text, const char* pattern) {
  if (!text || !pattern) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Compared in place, letter by letter folded to upper case, rather than on
  // upper-cased copies: the same answer without a copy that could fail.
  for (const char* start = text;; ++start) {
    size_t i = 0;
    while (pattern[i] && start[i] && FoldAscii(start[i]) == FoldAscii(pattern[i])) ++i;
    if (!pattern[i]) return start;
    if (!start[i] || !*start) return nullptr;
  }
}

int LoadSceneryLibrary(const WinePrefix& prefix, const SimInstall* table, int simIndex, SceneryCatalogue& catalogue,
                       std::vector<std::string>* read) {
  if (!table || simIndex < 0 || simIndex >= kSimCount || !table[simIndex].path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!ReadSceneryLibrary(catalogue, CatalogueKindForSim(simIndex), prefix, table[simIndex].path->c_str(),
                          "Scenery.cfg", read))
    return 0;
  if (CatalogueCount(catalogue) > 0) return 1;
  SetLastError(ERROR_FILE_NOT_FOUND);
  return 0;
}

}  // namespace wexo
