#include "evaluation/Bjontegaard.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace filamorph::evaluation {
namespace {

int sign(double value) {
  return (value > 0.0) - (value < 0.0);
}

// The slope at an end knot: the three-point estimate, kept monotone (SciPy's
// PchipInterpolator does the same). h0 and delta0 belong to the end interval.
double endSlope(double h0, double h1, double delta0, double delta1) {
  const double slope = ((2.0 * h0 + h1) * delta0 - h0 * delta1) / (h0 + h1);
  if (sign(slope) != sign(delta0)) return 0.0;
  if (sign(delta0) != sign(delta1) && std::abs(slope) > 3.0 * std::abs(delta0)) return 3.0 * delta0;
  return slope;
}

// The slopes at the knots: zero at a local extremum, the weighted harmonic
// mean of the neighbouring secants elsewhere.
std::vector<double> knotSlopes(const std::vector<double>& x, const std::vector<double>& y) {
  const std::size_t n = x.size();
  std::vector<double> h(n - 1);
  std::vector<double> delta(n - 1);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    h[k] = x[k + 1] - x[k];
    delta[k] = (y[k + 1] - y[k]) / h[k];
  }
  std::vector<double> slopes(n);
  if (n == 2) {
    slopes[0] = slopes[1] = delta[0];
    return slopes;
  }
  for (std::size_t k = 1; k + 1 < n; ++k) {
    if (delta[k - 1] * delta[k] <= 0.0) {
      slopes[k] = 0.0;
      continue;
    }
    const double w1 = 2.0 * h[k] + h[k - 1];
    const double w2 = h[k] + 2.0 * h[k - 1];
    slopes[k] = (w1 + w2) / (w1 / delta[k - 1] + w2 / delta[k]);
  }
  slopes[0] = endSlope(h[0], h[1], delta[0], delta[1]);
  slopes[n - 1] = endSlope(h[n - 2], h[n - 3], delta[n - 2], delta[n - 3]);
  return slopes;
}

// Both coordinates of a curve, as the interpolation reads them.
struct Knots {
  std::vector<double> x;
  std::vector<double> y;
};

Knots logRateOverPsnr(const std::vector<RatePoint>& curve) {
  Knots knots;
  for (const RatePoint& p : curve) {
    knots.x.push_back(p.psnr);
    knots.y.push_back(std::log(p.rate));
  }
  return knots;
}

Knots psnrOverLogRate(const std::vector<RatePoint>& curve) {
  Knots knots;
  for (const RatePoint& p : curve) {
    knots.x.push_back(std::log(p.rate));
    knots.y.push_back(p.psnr);
  }
  return knots;
}

// The mean of test minus reference over their common x range, with that
// range; nothing when it is empty or a single value.
struct MeanDifference {
  double mean = 0.0;
  double low = 0.0;
  double high = 0.0;
};

std::optional<MeanDifference> meanDifference(const Knots& reference, const Knots& test) {
  MeanDifference difference;
  difference.low = std::max(reference.x.front(), test.x.front());
  difference.high = std::min(reference.x.back(), test.x.back());
  if (!(difference.high > difference.low)) return std::nullopt;
  const double testArea = integrateMonotoneCubic(test.x, test.y, difference.low, difference.high);
  const double referenceArea = integrateMonotoneCubic(reference.x, reference.y, difference.low, difference.high);
  difference.mean = (testArea - referenceArea) / (difference.high - difference.low);
  return difference;
}

// The mean difference of the two curves' frontiers, read by knotsOf;
// nothing when either keeps fewer than two points or they have no common range.
std::optional<MeanDifference> frontierDifference(const std::vector<RatePoint>& reference,
                                                 const std::vector<RatePoint>& test,
                                                 Knots (*knotsOf)(const std::vector<RatePoint>&)) {
  const std::vector<RatePoint> a = rateCurveFrontier(reference);
  const std::vector<RatePoint> b = rateCurveFrontier(test);
  if (a.size() < 2 || b.size() < 2) return std::nullopt;
  return meanDifference(knotsOf(a), knotsOf(b));
}

}  // namespace

std::vector<RatePoint> rateCurveFrontier(std::vector<RatePoint> points) {
  std::erase_if(points,
                [](const RatePoint& p) { return !(std::isfinite(p.rate) && p.rate > 0.0 && std::isfinite(p.psnr)); });
  // By rising rate, and of equal rates the best PSNR first; then a point
  // stays only when it beats the PSNR of every cheaper one.
  std::sort(points.begin(), points.end(), [](const RatePoint& a, const RatePoint& b) {
    return a.rate != b.rate ? a.rate < b.rate : a.psnr > b.psnr;
  });
  std::vector<RatePoint> frontier;
  for (const RatePoint& p : points) {
    if (frontier.empty() || p.psnr > frontier.back().psnr) frontier.push_back(p);
  }
  return frontier;
}

double integrateMonotoneCubic(const std::vector<double>& x, const std::vector<double>& y, double low, double high) {
  const std::vector<double> slopes = knotSlopes(x, y);
  double area = 0.0;
  for (std::size_t k = 0; k + 1 < x.size(); ++k) {
    const double from = std::max(low, x[k]);
    const double to = std::min(high, x[k + 1]);
    if (!(to > from)) continue;
    // The segment as y + d s + c2 s^2 + c3 s^3 in s = x - x[k].
    const double h = x[k + 1] - x[k];
    const double secant = (y[k + 1] - y[k]) / h;
    const double d = slopes[k];
    const double c2 = (3.0 * secant - 2.0 * d - slopes[k + 1]) / h;
    const double c3 = (d + slopes[k + 1] - 2.0 * secant) / (h * h);
    const auto primitive = [&](double s) { return s * (y[k] + s * (d / 2.0 + s * (c2 / 3.0 + s * c3 / 4.0))); };
    area += primitive(to - x[k]) - primitive(from - x[k]);
  }
  return area;
}

std::optional<DeltaRate> bjontegaardDeltaRate(const std::vector<RatePoint>& reference,
                                              const std::vector<RatePoint>& test) {
  const std::optional<MeanDifference> difference = frontierDifference(reference, test, logRateOverPsnr);
  if (!difference) return std::nullopt;
  return DeltaRate{100.0 * std::expm1(difference->mean), difference->low, difference->high};
}

std::optional<DeltaPsnr> bjontegaardDeltaPsnr(const std::vector<RatePoint>& reference,
                                              const std::vector<RatePoint>& test) {
  const std::optional<MeanDifference> difference = frontierDifference(reference, test, psnrOverLogRate);
  if (!difference) return std::nullopt;
  return DeltaPsnr{difference->mean, std::exp(difference->low), std::exp(difference->high)};
}

}  // namespace filamorph::evaluation
