#pragma once
// Helpers the core tests share: a scratch folder per test and the Wine prefix
// pointed at it.
#include <string>

namespace wexo::testing {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// Sets $WINEPREFIX for the life of the object and restores it after.
class ScopedWinePrefix {
 public:
  explicit ScopedWinePrefix(const std::string& prefix);
  ~ScopedWinePrefix();

 private:
  std::string m_old;
  bool m_had;
};

}  // namespace wexo::testing
