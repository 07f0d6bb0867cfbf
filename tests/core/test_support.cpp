#include "core/test_support.h"

#include <sys/stat.h>
#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace wexo::testing {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "wexo-test-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  m_path = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

ScopedWinePrefix::ScopedWinePrefix(const std::string& prefix) {
  const char* old = std::getenv("WINEPREFIX");
  m_had = old != nullptr;
  if (m_had) m_old = old;
  ::setenv("WINEPREFIX", prefix.c_str(), 1);
}

ScopedWinePrefix::~ScopedWinePrefix() {
  if (m_had)
    ::setenv("WINEPREFIX", m_old.c_str(), 1);
  else
    ::unsetenv("WINEPREFIX");
}

SceneryCatalogue& TestCatalogue() {
  static SceneryCatalogue catalogue;
  return catalogue;
}

void EmptyTestCatalogue() {
  FreeCatalogue(TestCatalogue());
  ResetCatalogue(TestCatalogue());
}

formats::CatalogueEntry NumberedEntry(uint32_t n, std::string name) {
  return formats::CatalogueEntry{{0x10000000u + n, 0x20000000u + n, 0x30000000u + n, 0x40000000u + n}, std::move(name)};
}

std::string FoundName(const formats::CatalogueEntry& e) {
  const char* name = FindSceneryFileName(TestCatalogue(), e.guid);
  return name ? name : "(none)";
}

void WaitUntilSettled(const std::vector<std::string>& hostPaths) {
  struct timespec latest = {0, 0};
  for (const std::string& path : hostPaths) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) continue;
    for (const struct timespec& t : {st.st_mtim, st.st_ctim})
      if (t.tv_sec > latest.tv_sec || (t.tv_sec == latest.tv_sec && t.tv_nsec > latest.tv_nsec)) latest = t;
  }
  // A little past 2 seconds, for filesystems whose clock ticks coarsely.
  struct timespec until = {latest.tv_sec + 2, latest.tv_nsec + 100000000};
  if (until.tv_nsec >= 1000000000) {
    ++until.tv_sec;
    until.tv_nsec -= 1000000000;
  }
  while (::clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &until, nullptr) != 0) {
  }
}

void WaitUntilPairSettled(const std::string& hostFolder) {
  WaitUntilSettled({hostFolder + "/INDEX_FILE", hostFolder + "/STR_INDEX"});
}

}  // namespace wexo::testing
