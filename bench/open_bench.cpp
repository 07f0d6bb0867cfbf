// The open of the airport directory, phase by phase, at the sample's size
// (43,703 airports, Flight Simulator 2002) and at 1,000,000 airports (the
// sample grown with suffixed copies; see bench_data_set.h):
//   open/read       both files read into memory (OpenMappedFile), nothing checked
//   open/validate   ValidatePair over the files already read
//   open/order      the name and identifier orders worked out from a
//                   validated pair (BuildAirportOrder), what a cache of the
//                   orders would save at most
//   open/whole      OpenIndexPair: read, validate, order
//   open/kept_order the order taken from the file an earlier open kept
//                   (KeptOrderAt), checked against the pair, in place of
//                   open/order
//   open/whole_kept OpenIndexPair with that file: what every open after
//                   the first of the same files costs
//
// Run: open_bench [--airports=43703,1000000] [benchmark flags]
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_data_set.h"
#include "index/airport_order.h"
#include "index/facility_index.h"
#include "index/pair_validation.h"
#include "index/search_cache.h"

namespace {

using namespace wexo;

struct DataSet {
  std::string folder;  // host folder of INDEX_FILE and STR_INDEX
  MappedFilePtr indexFile, strIndex;
  std::vector<uint64_t> airportsByOffset;
  std::string orderPath;  // the order kept for the pair, in a folder of the benchmark's own

  ~DataSet() {
    if (!orderPath.empty()) std::filesystem::remove_all(std::filesystem::path(orderPath).parent_path());
  }
  explicit DataSet(size_t n) {
    folder = wexo::bench::Fs2002HostFolder(wexo::bench::PrefixWithAirports(n));
    indexFile.reset(OpenMappedFile(WinePrefix(), (folder + "/INDEX_FILE").c_str()));
    strIndex.reset(OpenMappedFile(WinePrefix(), (folder + "/STR_INDEX").c_str()));
    if (!indexFile || !strIndex) throw std::runtime_error("cannot read the pair in " + folder);
    IndexProblem problem;
    if (!ValidatePair(indexFile.get(), strIndex.get(), &problem, &airportsByOffset))
      throw std::runtime_error("the pair in " + folder + " is refused: " + problem.what);
    char scratch[] = "/tmp/wexo-open-bench-XXXXXX";
    if (!::mkdtemp(scratch)) throw std::runtime_error("no scratch folder");
    orderPath = std::string(scratch) + "/search-order.cache";
    FacilityIndex index;
    if (!OpenIndexPair(WinePrefix(), folder, index)) throw std::runtime_error("cannot open the pair in " + folder);
    // A pair written within 2 seconds gets no order kept yet.
    for (int tries = 0; !WriteOrderCache(orderPath, WinePrefix(), folder, index); ++tries) {
      if (tries == 3) throw std::runtime_error("cannot keep the order of the pair in " + folder);
      ::sleep(2);
      if (!OpenIndexPair(WinePrefix(), folder, index)) throw std::runtime_error("cannot open the pair in " + folder);
    }
  }
};

void BM_Read(benchmark::State& state, const DataSet* s) {
  for (auto _ : state) {
    MappedFilePtr a(OpenMappedFile(WinePrefix(), (s->folder + "/INDEX_FILE").c_str()));
    MappedFilePtr b(OpenMappedFile(WinePrefix(), (s->folder + "/STR_INDEX").c_str()));
    if (!a || !b) state.SkipWithError("cannot read the pair");
    benchmark::DoNotOptimize(a.get());
  }
}

void BM_Validate(benchmark::State& state, const DataSet* s) {
  std::vector<uint64_t> airportsByOffset;
  for (auto _ : state)
    benchmark::DoNotOptimize(ValidatePair(s->indexFile.get(), s->strIndex.get(), nullptr, &airportsByOffset));
}

void BM_Order(benchmark::State& state, const DataSet* s) {
  for (auto _ : state) {
    AirportOrder order = BuildAirportOrder(s->indexFile.get(), s->airportsByOffset);
    benchmark::DoNotOptimize(order.size());
  }
}

void BM_Whole(benchmark::State& state, const DataSet* s) {
  for (auto _ : state) {
    FacilityIndex index;
    if (const Result<void> opened = OpenIndexPair(WinePrefix(), s->folder, index); !opened)
      state.SkipWithError(IndexOpenMessage(opened.failure(), MessageForm::kTerminal).c_str());
    benchmark::DoNotOptimize(index.order().size());
  }
}

void BM_KeptOrder(benchmark::State& state, const DataSet* s) {
  const KeptOrder kept = KeptOrderAt(s->orderPath, WinePrefix(), s->folder);
  for (auto _ : state) {
    AirportOrder order;
    if (!kept(s->indexFile.get(), s->strIndex.get(), s->airportsByOffset, &order))
      state.SkipWithError("the kept order was not taken");
    benchmark::DoNotOptimize(order.size());
  }
}

void BM_WholeKept(benchmark::State& state, const DataSet* s) {
  const KeptOrder kept = KeptOrderAt(s->orderPath, WinePrefix(), s->folder);
  for (auto _ : state) {
    FacilityIndex index;
    if (const Result<void> opened = OpenIndexPair(WinePrefix(), s->folder, index, kept); !opened)
      state.SkipWithError(IndexOpenMessage(opened.failure(), MessageForm::kTerminal).c_str());
    if (!index.orderWasKept()) state.SkipWithError("the kept order was not taken");
    benchmark::DoNotOptimize(index.order().size());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<size_t> sizes = wexo::bench::TakeAirportCounts(&argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::map<size_t, std::unique_ptr<DataSet>> sets;
  for (size_t n : sizes) {
    std::fprintf(stderr, "Preparing %zu airports...\n", n);
    const DataSet* s = (sets[n] = std::make_unique<DataSet>(n)).get();
    const std::string size = "/" + std::to_string(n);
    benchmark::RegisterBenchmark(("open/read" + size).c_str(), BM_Read, s)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("open/validate" + size).c_str(), BM_Validate, s)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("open/order" + size).c_str(), BM_Order, s)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("open/whole" + size).c_str(), BM_Whole, s)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("open/kept_order" + size).c_str(), BM_KeptOrder, s)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("open/whole_kept" + size).c_str(), BM_WholeKept, s)->Unit(benchmark::kMicrosecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
