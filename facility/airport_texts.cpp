/*
 * Builds the fixed texts the front ends show about an airport. GUID, offset and refusal texts are
 * formatted with snprintf into stack buffers. Membership of an entry is checked against the open
 * index's airport table, and the scenery file path is built along with its refusal text.
 */
#include "facility/airport_texts.h"

#include <cstdio>

#include "platform/windows_path.h"
#include "sim/scenery_catalogue.h"

namespace wexo {

std::string FileGuidText(const uint32_t guid[4]) {
  char text[64];
  std::snprintf(text, sizeof text, "{%08X, %08X, %08X, %08X}", guid[0], guid[1], guid[2], guid[3]);
  return text;
}

std::string AirportOffsetText(uint32_t offset) {
  char text[64];
  // The same 32 bits are shown twice, so 0x80000000 reads "80000000, -2147483648 decimal".
  std::snprintf(text, sizeof text, "%08X, %d decimal", offset, static_cast<int32_t>(offset));
  return text;
}

std::string SceneryFileNameOf(const std::string& path) {
  const size_t slash = path.rfind('\\');
  // A path ending in a backslash gives an empty name, and npos is tested before slash + 1 is used.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string GuidLookupFailureText(const uint32_t guid[4]) {
  char text[96];
  std::snprintf(text, sizeof text, "Cannot get file name for GUID<%08X, %08X, %08X, %08X>.", guid[0], guid[1], guid[2],
                guid[3]);
  return text;
}

std::string PropertiesCaption(std::string_view airportName) {
  std::string caption = "Properties for ";
  caption += airportName;
  // resize keeps the first 259 bytes of the caption, the prefix included.
  if (caption.size() > kMaxCaptionChars) caption.resize(kMaxCaptionChars);
  return caption;
}

bool IsAirportOfIndex(const FacilityIndex& index, uint32_t entry) {
  if (!index.isOpen()) return false;
  const int32_t count = AirportCount(index.strIndex.get());
  // A count of zero or less yields no table, so the loop never runs and the answer is false.
  const uint8_t* table = count > 0 ? AirportTable(index.strIndex.get()) : nullptr;
  for (int32_t i = 0; table && i < count; ++i)
    if (TableElement(table, i) == entry) return true;
  return false;
}

std::string ShownAirportName(const FacilityIndex& index, uint32_t airport) {
  return std::string(ShownName(EntryName(index.indexFile.get(), airport)));
}

std::optional<std::string> AirportFilePath(const std::string& simFolder, const char* catalogued, std::string* refusal) {
  const std::string fileName = catalogued ? catalogued : kUnknownSceneryFileName;
  std::optional<std::string> path = SceneryFilePath(simFolder, fileName);
  // The path was not returned, so the refusal text joins the folder and file name itself.
  if (!path && refusal) *refusal = "Cannot open file(" + JoinSceneryPath(simFolder, fileName) + ").";
  return path;
}

}  // namespace wexo
