// Discovery of the Wine prefixes on a home folder holding 1,000 folders that
// are no prefix, besides one prefix in a game manager's folder: the goal is
// under 50 ms, since the window and the query tool run it at every start
// without a remembered prefix.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "format_writer/wine_prefix_writer.h"
#include "sim/prefix_discovery.h"

namespace {

struct Home {
  std::string path;
  Home() {
    char name[] = "/tmp/wexo-discovery-bench-XXXXXX";
    if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
    path = name;
    for (int i = 0; i < 1000; ++i) std::filesystem::create_directories(path + "/folder" + std::to_string(i) + "/sub");
    wexo::formats::WriteWinePrefix(path + "/Games/FS2002",
                                   {{"Software\\Microsoft\\Microsoft Games\\Flight Simulator\\8.0",
                                     {wexo::formats::StringValue("EXE PATH", "C:\\FS2002\\")}}});
  }
  ~Home() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

void BM_DiscoverWinePrefixes(benchmark::State& state) {
  static const Home home;
  wexo::DiscoveryPlaces places;
  places.home = home.path;
  places.dataHome = home.path + "/.local/share";
  places.configHome = home.path + "/.config";
  size_t found = 0;
  for (auto _ : state) found = wexo::DiscoverWinePrefixes(places).prefixes.size();
  if (found != 1) state.SkipWithError("the one prefix was not found");
}
BENCHMARK(BM_DiscoverWinePrefixes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
