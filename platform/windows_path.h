#pragma once
// Paths as the program holds them: Windows paths of at most 259 characters.
#include <cstddef>
#include <string>
#include <string_view>

namespace wexo {

// A path buffer of the platform: 259 characters and the terminating zero. A
// longer path is refused wherever it would have to be cut, since a cut path
// could name another file.
inline constexpr size_t kMaxPath = 260;
inline constexpr size_t kMaxPathChars = kMaxPath - 1;

// "<folder>\<name>": one backslash between the two, none added after a folder
// that already ends in one (an empty folder counts as not ending in one).
std::string JoinWindowsPath(std::string_view folder, std::string_view name);

}  // namespace wexo
