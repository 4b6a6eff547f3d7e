#include "reconstruct/SolverMemory.h"

#include <algorithm>

#include "reconstruct/grid/PaddedGrid.h"

namespace filamorph {
namespace {

// Measured peaks on two threads (one takes less), each with up to 1.3 MB for
// what does not grow with the image (the threads' row buffers, the coarsest
// levels' factors): the exact sweeps 20.0 to 20.7 bytes a pixel (work, level
// and spare planes, the output); the converged solver 62.2 to 62.5 bytes a
// cell of its padded grid, from 4000 x 3000 down to a 1200 x 40 strip (its
// vectors, the multigrid's levels, the operator), which on a thin strip is
// far more than a pixel's share.
constexpr uint64_t kExactBytesPerPixel = 21;
constexpr uint64_t kConvergedBytesPerCell = 64;
constexpr uint64_t kFixedBytes = uint64_t{2} << 20;

}  // namespace

uint64_t solverPeakBytes(Solver solver, int32_t rows, int32_t cols) {
  const PaddedGrid grid{std::max(rows, 0), std::max(cols, 0)};
  if (solver == Solver::Converged) return grid.cellCount() * kConvergedBytesPerCell + kFixedBytes;
  return grid.unknownCount() * kExactBytesPerPixel + kFixedBytes;
}

}  // namespace filamorph
