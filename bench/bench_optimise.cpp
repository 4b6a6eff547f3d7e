// The optimising encoder on the 512 x 512 photograph at the default
// multiplier: the whole optimisation's time (from the built model to the
// chosen one, without the analysis before it or the file after it), and the
// fill-in solves it runs per second.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "commands/CodecPipeline.h"
#include "support/TestPaths.h"

namespace filamorph {
namespace {

void BM_OptimisePhotograph(benchmark::State& state) {
  OptimiseSettings settings;
  settings.threads = static_cast<int32_t>(state.range(0));
  OptimiseReport report;
  double seconds = 0.0;
  for (auto _ : state) {
    // The optimiser changes the model it is given, so each run starts from a fresh analysis.
    CodecPipeline pipeline(settings.threads);
    if (!pipeline.analyse(testing::testImage("a_astronaut_512x512_24.bmp").string(), AnalysisStage::ModelBuilt)) {
      state.SkipWithError("photograph not found in tests/data/images, or not analysed");
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    const Status optimised = pipeline.optimise(settings, report);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!optimised) {
      state.SkipWithError(optimised.message().c_str());
      return;
    }
    state.SetIterationTime(elapsed);
    seconds += elapsed;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["solves"] = report.solves;
  state.counters["solves_per_second"] = report.solves * runs / seconds;
  state.counters["contours"] = report.contours;
  state.counters["bytes"] = static_cast<double>(report.bytes);
  state.counters["psnr"] = report.expectedPsnr;
}
BENCHMARK(BM_OptimisePhotograph)->ArgName("threads")->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace filamorph
