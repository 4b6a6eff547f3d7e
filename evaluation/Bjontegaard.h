#ifndef FILAMORPH_EVALUATION_BJONTEGAARD_H
#define FILAMORPH_EVALUATION_BJONTEGAARD_H
// Bjontegaard's average differences between two rate-distortion curves: the
// rate a test codec saves at equal PSNR, and the PSNR it gains at equal rate.

#include <optional>
#include <vector>

namespace filamorph::evaluation {

// One operating point: a rate in any unit that scales with the bytes (bytes
// or bits per pixel; both curves in the same one) and its PSNR in dB.
struct RatePoint {
  double rate = 0.0;
  double psnr = 0.0;
};

// The test curve's mean rate difference to the reference curve, in percent
// (negative: the test codec needs fewer bytes), over the common PSNR range.
struct DeltaRate {
  double percent = 0.0;
  double lowPsnr = 0.0;  // the common PSNR range the mean was taken over, dB
  double highPsnr = 0.0;
};

// The test curve's mean PSNR difference to the reference curve, in dB
// (positive: the test codec is better), over the common range of the rates'
// logarithms.
struct DeltaPsnr {
  double decibels = 0.0;
  double lowRate = 0.0;  // the common rate range, in the curves' unit
  double highRate = 0.0;
};

// How each curve is read: points with a rate that is not a positive finite
// number or a PSNR that is not finite are left out; of the rest, only the
// points that no other point beats (a rate no higher and a PSNR no lower,
// one of them strictly) are kept, so the curve rises strictly in both rate
// and PSNR, in any input order, with duplicates and dominated settings gone.
// Each difference interpolates by monotone piecewise cubic Hermite
// interpolation (Fritsch and Carlson, with the slopes of Fritsch and
// Butland's harmonic mean as MATLAB's and SciPy's pchip compute them; two
// points give a straight line): the rate's natural logarithm over the PSNR
// for the delta rate, the PSNR over the rate's logarithm for the delta PSNR;
// both integrals are exact, over the common range only. Nothing when either
// curve keeps fewer than two points, or when the ranges do not overlap (or
// touch in one value only).
std::vector<RatePoint> rateCurveFrontier(std::vector<RatePoint> points);
std::optional<DeltaRate> bjontegaardDeltaRate(const std::vector<RatePoint>& reference,
                                              const std::vector<RatePoint>& test);
std::optional<DeltaPsnr> bjontegaardDeltaPsnr(const std::vector<RatePoint>& reference,
                                              const std::vector<RatePoint>& test);

// The monotone cubic Hermite interpolant of strictly rising knots x with
// values y, integrated exactly from low to high (x.front() <= low <= high <=
// x.back()). Exposed for its tests.
double integrateMonotoneCubic(const std::vector<double>& x, const std::vector<double>& y, double low, double high);

}  // namespace filamorph::evaluation

#endif  // FILAMORPH_EVALUATION_BJONTEGAARD_H
