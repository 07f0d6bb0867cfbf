#include "platform/private_profile.h"

#include <new>

#include "platform/case_fold.h"
#include "platform/host_path.h"
#include "platform/last_error.h"
#include "platform/read_file.h"

namespace wexo {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Names compare with 'A' to 'Z' folded onto 'a' to 'z' only, whatever the
// user's language, like every other name comparison of the program.
std::string Fold(std::string_view s) { return FoldAsciiText(s); }

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

std::string Cut(std::string_view v, bool* cut) {
  const bool tooLong = v.size() > kMaxProfileValue;
  if (cut) *cut = tooLong;
  return std::string(tooLong ? v.substr(0, kMaxProfileValue) : v);
}

}  // namespace

PrivateProfile PrivateProfile::Load(const WinePrefix& prefix, const std::string& path) {
  bool folderMissing = false;
  const std::string host = HostPath(prefix, path, &folderMissing);
  // One byte beyond the cap tells a file that was cut from one that fits.
  try {
    std::string text;
    if (!ReadHostFile(host, size_t(kMaxProfileFileBytes) + 1, &text, folderMissing)) return PrivateProfile();
    return Parse(text);
  } catch (const std::bad_alloc&) {
    // A reader never throws: no memory for the text reads as no file.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return PrivateProfile();
  }
}

PrivateProfile PrivateProfile::Parse(std::string_view text) {
  PrivateProfile profile;
  profile.m_loaded = true;
  if (text.size() > kMaxProfileFileBytes) {
    // The line the limit falls into is incomplete: leave it out too.
    text = text.substr(0, kMaxProfileFileBytes + 1);
    const size_t lastEnd = text.rfind('\n');
    text = lastEnd == std::string_view::npos ? std::string_view() : text.substr(0, lastEnd);
  }

  Section* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;

    // The system's reader works on zero-terminated text.
    if (const size_t zero = line.find('\0'); zero != std::string_view::npos) line = line.substr(0, zero);
    line = Trim(line);
    if (line.empty() || line.front() == ';') continue;

    if (line.front() == '[') {
      const size_t close = line.rfind(']');
      if (close == std::string_view::npos) continue;
      std::string name = Fold(Trim(line.substr(1, close - 1)));
      if (auto it = profile.m_index.find(name); it != profile.m_index.end()) {
        // A later section of the same name is never consulted.
        current = nullptr;
        continue;
      }
      profile.m_sections.emplace_back();
      profile.m_index.emplace(std::move(name), profile.m_sections.size() - 1);
      current = &profile.m_sections.back();
      continue;
    }
    if (!current) continue;

    const size_t eq = line.find('=');
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view() : Unquote(Trim(line.substr(eq + 1)));
    // Values are cut on the way out, so one line of junk cannot make the
    // profile grow beyond its text.
    current->keys.emplace(Fold(key), std::string(value));
  }
  return profile;
}

std::string PrivateProfile::GetString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                      bool* cut) const {
  if (auto s = m_index.find(Fold(section)); s != m_index.end()) {
    const Section& sec = m_sections[s->second];
    if (auto k = sec.keys.find(Fold(key)); k != sec.keys.end()) return Cut(k->second, cut);
  }
  // The system's reader drops trailing blanks of the default.
  while (!defaultValue.empty() && IsBlank(defaultValue.back())) defaultValue.remove_suffix(1);
  return Cut(defaultValue, cut);
}

std::vector<std::string> PrivateProfile::SectionNames() const {
  std::vector<std::string> names;
  names.reserve(m_index.size());
  for (const auto& [name, at] : m_index) names.push_back(name);
  return names;
}

std::string GetPrivateProfileString(const WinePrefix& prefix, std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& fileName) {
  return PrivateProfile::Load(prefix, fileName).GetString(section, key, defaultValue);
}

}  // namespace wexo
