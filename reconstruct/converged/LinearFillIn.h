#ifndef FILAMORPH_RECONSTRUCT_CONVERGED_LINEARFILLIN_H
#define FILAMORPH_RECONSTRUCT_CONVERGED_LINEARFILLIN_H
// The fill-in system of one sample mask solved for any right-hand side: the
// converged fill-in without its bounds, which is linear in the sample levels.

#include <cstdint>
#include <vector>

#include "image/Plane.h"
#include "reconstruct/converged/ConjugateGradients.h"
#include "reconstruct/grid/PaddedGrid.h"
#include "reconstruct/grid/SolverThreads.h"
#include "reconstruct/multigrid/MultigridPreconditioner.h"
#include "reconstruct/operator/FineOperator.h"

namespace filamorph {

// K u = b with K = A + w diag(m) of FineOperator, for the mask m of `samples`
// (non-zero at a sample pixel). The fill-in of sample levels d is the
// solution for b = w m d; K is symmetric, so the same solve gives the
// adjoint. The multigrid levels are made once, for every solve of this mask.
// Vectors are padded grids of the image (PaddedGrid), which is at least
// 4 x 4 and holds at least one sample.
class LinearFillIn {
 public:
  LinearFillIn(const Plane<uint8_t>& samples, float plateWeight, int32_t threadCount);
  LinearFillIn(const LinearFillIn&) = delete;
  LinearFillIn& operator=(const LinearFillIn&) = delete;

  const PaddedGrid& grid() const { return grid_; }
  const SolverThreads& threads() const { return threads_; }

  // Solves K x = b from the x given, until the residual is at most
  // relativeTolerance times the norm of b; returns the steps taken. A zero b
  // gives x = 0.
  int32_t solve(const std::vector<double>& b, std::vector<double>& x, double relativeTolerance);

 private:
  PaddedGrid grid_;
  SolverThreads threads_;
  FineOperator op_;
  MultigridPreconditioner preconditioner_;
  GradientVectors vectors_;
};

}  // namespace filamorph

#endif  // FILAMORPH_RECONSTRUCT_CONVERGED_LINEARFILLIN_H
