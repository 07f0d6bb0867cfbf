// wexo_airports: the search window over the simulators in the Wine prefix.
#include "app/CAirportsApp.h"

int main(int argc, char** argv) {
  CAirportsApp app(argc, argv);
  app.InitInstance();
  return app.exitCode();
}
