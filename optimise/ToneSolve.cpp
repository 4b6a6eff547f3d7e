/*
 * Fits tone triples by least squares through a LinearFillIn. forward writes each sample's
 * unclamped level, scaled by FineOperator::kDataWeight, into the right-hand side at its cell and
 * solves. adjoint solves with a residual and adds each sample's share into its group's gradient.
 * improve runs CGLS on these two, preconditioned by the TripleFactor factors built at
 * construction. rightHandSide_ is zero except at sample cells, which every forward overwrites.
 * solution_ carries the last adjoint solution over as the next start. solves_ counts both kinds of
 * solve and is reset by each public call.
 */
#include "optimise/ToneSolve.h"

#include <cstddef>

#include "reconstruct/operator/FineOperator.h"

namespace filamorph {
namespace {

double squaredNorm(const std::vector<double>& v) {
  double sum = 0.0;
  for (const double value : v) sum += value * value;
  return sum;
}

}  // namespace

ToneSolver::ToneSolver(const SampleLayout& layout, const ToneGroups& groups, LinearFillIn& fill,
                       const std::vector<double>& target, double tolerance)
    : layout_(layout),
      groups_(groups),
      fill_(fill),
      target_(target),
      factors_(factorGroups(layout, groups)),
      rightHandSide_(fill.grid().cellCount(), 0.0),
      solution_(fill.grid().cellCount(), 0.0),
      tolerance_(tolerance) {}

void ToneSolver::forward(const std::vector<double>& tones, std::vector<double>& u) {
  for (std::size_t s = 0; s < layout_.samples.size(); ++s) {
    const ModelSample& sample = layout_.samples[s];
    const double* tone = &tones[3 * static_cast<std::size_t>(groups_.groupOfSample[s])];
    rightHandSide_[static_cast<std::size_t>(sample.cell)] = FineOperator::kDataWeight * linearLevel(sample, tone);
  }
  // resize keeps the entries u already has, so the solve starts from them, as the header says.
  u.resize(rightHandSide_.size(), 0.0);
  fill_.solve(rightHandSide_, u, tolerance_);
  ++solves_;
}

void ToneSolver::adjoint(const std::vector<double>& residual, std::vector<double>& gradient) {
  // From the last adjoint's solution: the residuals of successive steps differ little.
  fill_.solve(residual, solution_, tolerance_);
  ++solves_;
  // Three entries per group, in the order a, b, c, zeroed on each call.
  gradient.assign(3 * static_cast<std::size_t>(groups_.count), 0.0);
  for (std::size_t s = 0; s < layout_.samples.size(); ++s) {
    const ModelSample& sample = layout_.samples[s];
    const double pull = FineOperator::kDataWeight * solution_[static_cast<std::size_t>(sample.cell)];
    double* g = &gradient[3 * static_cast<std::size_t>(groups_.groupOfSample[s])];
    // These are the derivatives of linearLevel: left for a, middle for b and 1 for c, each
    // weighted by the adjoint solution at the sample's cell.
    g[0] += pull * sample.left;
    g[1] += pull * sample.middle;
    g[2] += pull;
  }
}

// Only the rows by cols cells reached through grid.at are summed, so the padding cells never
// count.
double ToneSolver::squaredError(const std::vector<double>& u) const {
  const PaddedGrid& grid = fill_.grid();
  double sum = 0.0;
  for (int32_t row = 0; row < grid.rows; ++row) {
    for (int32_t col = 0; col < grid.cols; ++col) {
      const auto cell = static_cast<std::size_t>(grid.at(row, col));
      const double miss = u[cell] - target_[cell];
      sum += miss * miss;
    }
  }
  return sum;
}

ToneSolveResult ToneSolver::fillIn(const std::vector<double>& tones) {
  solves_ = 0;
  ToneSolveResult result;
  // Starting from zeros, the forward solve gets no guess from earlier tones.
  result.fillIn.assign(rightHandSide_.size(), 0.0);
  forward(tones, result.fillIn);
  result.squaredError = squaredError(result.fillIn);
  result.solves = solves_;
  return result;
}

ToneSolveResult ToneSolver::improve(std::vector<double>& tones, int32_t steps, double reduction) {
  solves_ = 0;
  ToneSolveResult result;
  // With no groups, there are no tones to move and only the fill-in is reported.
  if (groups_.count == 0) return fillIn(tones);
  // CGLS in the tones y = L^T x, in which each group's own samples are
  // orthonormal: the fill-in is close to the identity at sample pixels, so
  // this is most of the problem's conditioning.
  std::vector<double> y;
  // The iteration runs in y; tones are only recovered from y after the loop.
  multiplyByFactorTransposed(factors_, tones, y);
  std::vector<double>& u = result.fillIn;
  u.assign(rightHandSide_.size(), 0.0);
  forward(tones, u);
  std::vector<double> residual(u.size());
  // The residual covers every padded cell, since the adjoint solve takes a full grid.
  for (std::size_t i = 0; i < u.size(); ++i) residual[i] = target_[i] - u[i];
  std::vector<double> gradient, s, p, x;
  std::vector<double> q(u.size(), 0.0);
  double beta = 0.0;
  adjoint(residual, gradient);
  solveFactor(factors_, gradient, s);
  p = s;
  double gamma = squaredNorm(s);
  // With reduction 0.01, the loop stops once the squared norm has fallen by 1e4, that is, the norm
  // by 100.
  const double stopAt = gamma * reduction * reduction;
  for (int32_t step = 0; step < steps && gamma > stopAt && gamma > 0.0; ++step) {
    solveFactorTransposed(factors_, p, x);
    // The product of p = s + beta p' starts from beta times that of p'.
    for (double& value : q) value *= beta;
    forward(x, q);
    const double curvature = squaredNorm(q);
    // Also stops on a NaN curvature, which fails every comparison.
    if (!(curvature > 0.0)) break;
    const double alpha = gamma / curvature;
    for (std::size_t i = 0; i < y.size(); ++i) y[i] += alpha * p[i];
    for (std::size_t i = 0; i < u.size(); ++i) {
      u[i] += alpha * q[i];
      residual[i] -= alpha * q[i];
    }
    adjoint(residual, gradient);
    solveFactor(factors_, gradient, s);
    const double next = squaredNorm(s);
    // beta is the ratio of successive squared norms of the preconditioned gradient, as in
    // Fletcher-Reeves.
    beta = next / gamma;
    gamma = next;
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = s[i] + beta * p[i];
  }
  // Maps the improved y back into tones, overwriting the caller's vector.
  solveFactorTransposed(factors_, y, tones);
  result.squaredError = squaredError(u);
  result.solves = solves_;
  return result;
}

}  // namespace filamorph
