// An arbitrary system.reg, read as the program reads it: put in a memory
// file and loaded by its path through the opening helper with the
// registry's size cap. The
// reader must take what it can and skip the rest without reading past the
// text or throwing, and its answers must agree with each other: a value is
// only ever read from a key that exists.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "memory_file.h"
#include "platform/wine_registry.h"

using namespace wexo;

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The first name between `open` and `close` in the text, escapes of the
// backslash undone, so queries also reach keys and values the input made.
std::string FirstName(std::string_view text, char open, char close) {
  const size_t start = text.find(open);
  if (start == std::string_view::npos) return {};
  const size_t end = text.find(close, start + 1);
  if (end == std::string_view::npos) return {};
  std::string name;
  const std::string_view raw = text.substr(start + 1, end - start - 1);
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '\\') ++i;
    name.push_back(raw[i]);
  }
  return name;
}

void Ask(const WineRegistry& reg, const std::string& key, const std::string& value) {
  const bool hasKey = reg.HasKey(key);
  const auto data = reg.QueryValue(key, value);
  Check(!data || hasKey);
  if (data) {
    volatile size_t n = data->size();
    (void)n;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so any read past the text is caught.
  const std::vector<char> bytes(data, data + size);
  const std::string_view text(bytes.data(), bytes.size());
  static fuzz::MemoryFile file("system.reg");
  file.Rewrite(data, size);
  FileFailure failure;
  const WineRegistry reg = WineRegistry::LoadFile(file.path(), &failure);
  Check(failure.code == 0);

  const std::vector<std::string> keys = {
      "Software\\Microsoft\\Microsoft Games\\Flight Simulator\\9.0",
      "SOFTWARE\\Microsoft\\Microsoft Games\\Combat Flight Simulator\\2.0",
      "Software\\Wow6432Node\\Microsoft\\Microsoft Games\\Flight Simulator\\8.0",
      "Software",
      "",
      "\\\\",
      FirstName(text, '[', ']'),
  };
  const std::vector<std::string> values = {"EXE PATH", "PATH", "", FirstName(text, '"', '"')};
  for (const auto& key : keys)
    for (const auto& value : values) Ask(reg, key, value);

  // The file reads as its text does.
  Check(WineRegistry::Parse(text).KeyCount() == reg.KeyCount());
  return 0;
}
