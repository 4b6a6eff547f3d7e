// Each solver's memory estimate against the bytes its solve holds at once,
// counted through operator new (CountedAllocation.cpp), on one thread and two
// and over shapes that change the grids' margins and the multigrid's levels.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "reconstruct/CountedAllocation.h"
#include "reconstruct/Reconstructor.h"
#include "reconstruct/SolverFixtures.h"
#include "reconstruct/SolverMemory.h"

namespace filamorph::testing {
namespace {

struct Shape {
  int rows;
  int cols;
};

// The first is large enough for the estimates to be held close to the peak.
constexpr Shape kShapes[] = {{1024, 1024}, {300, 701}, {1200, 40}, {3000, 3}, {9, 9}};

// The peak of one solve of a model with samples at a tenth of the pixels;
// the model planes exist before the count starts, as when a file is decoded.
template <typename Solve>
uint64_t solvePeak(const Shape& shape, int threads, const Solve& solve) {
  Reconstructor reconstructor;
  loadModel(reconstructor, randomModel(shape.rows, shape.cols, 0.1, 7));
  // A loose tolerance: the sweeps' memory does not depend on how many run.
  reference::Parameters parameters;
  parameters.tolerance = 0.5f;
  setParameters(reconstructor, parameters);
  reconstructor.sweepThreads = threads;
  const AllocationPeak peak;
  solve(reconstructor);
  return peak.bytesAbove();
}

TEST(SolverMemory, EachEstimateCoversTheSolvesPeak) {
  for (const Shape& shape : kShapes) {
    for (const int threads : {1, 2}) {
      SCOPED_TRACE(std::to_string(shape.rows) + " x " + std::to_string(shape.cols) + ", threads " +
                   std::to_string(threads));
      const uint64_t exact = solvePeak(shape, threads, [](Reconstructor& r) { ASSERT_TRUE(r.solve()); });
      const uint64_t converged = solvePeak(shape, threads, [](Reconstructor& r) { r.solveConverged(); });
      const uint64_t exactEstimate = solverPeakBytes(Solver::Exact, shape.rows, shape.cols);
      const uint64_t convergedEstimate = solverPeakBytes(Solver::Converged, shape.rows, shape.cols);
      EXPECT_LE(exact, exactEstimate);
      EXPECT_LE(converged, convergedEstimate);
      // Measured, not a blanket: a refusal must not turn away what fits.
      if (&shape == &kShapes[0] && threads == 2) {
        EXPECT_GE(exact, exactEstimate / 10 * 8);
        EXPECT_GE(converged, convergedEstimate / 10 * 8);
      }
    }
  }
}

}  // namespace
}  // namespace filamorph::testing
