#include "optimise/ToneSolve.h"

#include <algorithm>
#include <cmath>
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
      baseHeld_(static_cast<std::size_t>(groups.count), 0),
      tolerance_(tolerance) {}

void ToneSolver::forward(const std::vector<double>& tones, std::vector<double>& u) {
  for (std::size_t s = 0; s < layout_.samples.size(); ++s) {
    const ModelSample& sample = layout_.samples[s];
    const double* tone = &tones[3 * static_cast<std::size_t>(groups_.groupOfSample[s])];
    rightHandSide_[static_cast<std::size_t>(sample.cell)] = FineOperator::kDataWeight * linearLevel(sample, tone);
  }
  u.resize(rightHandSide_.size(), 0.0);
  fill_.solve(rightHandSide_, u, tolerance_);
  ++solves_;
}

void ToneSolver::adjoint(const std::vector<double>& residual, std::vector<double>& gradient) {
  // From the last adjoint's solution: the residuals of successive steps differ little.
  fill_.solve(residual, solution_, tolerance_);
  ++solves_;
  gradient.assign(3 * static_cast<std::size_t>(groups_.count), 0.0);
  for (std::size_t s = 0; s < layout_.samples.size(); ++s) {
    const ModelSample& sample = layout_.samples[s];
    const double pull = FineOperator::kDataWeight * solution_[static_cast<std::size_t>(sample.cell)];
    double* g = &gradient[3 * static_cast<std::size_t>(groups_.groupOfSample[s])];
    g[0] += pull * sample.left;
    g[1] += pull * sample.middle;
    g[2] += pull;
  }
}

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
  result.fillIn.assign(rightHandSide_.size(), 0.0);
  forward(tones, result.fillIn);
  result.squaredError = squaredError(result.fillIn);
  result.solves = solves_;
  return result;
}

ToneSolveResult ToneSolver::improve(std::vector<double>& tones, int32_t steps, double reduction, int32_t rounds) {
  solves_ = 0;
  ToneSolveResult result;
  if (groups_.count == 0) return fillIn(tones);
  std::vector<double>& u = result.fillIn;
  u.assign(rightHandSide_.size(), 0.0);
  // The fill-in is linear in the levels only while they lie in 0..255: a
  // round whose levels leave that range holds those samples at the bound it
  // passed (a penalty row each) and solves again.
  std::vector<HeldLevel> held;
  std::size_t heldBases = 0;
  for (int32_t round = 0; round < rounds; ++round) {
    // A later round starts near its answer: the holds move few tones.
    leastSquares(tones, round == 0 ? steps : (steps + 3) / 4, reduction, held, u);
    if (round + 1 == rounds) break;
    const std::size_t before = held.size() + heldBases;
    std::vector<uint8_t> isHeld(layout_.samples.size(), 0);
    for (const HeldLevel& h : held) isHeld[static_cast<std::size_t>(h.sample)] = 1;
    for (std::size_t s = 0; s < layout_.samples.size(); ++s) {
      const double level =
          linearLevel(layout_.samples[s], &tones[3 * static_cast<std::size_t>(groups_.groupOfSample[s])]);
      if (isHeld[s] != 0 || (level >= -kLevelSlack && level <= 255.0 + kLevelSlack)) continue;
      held.push_back({static_cast<int32_t>(s), level < 0.0 ? 0.0 : 255.0});
    }
    // A triple shared by all points stores its base level in 8 bits: past
    // it, the base is held at its highest and a and b solved alone.
    for (std::size_t g = 0; g < static_cast<std::size_t>(groups_.count); ++g) {
      if (groups_.shared[g] == 0 || baseHeld_[g] != 0 || tones[3 * g + 2] <= kHighestSharedBase) continue;
      baseHeld_[g] = 1;
      ++heldBases;
      tones[3 * g + 2] = kHighestSharedBase;
      factors_[g] = factorWithoutBase(layout_, groups_, g);
    }
    if (held.size() + heldBases == before) break;
  }
  result.squaredError = squaredError(u);
  result.solves = solves_;
  return result;
}

void ToneSolver::leastSquares(std::vector<double>& tones, int32_t steps, double reduction,
                              const std::vector<HeldLevel>& held, std::vector<double>& u) {
  // CGLS in the tones y = L^T x, in which each group's own samples are
  // orthonormal: the fill-in is close to the identity at sample pixels, so
  // this is most of the problem's conditioning. The held samples add rows
  // sqrt(kHeldWeight) (level - bound) to the residual.
  const double rowWeight = std::sqrt(kHeldWeight);
  const auto heldRows = [&](const std::vector<double>& x, std::vector<double>& rows) {
    rows.resize(held.size());
    for (std::size_t h = 0; h < held.size(); ++h) {
      const auto s = static_cast<std::size_t>(held[h].sample);
      rows[h] = rowWeight * linearLevel(layout_.samples[s], &x[3 * static_cast<std::size_t>(groups_.groupOfSample[s])]);
    }
  };
  const auto addHeldGradient = [&](const std::vector<double>& rows, std::vector<double>& gradient) {
    for (std::size_t h = 0; h < held.size(); ++h) {
      const auto s = static_cast<std::size_t>(held[h].sample);
      const ModelSample& sample = layout_.samples[s];
      double* g = &gradient[3 * static_cast<std::size_t>(groups_.groupOfSample[s])];
      g[0] += rowWeight * rows[h] * sample.left;
      g[1] += rowWeight * rows[h] * sample.middle;
      g[2] += rowWeight * rows[h];
    }
    // A held base does not move.
    for (std::size_t g = 0; g < baseHeld_.size(); ++g)
      if (baseHeld_[g] != 0) gradient[3 * g + 2] = 0.0;
  };
  std::vector<double> y;
  multiplyByFactorTransposed(factors_, tones, y);
  forward(tones, u);
  std::vector<double> residual(u.size());
  for (std::size_t i = 0; i < u.size(); ++i) residual[i] = target_[i] - u[i];
  std::vector<double> heldResidual;
  heldRows(tones, heldResidual);
  for (std::size_t h = 0; h < held.size(); ++h) heldResidual[h] = rowWeight * held[h].bound - heldResidual[h];
  std::vector<double> gradient, s, p, x, heldProduct;
  std::vector<double> q(u.size(), 0.0);
  double beta = 0.0;
  adjoint(residual, gradient);
  addHeldGradient(heldResidual, gradient);
  solveFactor(factors_, gradient, s);
  p = s;
  double gamma = squaredNorm(s);
  const double stopAt = gamma * reduction * reduction;
  for (int32_t step = 0; step < steps && gamma > stopAt && gamma > 0.0; ++step) {
    solveFactorTransposed(factors_, p, x);
    // The product of p = s + beta p' starts from beta times that of p'.
    for (double& value : q) value *= beta;
    forward(x, q);
    heldRows(x, heldProduct);
    const double curvature = squaredNorm(q) + squaredNorm(heldProduct);
    if (!(curvature > 0.0)) break;
    const double alpha = gamma / curvature;
    for (std::size_t i = 0; i < y.size(); ++i) y[i] += alpha * p[i];
    for (std::size_t i = 0; i < u.size(); ++i) {
      u[i] += alpha * q[i];
      residual[i] -= alpha * q[i];
    }
    for (std::size_t h = 0; h < heldResidual.size(); ++h) heldResidual[h] -= alpha * heldProduct[h];
    adjoint(residual, gradient);
    addHeldGradient(heldResidual, gradient);
    solveFactor(factors_, gradient, s);
    const double next = squaredNorm(s);
    beta = next / gamma;
    gamma = next;
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = s[i] + beta * p[i];
  }
  solveFactorTransposed(factors_, y, tones);
}

}  // namespace filamorph
