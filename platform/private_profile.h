#pragma once
// Reading INI-style files ("Scenery.cfg") the way the system's private-profile
// reader answers: section and key names match without regard to case, a
// missing file, section or key gives the caller's default, a value is at most
// 259 characters. Bytes are Windows-1252 and pass through unchanged.
//
// Text rules, line by line ("\r\n" or "\n" ends a line; a zero byte ends the
// useful text of its line):
//   - blanks (space, tab, vertical tab, form feed, carriage return) around a
//     line, a section name, a key and a value are dropped;
//   - a line whose first non-blank character is ';' is a comment; a ';' later
//     in a line is part of the value;
//   - "[name]" starts a section (the text up to the last ']'); a line that
//     starts with '[' but has no ']' is ignored;
//   - "key=value" splits at the first '='; a line without '=' is a key with an
//     empty value; lines before the first section belong to no section;
//   - a value wrapped in one pair of matching quotes (" or ') loses them;
//   - only the first section of a name is consulted, and in it the first key
//     of a name.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/host_path.h"

namespace wexo {

// The longest value handed out; longer values are cut here.
inline constexpr size_t kMaxProfileValue = 259;

// How much of a file is read. A real scenery library configuration of 1000
// areas stays well under 1 MiB; anything past 4 MiB is ignored (the line cut
// by the limit included) so a huge junk file cannot exhaust memory.
inline constexpr uint64_t kMaxProfileFileBytes = 4u << 20;

class PrivateProfile {
 public:
  // Reads a file named by a Windows path in `prefix` or a host path (opened
  // through HostPath and the opening helper: a named pipe or a folder is
  // refused at once). A file that cannot be read gives an empty profile with
  // the last error set; every lookup on it gives the default. Never throws.
  static PrivateProfile Load(const WinePrefix& prefix, const std::string& path);
  // The same for a host path (the program's own settings file).
  static PrivateProfile LoadHostFile(const std::string& hostPath) { return Load(WinePrefix(), hostPath); }

  // Parses text already in memory (at most kMaxProfileFileBytes of it).
  static PrivateProfile Parse(std::string_view text);

  // The value of `key` in `section`, or `defaultValue` without its trailing
  // blanks; either cut to kMaxProfileValue characters. *cut (if given) tells
  // whether it was cut.
  std::string GetString(std::string_view section, std::string_view key, std::string_view defaultValue,
                        bool* cut = nullptr) const;

  // The names of the sections the text has, folded as lookups fold them,
  // each once, in no particular order.
  std::vector<std::string> SectionNames() const;

  // True when the file was found and read (always true after Parse).
  bool loaded() const { return m_loaded; }

 private:
  struct Section {
    // Folded key -> value as written (trimmed, unquoted, not yet cut).
    std::unordered_map<std::string, std::string> keys;
  };
  bool m_loaded = false;
  std::vector<Section> m_sections;
  // Folded section name -> index of its first section.
  std::unordered_map<std::string, size_t> m_index;
};

// One lookup in one file: PrivateProfile::Load(prefix, fileName).GetString(...).
// A caller that asks many questions of one file loads it once instead.
std::string GetPrivateProfileString(const WinePrefix& prefix, std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& fileName);

}  // namespace wexo
