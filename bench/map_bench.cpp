// The map pane with every airport a point, at the sample's 43,703 positions
// and at 1,000,000 (the sample's positions again and again, as the grown
// directory of bench_data_set.h lists its airports):
//   repaint/world/<N>    the whole map drawn into a 1280 x 720 picture with
//                        the whole world in view: sea, land and borders at
//                        1:110m, every point, the current row named, the
//                        Near centre and its ring (held under 16 ms at 1M)
//   repaint/seattle/<N>  the same, zoomed to the Seattle question's ring,
//                        land and borders at 1:50m
//   points/<N>           the points-per-pixel pass alone
//   rows_to_points/<N>   what a new list costs the map: each row's point
//                        looked up by its entry among the projected places
//                        of the facts (made once per facts table:
//                        project_facts/<N>)
//
// Run: map_bench [--airports=43703,1000000] [benchmark flags]
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <memory>
#include <vector>

#include "app/XAirportMap.h"
#include "app/map_pane.h"
#include "bench/bench_data_set.h"
#include "facility/airport_facts.h"
#include "facility/world_map.h"
#include "sample_sim/airport_dataset.h"

namespace {

const QSize kPane(1280, 720);
const wexo::GeoPoint kSeattle{47.447943, -122.310276};

// The dataset's positions, repeated to `count`.
std::vector<wexo::GeoPoint> Positions(size_t count) {
  static const std::vector<wexo::GeoPoint> sample = [] {
    std::vector<wexo::GeoPoint> out;
    for (const auto& a : wexo::sample::LoadDataset(WEXO_SAMPLE_DATA_DIR).airports)
      out.push_back({a.latitude, a.longitude});
    return out;
  }();
  std::vector<wexo::GeoPoint> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) out.push_back(sample[i % sample.size()]);
  return out;
}

std::vector<float> Points(size_t count) {
  std::vector<float> xy;
  xy.reserve(2 * count);
  for (const wexo::GeoPoint& p : Positions(count)) {
    const wexo::MapXY m = wexo::ProjectMercator(p);
    xy.push_back(float(m.x));
    xy.push_back(float(m.y));
  }
  return xy;
}

std::unique_ptr<XAirportMap> MapWith(size_t count) {
  auto map = std::make_unique<XAirportMap>();
  map->resize(kPane);
  map->SetWorldMap(XAirportMap::InstalledWorldMap());
  map->SetCentre(kSeattle, 60);
  map->SetPoints(Points(count), false);
  map->SetCurrentRow(0, QStringLiteral("Seattle\u2013Tacoma International Airport (KSEA)"));
  return map;
}

void Repaint(benchmark::State& state, bool seattle) {
  const size_t count = size_t(state.range(0));
  std::unique_ptr<XAirportMap> map = MapWith(count);
  if (seattle) {
    // The ring's box, as the pane fits it.
    const wexo::MapXY a = wexo::ProjectMercator({kSeattle.latDeg + 1.1, kSeattle.lonDeg - 1.6});
    const wexo::MapXY b = wexo::ProjectMercator({kSeattle.latDeg - 1.1, kSeattle.lonDeg + 1.6});
    map->FitBox(a.x, a.y, b.x, b.y);
  } else {
    map->ShowWholeWorld();
  }
  QImage picture(kPane, QImage::Format_ARGB32_Premultiplied);
  {
    // The outlines are made into paths at the first paint.
    QPainter painter(&picture);
    map->Render(painter, kPane);
  }
  for (auto _ : state) {
    QPainter painter(&picture);
    map->Render(painter, kPane);
    painter.end();
    benchmark::DoNotOptimize(picture.constBits());
  }
  state.counters["points"] = double(count);
}

void BM_RepaintWorld(benchmark::State& state) { Repaint(state, false); }
void BM_RepaintSeattle(benchmark::State& state) { Repaint(state, true); }

void BM_Points(benchmark::State& state) {
  const size_t count = size_t(state.range(0));
  const std::vector<float> xy = Points(count);
  wexo::MapView view;
  view.worldPx = kPane.width();
  view.originY = (kPane.height() - view.worldPx) / 2;
  std::vector<uint8_t> bins(size_t(kPane.width()) * size_t(kPane.height()));
  for (auto _ : state) {
    std::fill(bins.begin(), bins.end(), 0);
    benchmark::DoNotOptimize(
        wexo::BinPointsToPixels(xy.data(), count, view, kPane.width(), kPane.height(), bins.data()));
  }
}

wexo::AirportFactsTable FactsOf(size_t count, std::vector<uint32_t>* rows) {
  // A facts table of `count` airports whose entries are 32 bytes apart, and
  // a list of every one of them in a shuffled order (as a name order is to
  // the entries).
  std::vector<wexo::AirportFacts> facts(count);
  rows->resize(count);
  const std::vector<wexo::GeoPoint> at = Positions(count);
  for (size_t i = 0; i < count; ++i) {
    facts[i].entryOffset = uint32_t(64 + 32 * i);
    facts[i].latDeg = float(at[i].latDeg);
    facts[i].lonDeg = float(at[i].lonDeg);
    facts[i].classes = wexo::AirportFacts::kKnown | wexo::AirportFacts::kHasPosition;
    (*rows)[i] = uint32_t(64 + 32 * ((i * 7919) % count));
  }
  return wexo::AirportFactsTable(std::move(facts));
}

void BM_ProjectFacts(benchmark::State& state) {
  std::vector<uint32_t> rows;
  const wexo::AirportFactsTable table = FactsOf(size_t(state.range(0)), &rows);
  for (auto _ : state) benchmark::DoNotOptimize(wexo::ProjectedAirports(table));
}

void BM_RowsToPoints(benchmark::State& state) {
  std::vector<uint32_t> rows;
  const wexo::AirportFactsTable table = FactsOf(size_t(state.range(0)), &rows);
  const wexo::ProjectedAirports projected(table);
  for (auto _ : state) benchmark::DoNotOptimize(projected.PointsOf(rows));
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::vector<size_t> counts = wexo::bench::TakeAirportCounts(&argc, argv);
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  for (size_t count : counts) {
    const auto n = int64_t(count);
    benchmark::RegisterBenchmark("repaint/world", BM_RepaintWorld)->Arg(n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("repaint/seattle", BM_RepaintSeattle)->Arg(n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("points", BM_Points)->Arg(n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("rows_to_points", BM_RowsToPoints)->Arg(n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("project_facts", BM_ProjectFacts)->Arg(n)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
