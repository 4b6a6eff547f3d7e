/*
 * Fits each group's triple (a, b, c) by least squares on the features (left, middle, 1) of its own
 * samples, independently of every other group. The fit forms a ridged 3 x 3 Gram matrix, factors
 * it by Cholesky into six numbers, and solves with one forward and one backward substitution. The
 * same factors, laid out three values per group at 3g, are applied as L^T, L^-T and L^-1 to whole
 * tone vectors. A shared group whose base would pass kHighestSharedBase is refitted with the base
 * held there. roundTones takes continuous tones to the file's integers by trying every floor and
 * ceiling corner.
 */
#include "optimise/ToneFit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace filamorph {
namespace {

// Keeps a group's Gram matrix positive definite without moving a well-posed
// fit: features are small integers, so a full group's matrix is of order 1
// and more.
constexpr double kRidge = 1e-4;

// One row of a group's least squares: a pairs with left, b with middle, and the constant 1 with
// the base c.
std::array<double, 3> features(const ModelSample& sample) {
  return {static_cast<double>(sample.left), static_cast<double>(sample.middle), 1.0};
}

// Group g owns sampleIndex[sampleStart[g]] up to but not including sampleIndex[sampleStart[g +
// 1]], so sampleStart needs count + 1 entries.
template <class Visit>
void forGroupSamples(const ToneGroups& groups, std::size_t g, Visit&& visit) {
  for (int32_t i = groups.sampleStart[g]; i < groups.sampleStart[g + 1]; ++i)
    visit(static_cast<std::size_t>(groups.sampleIndex[static_cast<std::size_t>(i)]));
}

// Reads only the diagonal and lower triangle (m[3], m[6], m[7]) of the row-major symmetric matrix;
// the ridge keeps every square root's argument positive. For example, diag(4, 9, 1) gives l = {2,
// 0, 3, 0, 0, 1}.
TripleFactor choleskyOf(const std::array<double, 9>& m) {
  TripleFactor l{};
  l[0] = std::sqrt(m[0]);
  l[1] = m[3] / l[0];
  l[2] = std::sqrt(m[4] - l[1] * l[1]);
  l[3] = m[6] / l[0];
  l[4] = (m[7] - l[3] * l[1]) / l[2];
  l[5] = std::sqrt(m[8] - l[3] * l[3] - l[4] * l[4]);
  return l;
}

// x = L^-1 y for one group.
std::array<double, 3> forward(const TripleFactor& l, const double* y) {
  const double x0 = y[0] / l[0];
  const double x1 = (y[1] - l[1] * x0) / l[2];
  const double x2 = (y[2] - l[3] * x0 - l[4] * x1) / l[5];
  return {x0, x1, x2};
}
// x = L^-T y for one group.
std::array<double, 3> backward(const TripleFactor& l, const double* y) {
  // L^T is upper triangular, so L's below-diagonal entries act along rows here, and x2 comes
  // first.
  const double x2 = y[2] / l[5];
  const double x1 = (y[1] - l[4] * x2) / l[2];
  const double x0 = (y[0] - l[1] * x1 - l[3] * x2) / l[0];
  return {x0, x1, x2};
}

std::array<double, 9> gramOf(const SampleLayout& layout, const ToneGroups& groups, std::size_t g) {
  // The ridge sits only on the diagonal, so an empty group still factors, to sqrt(kRidge) times
  // the identity.
  std::array<double, 9> m{kRidge, 0, 0, 0, kRidge, 0, 0, 0, kRidge};
  forGroupSamples(groups, g, [&](std::size_t s) {
    const std::array<double, 3> f = features(layout.samples[s]);
    for (std::size_t r = 0; r < 3; ++r)
      for (std::size_t c = 0; c < 3; ++c) m[r * 3 + c] += f[r] * f[c];
  });
  return m;
}

// The least-squares a and b of a group whose c is held at `base`.
std::array<double, 3> fitAtBase(const SampleLayout& layout, const ToneGroups& groups, std::size_t g,
                                const std::vector<double>& levels, double base) {
  // The 2 x 2 normal equations for a and b, with the held base moved to the right-hand side; the
  // ridge keeps the determinant above zero.
  double m00 = kRidge, m01 = 0.0, m11 = kRidge, r0 = 0.0, r1 = 0.0;
  forGroupSamples(groups, g, [&](std::size_t s) {
    const ModelSample& sample = layout.samples[s];
    const double rest = levels[s] - base;
    m00 += static_cast<double>(sample.left) * sample.left;
    m01 += static_cast<double>(sample.left) * sample.middle;
    m11 += static_cast<double>(sample.middle) * sample.middle;
    r0 += sample.left * rest;
    r1 += sample.middle * rest;
  });
  // Cramer's rule for the 2 x 2 system.
  const double determinant = m00 * m11 - m01 * m01;
  return {(r0 * m11 - r1 * m01) / determinant, (m00 * r1 - m01 * r0) / determinant, base};
}

}  // namespace

std::vector<TripleFactor> factorGroups(const SampleLayout& layout, const ToneGroups& groups) {
  std::vector<TripleFactor> factors(static_cast<std::size_t>(groups.count));
  for (std::size_t g = 0; g < factors.size(); ++g) factors[g] = choleskyOf(gramOf(layout, groups, g));
  return factors;
}

void multiplyByFactorTransposed(const std::vector<TripleFactor>& factors, const std::vector<double>& x,
                                std::vector<double>& y) {
  y.resize(x.size());
  for (std::size_t g = 0; g < factors.size(); ++g) {
    const TripleFactor& l = factors[g];
    const double* v = &x[3 * g];
    // L^T is upper triangular: each output takes only the inputs at and after its own position.
    y[3 * g] = l[0] * v[0] + l[1] * v[1] + l[3] * v[2];
    y[3 * g + 1] = l[2] * v[1] + l[4] * v[2];
    y[3 * g + 2] = l[5] * v[2];
  }
}

void solveFactorTransposed(const std::vector<TripleFactor>& factors, const std::vector<double>& y,
                           std::vector<double>& x) {
  x.resize(y.size());
  for (std::size_t g = 0; g < factors.size(); ++g) {
    const std::array<double, 3> v = backward(factors[g], &y[3 * g]);
    std::copy(v.begin(), v.end(), x.begin() + static_cast<std::ptrdiff_t>(3 * g));
  }
}

void solveFactor(const std::vector<TripleFactor>& factors, const std::vector<double>& y, std::vector<double>& x) {
  x.resize(y.size());
  for (std::size_t g = 0; g < factors.size(); ++g) {
    const std::array<double, 3> v = forward(factors[g], &y[3 * g]);
    std::copy(v.begin(), v.end(), x.begin() + static_cast<std::ptrdiff_t>(3 * g));
  }
}

std::vector<double> fitTonesLocally(const SampleLayout& layout, const ToneGroups& groups,
                                    const std::vector<TripleFactor>& factors, const std::vector<double>& levels) {
  // The result holds a, b, c for group g at 3g, 3g + 1 and 3g + 2.
  std::vector<double> tones(3 * factors.size(), 0.0);
  for (std::size_t g = 0; g < factors.size(); ++g) {
    std::array<double, 3> right{};
    forGroupSamples(groups, g, [&](std::size_t s) {
      const std::array<double, 3> f = features(layout.samples[s]);
      for (std::size_t r = 0; r < 3; ++r) right[r] += f[r] * levels[s];
    });
    // Solving L y = F^T levels and then L^T x = y solves the ridged normal equations (F^T F +
    // ridge) x = F^T levels.
    const std::array<double, 3> y = forward(factors[g], right.data());
    std::array<double, 3> x = backward(factors[g], y.data());
    // Only shared groups are held: an unshared group's base stays unclamped here, with its range
    // left to roundTones.
    if (groups.shared[g] != 0 && x[2] > kHighestSharedBase)
      x = fitAtBase(layout, groups, g, levels, kHighestSharedBase);
    std::copy(x.begin(), x.end(), tones.begin() + static_cast<std::ptrdiff_t>(3 * g));
  }
  return tones;
}

double localFitError(const SampleLayout& layout, const ToneGroups& groups, const std::vector<double>& levels) {
  // The factors are rebuilt on every call, so this needs only the layout, the groups and the
  // levels.
  const std::vector<TripleFactor> factors = factorGroups(layout, groups);
  const std::vector<double> tones = fitTonesLocally(layout, groups, factors, levels);
  double error = 0.0;
  for (std::size_t s = 0; s < layout.samples.size(); ++s) {
    const double* tone = &tones[3 * static_cast<std::size_t>(groups.groupOfSample[s])];
    const double miss = linearLevel(layout.samples[s], tone) - levels[s];
    error += miss * miss;
  }
  return error;
}

std::vector<int32_t> roundTones(const SampleLayout& layout, const ToneGroups& groups,
                                const std::vector<double>& tones) {
  std::vector<int32_t> rounded(tones.size(), 0);
  // The targets are the levels of the continuous tones themselves, so rounding tries to reproduce
  // the continuous fit rather than the levels it was fitted to.
  std::vector<double> levels(layout.samples.size());
  for (std::size_t s = 0; s < levels.size(); ++s)
    levels[s] = linearLevel(layout.samples[s], &tones[3 * static_cast<std::size_t>(groups.groupOfSample[s])]);
  for (std::size_t g = 0; g < static_cast<std::size_t>(groups.count); ++g) {
    // A shared triple's base level has one bit less: past it, a and b are
    // fitted again with the base at its highest.
    std::array<double, 3> held{tones[3 * g], tones[3 * g + 1], tones[3 * g + 2]};
    if (groups.shared[g] != 0 && held[2] > kHighestSharedBase)
      held = fitAtBase(layout, groups, g, levels, kHighestSharedBase);
    const double* tone = held.data();
    // Upper bounds by field: a and b at kHighestWeight, c at kHighestBase or, shared,
    // kHighestSharedBase; kLowestTone bounds all three from below.
    const double highest[3] = {kHighestWeight, kHighestWeight,
                               static_cast<double>(groups.shared[g] != 0 ? kHighestSharedBase : kHighestBase)};
    std::array<std::array<double, 2>, 3> choices{};
    for (std::size_t k = 0; k < 3; ++k) {
      // A tone of 3.6 offers 3 and 4; an a of 200.2 offers 127 twice, so some corners repeat.
      const double low = std::floor(tone[k]);
      choices[k] = {std::clamp(low, double{kLowestTone}, highest[k]),
                    std::clamp(low + 1.0, double{kLowestTone}, highest[k])};
    }
    double best = std::numeric_limits<double>::infinity();
    std::array<double, 3> bestTone{choices[0][0], choices[1][0], choices[2][0]};
    // Bit 0 picks a's choice, bit 1 b's, bit 2 c's; the strict comparison keeps the first corner
    // among equal misses.
    for (int corner = 0; corner < 8; ++corner) {
      const double candidate[3] = {choices[0][corner & 1], choices[1][(corner >> 1) & 1],
                                   choices[2][(corner >> 2) & 1]};
      double miss = 0.0;
      forGroupSamples(groups, g, [&](std::size_t s) {
        // Each sample's level from sampleLevel is compared with its continuous level clamped to 0
        // to 255.
        const double d = sampleLevel(layout.samples[s], candidate) - std::clamp(levels[s], 0.0, 255.0);
        miss += d * d;
      });
      if (miss < best) {
        best = miss;
        bestTone = {candidate[0], candidate[1], candidate[2]};
      }
    }
    for (std::size_t k = 0; k < 3; ++k) rounded[3 * g + k] = static_cast<int32_t>(bestTone[k]);
  }
  return rounded;
}

}  // namespace filamorph
