#pragma once
// The program keeps every path in its Windows form ("C:\...\Scenery\World\")
// and turns it into a host path only where a file is opened.
#include <string>
#include <string_view>

namespace wexo {

// The Wine prefix the simulators live in: $WINEPREFIX, else ~/.wine.
std::string WinePrefix();

// Host path for a path as the program holds it. "X:\a\b" goes through
// <prefix>/dosdevices/x:; a path without a drive letter is a host path. Either
// separator splits components. The components of a drive path are
// Windows-1252 and are looked for by their UTF-8 spelling, as Wine keeps names
// on disk; one that does not exist with its exact spelling is matched without
// regard to the case of any Windows-1252 letter (FoldLetter), as Wine does. A
// component holding a character no Windows name may hold ('?', which the code
// page conversion leaves for a character it cannot hold, '*', ...) is never
// looked up: the result is then empty, which no file opens under (the opening
// helper refuses it with ERROR_INVALID_NAME), rather than another file.
// When a component cannot be found at all the rest is appended unchanged, so
// opening the result fails; *folderMissing (if given) then tells whether a
// folder on the way was missing rather than the last component.
std::string HostPath(std::string_view path, bool* folderMissing = nullptr);

// False when a path component holds a character Windows refuses in a name:
// control characters, '?', '*', '<', '>', '|', '"' or ':'.
bool IsWindowsName(std::string_view component);

}  // namespace wexo
