// bench_data: writes what bench/compare_cli.sh times, from the sample
// simulator: a Wine prefix holding Flight Simulator 2002 with an airport
// directory of N airports (the sample's own, then suffixed copies), and the
// equivalent SQLite database file; --idents shares or leaves out some of
// the identifiers (see bench_data_set.h).
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "bench/bench_data_set.h"

int main(int argc, char** argv) {
  size_t airports = 0;
  std::string prefix, database;
  wexo::bench::Identifiers idents = wexo::bench::Identifiers::kUnique;
  bool scenery = false;
  for (int i = 1; i < argc && !std::strcmp(argv[i], "--scenery"); ++i) scenery = true;
  for (int i = 1 + (scenery ? 1 : 0); i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--airports"))
      airports = std::stoull(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--prefix"))
      prefix = argv[i + 1];
    else if (!std::strcmp(argv[i], "--sqlite"))
      database = argv[i + 1];
    else if (!std::strcmp(argv[i], "--idents") && !wexo::bench::ParseIdentifiers(argv[i + 1], &idents))
      argc = 0;
  }
  if (!airports || prefix.empty() || database.empty() || (argc - (scenery ? 1 : 0)) % 2 == 0) {
    std::fprintf(stderr,
                 "Usage: bench_data [--scenery] --airports N --prefix DIR --sqlite FILE [--idents "
                 "unique|shared|missing]\n");
    return 2;
  }
  try {
    wexo::bench::WriteGrownPrefix(airports, prefix, idents);
    if (scenery) wexo::bench::CopySceneryLibrary(prefix);
    wexo::bench::WriteSqliteDatabase(prefix, database, scenery);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_data: %s\n", e.what());
    return 1;
  }
  return 0;
}
