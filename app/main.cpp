// wexo_airports: the search window over the simulators in the Wine prefix.
#include <cstdio>
#include <cstring>

#include "app/CAirportsApp.h"
#include "wexo_version.h"

int main(int argc, char** argv) {
  // Answered before the application object exists, so they need no display.
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--version")) {
      std::printf("Wexo Airports %s\n", WEXO_VERSION);
      return 0;
    }
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::printf(
          "Usage: wexo_airports [--version] [--help]\n"
          "Opens the airport search window on Combat Flight Simulator 2, Flight Simulator\n"
          "2002 or 2004 installed in the Wine prefix $WINEPREFIX (default ~/.wine).\n"
          "Without one there, it offers the sample simulator. See wexo_airports(1).\n");
      return 0;
    }
  }
  CAirportsApp app(argc, argv);
  app.InitInstance();
  return app.exitCode();
}
