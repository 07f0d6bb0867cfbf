#pragma once
// Hand-edited settings files and the row "DefaultSim" reads as from each:
// one table for the core reader and for the window, which must agree.
#include <optional>
#include <string>
#include <vector>

namespace wexo::testing {

struct SettingsCase {
  const char* name;
  std::optional<std::string> text;  // none: no settings file at all
  int row;                          // what DefaultSim reads as
};

inline const std::vector<SettingsCase>& HandEditedSettings() {
  static const std::vector<SettingsCase> cases = {
      {"plain", "[General]\nDefaultSim=4\n", 4},
      {"section_in_lower_case", "[general]\nDefaultSim=4\n", 4},
      {"key_in_lower_case", "[General]\ndefaultsim=4\n", 4},
      {"crlf_and_blanks", "  [ General ]  \r\n  DefaultSim  =  6  \r\n", 6},
      {"duplicate_key_first_wins", "[General]\nDefaultSim=4\nDefaultSim=6\n", 4},
      {"duplicate_section_first_wins", "[General]\nDefaultSim=4\n[General]\nDefaultSim=6\n", 4},
      {"lower_case_section_first", "[general]\nDefaultSim=6\n[General]\nDefaultSim=4\n", 6},
      {"comment_after_the_value", "[General]\nDefaultSim=4 ; six\n", 5},
      {"plus_sign", "[General]\nDefaultSim=+6\n", 5},
      {"quoted", "[General]\nDefaultSim=\"4\"\n", 4},
      {"words", "[General]\nDefaultSim=six\n", 5},
      {"empty_value", "[General]\nDefaultSim=\n", 5},
      {"negative", "[General]\nDefaultSim=-1\n", -1},
      {"too_large_for_a_number", "[General]\nDefaultSim=99999999999\n", 5},
      {"hexadecimal", "[General]\nDefaultSim=0x4\n", 5},
      {"outside_any_section", "DefaultSim=4\n", 5},
      {"other_section", "[Window]\nDefaultSim=4\n", 5},
      {"commented_out", "[General]\n;DefaultSim=4\n", 5},
      {"no_file", std::nullopt, 5},
  };
  return cases;
}

}  // namespace wexo::testing
