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
// separator splits components, and each component that does not exist with
// its exact spelling is matched without regard to ASCII case, as Wine does.
// When a component cannot be found at all the rest is appended unchanged, so
// opening the result fails; *folderMissing (if given) then tells whether a
// folder on the way was missing rather than the last component.
std::string HostPath(std::string_view path, bool* folderMissing = nullptr);

}  // namespace wexo
