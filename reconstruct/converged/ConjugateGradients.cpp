/*
 * Runs one pass of preconditioned conjugate gradients on the free pixels, updating x in place. The
 * residual is taken from the operator, plus rightHandSide when one is given. Each step multiplies
 * the direction into the preconditioner's scratch vector, then updates x, r and the
 * preconditioner's input in a single run, and then asks the preconditioner for the next
 * correction. Every loop and sum goes through SolverThreads over ranges of padded-grid cells.
 */
#include "reconstruct/converged/ConjugateGradients.h"

#include <cmath>
#include <cstddef>

#include "reconstruct/grid/VectorRuns.h"

namespace filamorph {
namespace {

double dot(const PaddedGrid& grid, const std::vector<double>& a, const std::vector<double>& b,
           const SolverThreads& threads) {
  // Each range's partial dot product is added up by threads.sumCells.
  return threads.sumCells(grid, [&](std::size_t first, std::size_t end) {
    return dotRun(a.data() + first, b.data() + first, end - first);
  });
}

}  // namespace

GradientPass conjugateGradients(const FineOperator& op, MultigridPreconditioner& preconditioner, double targetNorm,
                                std::vector<double>& x, GradientVectors& vectors, const SolverThreads& threads,
                                const double* rightHandSide) {
  const PaddedGrid& grid = op.grid();
  std::vector<double>& r = vectors.r;
  std::vector<float>& direction = vectors.direction;
  op.residual(x.data(), r.data(), threads);
  if (rightHandSide != nullptr) {
    threads.forCells(grid, [&](std::size_t first, std::size_t end) {
      for (std::size_t cell = first; cell < end; ++cell) r[cell] += rightHandSide[cell];
    });
  }
  double rr = dot(grid, r, r, threads);
  int32_t steps = 0;
  // A start already within the target returns 0 steps and never runs the preconditioner.
  if (rr > targetNorm * targetNorm) {
    // The step writes the residual straight into the preconditioner's input,
    // and the direction is made from its single-precision output: no pass
    // over memory for either.
    float* input = preconditioner.input();
    threads.forCells(
        grid, [&](std::size_t first, std::size_t end) { narrowRun(r.data() + first, end - first, input + first); });
    const float* correction = preconditioner.apply();
    const auto correctionDotResidual = [&] {
      return threads.sumCells(grid, [&](std::size_t first, std::size_t end) {
        return widenedDotRun(correction + first, r.data() + first, end - first);
      });
    };
    double rz = correctionDotResidual();
    // The first direction is the correction itself (the direction starts at 0).
    threads.forCells(grid, [&](std::size_t first, std::size_t end) {
      directionRun(0.0, correction + first, direction.data() + first, end - first);
    });
    while (steps < kMostGradientSteps) {
      // The cycle swaps its vectors: the scratch one is asked anew each step.
      float* product = preconditioner.scratch();
      const double curvature = op.multiply(direction.data(), product, threads);
      // The negated test also stops on a curvature that is NaN, as well as on 0 or a negative
      // value; the pass then reports the residual of the last completed step.
      if (!(curvature > 0.0)) break;
      const double alpha = rz / curvature;
      rr = threads.sumCells(grid, [&](std::size_t first, std::size_t end) {
        // stepRun moves x and r by alpha along the direction, writes the new residual into the
        // preconditioner's input and returns its squared norm.
        return stepRun(alpha, direction.data() + first, product + first, x.data() + first, r.data() + first,
                       input + first, end - first);
      });
      ++steps;
      if (rr <= targetNorm * targetNorm) break;
      correction = preconditioner.apply();
      const double rzNext = correctionDotResidual();
      // The usual preconditioned ratio of successive r·z products; rz is then replaced so the next
      // step divides by the new one.
      const double beta = rzNext / rz;
      rz = rzNext;
      threads.forCells(grid, [&](std::size_t first, std::size_t end) {
        directionRun(beta, correction + first, direction.data() + first, end - first);
      });
    }
  }
  // reachedTarget comes from the final rr, so a pass stopped by curvature or by kMostGradientSteps
  // reports false unless it had already met the target.
  return {steps, std::sqrt(rr), rr <= targetNorm * targetNorm};
}

}  // namespace filamorph
