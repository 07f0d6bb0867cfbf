#pragma once
// The texts both front ends show about an airport, worked out in one place:
// the window's Airport Properties dialog and its messages, and the query
// tool's `properties` and `report` commands print the same words.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "index/facility_index.h"

namespace wexo {

// The file name shown for a scenery file the catalogue does not know: the
// Properties dialog shows it as "ERROR.bgl" under the simulator folder.
inline constexpr char kUnknownSceneryFileName[] = "ERROR";

// "{%08X, %08X, %08X, %08X}": a scenery file's GUID as Properties shows it.
std::string FileGuidText(const uint32_t guid[4]);
// "%08X, %d decimal": eight capital hexadecimal digits, then the same 32
// bits as a signed decimal number.
std::string AirportOffsetText(uint32_t offset);
// The part of a path after its last backslash (the whole path without one).
std::string SceneryFileNameOf(const std::string& path);
// "Cannot get file name for GUID<%08X, %08X, %08X, %08X>.": the refusal of
// Facility Information for a GUID the catalogue does not know.
std::string GuidLookupFailureText(const uint32_t guid[4]);

// The most characters a caption holds.
inline constexpr size_t kMaxCaptionChars = 259;
// "Properties for <name>", cut to kMaxCaptionChars.
std::string PropertiesCaption(std::string_view airportName);

// True when `entry` is an element of the airport table of the open index:
// only those entries were checked when the index was opened, and any other
// offset could lie anywhere.
bool IsAirportOfIndex(const FacilityIndex& index, uint32_t entry);

// The airport's name as its row shows it: the first kMaxNameBytes bytes.
std::string ShownAirportName(const FacilityIndex& index, uint32_t airport);

// Where the airport's record lives, for Properties and the report:
// "<simulator folder>\<file name>.bgl", the file name kUnknownSceneryFileName
// when `catalogued` is null. A path longer than a Windows path holds is
// refused rather than cut (a cut path could name another file): an empty
// optional, ERROR_FILENAME_EXCED_RANGE and *refusal set to the text both
// front ends show, "Cannot open file(<whole path>).".
std::optional<std::string> AirportFilePath(const std::string& simFolder, const char* catalogued, std::string* refusal);

}  // namespace wexo
