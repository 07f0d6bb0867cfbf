#include "core/test_support.h"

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

}  // namespace wexo::testing
