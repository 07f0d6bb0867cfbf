#pragma once
// The user's own folders, where the program keeps what it writes: its
// settings, the query tool's search cache and the sample simulator.
#include <string>

namespace wexo {

enum class UserFolderKind { Config, Cache, Data };

// The folder by the XDG base-directory rule: $XDG_CONFIG_HOME,
// $XDG_CACHE_HOME or $XDG_DATA_HOME when it holds an absolute path, else
// ~/.config, ~/.cache or ~/.local/share under $HOME when that is absolute. A
// relative value is ignored, as the rule asks: it would name a different
// folder from every working directory. Empty when there is no folder to
// use; the caller then keeps nothing.
std::string UserFolder(UserFolderKind kind);

}  // namespace wexo
