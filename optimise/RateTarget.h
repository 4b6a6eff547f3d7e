#ifndef FILAMORPH_OPTIMISE_RATETARGET_H
#define FILAMORPH_OPTIMISE_RATETARGET_H
// What the optimising encoder aims at: the best PSNR per byte at a Lagrange
// multiplier, or a file size, a bit rate or a PSNR.

#include <optional>
#include <string>

namespace filamorph {

enum class RateTargetKind { Multiplier, Bytes, BitsPerPixel, Psnr };

// The Lagrange multiplier is the squared error, summed over the image's
// pixels and divided by the pixel count, that one more bit per pixel must save
// (so it means the same on every image size). The default sits at the knee of
// the test photographs' curves.
inline constexpr double kDefaultRateMultiplier = 2000.0;

struct RateTarget {
  RateTargetKind kind = RateTargetKind::Multiplier;
  double value = kDefaultRateMultiplier;

  static RateTarget multiplier(double value) { return {RateTargetKind::Multiplier, value}; }
  static RateTarget bytes(double value) { return {RateTargetKind::Bytes, value}; }
  static RateTarget bitsPerPixel(double value) { return {RateTargetKind::BitsPerPixel, value}; }
  static RateTarget psnr(double value) { return {RateTargetKind::Psnr, value}; }
  bool operator==(const RateTarget&) const = default;
};

}  // namespace filamorph

#endif  // FILAMORPH_OPTIMISE_RATETARGET_H
