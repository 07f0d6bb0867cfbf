// wexo_airports: the search window over the simulators in a Wine prefix.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "app/CAirportsApp.h"
#include "wexo_version.h"

namespace {

// The folder --prefix names, absolute and without a trailing separator, so
// that it is remembered as the same prefix whichever way it was written.
std::string PrefixFolder(const char* given) {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::absolute(given, error);
  if (error) folder = given;
  std::string text = folder.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> prefix;
  // Answered before the application object exists, so they need no display.
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--version")) {
      std::printf("Wexo Airports %s\n", WEXO_VERSION);
      return 0;
    }
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::printf(
          "Usage: wexo_airports [--prefix DIR] [--version] [--help]\n"
          "Opens the airport search window on Combat Flight Simulator 2, Flight Simulator\n"
          "2002 or 2004 installed in a Wine prefix: the one --prefix names, else\n"
          "$WINEPREFIX, else the one used last, else the first found (~/.wine and the\n"
          "prefixes of Lutris, Bottles, PlayOnLinux, CrossOver and Steam) that holds one.\n"
          "Without one, it offers the sample simulator. See wexo_airports(1).\n"
          "\n"
          "  --prefix DIR  the Wine prefix to open (a folder holding system.reg)\n");
      return 0;
    }
    const bool joined = !std::strncmp(argv[i], "--prefix=", 9);
    if (joined || !std::strcmp(argv[i], "--prefix")) {
      const char* value = joined ? argv[i] + 9 : i + 1 < argc ? argv[++i] : nullptr;
      if (!value || !*value) {
        std::fprintf(stderr, "wexo_airports: --prefix needs a folder\n");
        return 2;
      }
      prefix = PrefixFolder(value);
    }
  }
  CAirportsApp app(argc, argv);
  if (prefix) app.SetNamedPrefix(*prefix);
  app.InitInstance();
  return app.exitCode();
}
