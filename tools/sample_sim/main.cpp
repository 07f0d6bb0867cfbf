// wexo_sample_sim: writes the sample simulator prefix from the airport dataset.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "sample_sim/sample_sim.h"

namespace {

// WEXO_SAMPLE_DATA_DIR is a string macro supplied by the build. It fills the %s here and is also
// the default for --data in main.
void Usage(FILE* to) {
  std::fprintf(to,
               "Usage: wexo_sample_sim --out DIR [--data DIR]\n"
               "Writes a Wine prefix holding Combat Flight Simulator 2 (the Pacific), Flight\n"
               "Simulator 2002 and Flight Simulator 2004 (the whole world) built from the\n"
               "real-world airport dataset.\n"
               "  --out DIR   the prefix folder to write (created when missing)\n"
               "  --data DIR  the dataset folder (default: %s)\n"
               "Try it with: WINEPREFIX=DIR wexo_airports\n",
               WEXO_SAMPLE_DATA_DIR);
}

}  // namespace

// Exits with 0 after writing or after --help, 2 for a usage error, and 1 when loading or writing
// throws.
int main(int argc, char** argv) {
  std::string out;
  std::string data = WEXO_SAMPLE_DATA_DIR;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
      Usage(stdout);
      return 0;
    }
    // An option without a following value falls through to the unexpected-argument error, and a
    // repeated option keeps its last value.
    if ((!std::strcmp(a, "--out") || !std::strcmp(a, "--data")) && i + 1 < argc) {
      (a[2] == 'o' ? out : data) = argv[++i];
      continue;
    }
    std::fprintf(stderr, "wexo_sample_sim: unexpected argument '%s'\n", a);
    Usage(stderr);
    return 2;
  }
  if (out.empty()) {
    Usage(stderr);
    return 2;
  }
  try {
    const wexo::sample::Dataset dataset = wexo::sample::LoadDataset(data);
    for (const auto& s : wexo::sample::WriteSampleSim(dataset, out)) {
      std::printf("row %d: %zu airports in %zu scenery files, %zu areas", s.row, s.airports, s.sceneryFiles, s.areas);
      // The count of dropped landing aids is printed only when it is nonzero.
      if (s.droppedIls) std::printf(", %zu landing aids without their runway left out", s.droppedIls);
      std::printf("\n");
    }
    std::printf("Wine prefix written to %s\n", out.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wexo_sample_sim: %s\n", e.what());
    return 1;
  }
  return 0;
}
