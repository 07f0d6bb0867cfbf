#include "core/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace wexo::testing {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "wexo-test-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

ScopedWinePrefix::ScopedWinePrefix(const std::string& prefix) {
  const char* old = std::getenv("WINEPREFIX");
  had_ = old != nullptr;
  if (had_) old_ = old;
  ::setenv("WINEPREFIX", prefix.c_str(), 1);
}

ScopedWinePrefix::~ScopedWinePrefix() {
  if (had_)
    ::setenv("WINEPREFIX", old_.c_str(), 1);
  else
    ::unsetenv("WINEPREFIX");
}

}  // namespace wexo::testing
