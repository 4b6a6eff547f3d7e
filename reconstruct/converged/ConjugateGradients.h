#ifndef FILAMORPH_RECONSTRUCT_CONVERGED_CONJUGATEGRADIENTS_H
#define FILAMORPH_RECONSTRUCT_CONVERGED_CONJUGATEGRADIENTS_H
// Multigrid-preconditioned conjugate gradients on the fill-in system of the
// free pixels, shared by the converged fill-in and the linear solves of the
// optimising encoder.

#include <cstdint>
#include <vector>

#include "reconstruct/grid/PaddedGrid.h"
#include "reconstruct/grid/SolverThreads.h"
#include "reconstruct/multigrid/MultigridPreconditioner.h"
#include "reconstruct/operator/FineOperator.h"

namespace filamorph {

// A pass stops at this many steps whatever its residual.
inline constexpr int32_t kMostGradientSteps = 1000;

// The vectors of conjugate gradients, made once for all passes. The residual
// is kept in double precision, the direction and its product in single: a
// rounding of theirs moves the residual by a share of its own size, far below
// the tolerance of the pass, and every pass starts from the true residual.
// The product lives in the preconditioner's scratch vector, which the cycle
// needs only while it runs and the product only until the step.
struct GradientVectors {
  explicit GradientVectors(std::size_t n) : r(n), direction(n) {}
  std::vector<double> r;
  std::vector<float> direction;
};

struct GradientPass {
  int32_t steps = 0;
  double residualNorm = 0.0;
  bool reachedTarget = false;
};

// Conjugate gradients on the free pixels from the current x down to a
// residual norm of targetNorm. The system's right-hand side is the operator's
// data term, plus rightHandSide (a padded vector, 0 at fixed pixels) when given.
GradientPass conjugateGradients(const FineOperator& op, MultigridPreconditioner& preconditioner, double targetNorm,
                                std::vector<double>& x, GradientVectors& vectors, const SolverThreads& threads,
                                const double* rightHandSide = nullptr);

}  // namespace filamorph

#endif  // FILAMORPH_RECONSTRUCT_CONVERGED_CONJUGATEGRADIENTS_H
