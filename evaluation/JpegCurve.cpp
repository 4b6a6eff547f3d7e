/*
 * Makes measured JPEG points of a gray plane: measureJpeg codes, decodes and scores one quality,
 * and jpegCurve walks qualities upward from 1, using the sizes it is given to decide where to stop
 * before encoding each one.
 */
#include "evaluation/JpegCurve.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "evaluation/Metrics.h"

namespace filamorph::evaluation {

JpegPoint measureJpeg(const Plane<uint8_t>& reference, int quality, bool withSsim, Plane<uint8_t>* decodedOut) {
  JpegPoint point;
  point.quality = quality;
  const std::vector<uint8_t> file = encodeGrayJpeg(reference, quality);
  Plane<uint8_t> decoded = decodeGrayJpeg(file);
  point.bytes = file.size();
  point.bitsPerPixel = bitsPerPixel(point.bytes, reference);
  point.psnr = psnr(reference, decoded);
  // SSIM is left as NaN unless asked for; jpegCurve never asks for it.
  point.ssim = withSsim ? ssim(reference, decoded) : std::numeric_limits<double>::quiet_NaN();
  if (decodedOut) *decodedOut = std::move(decoded);
  return point;
}

std::vector<JpegPoint> jpegCurve(const Plane<uint8_t>& reference, const std::array<uint64_t, kJpegQualities>& sizes,
                                 uint64_t largestOther) {
  constexpr int kAlwaysShown = 10;
  // The limit is at least the quality-10 size. For example, with largestOther 2000 bytes and a
  // quality-10 size of 1800, the limit is 3000.
  const double limit = std::max(1.5 * static_cast<double>(largestOther), static_cast<double>(sizes[kAlwaysShown - 1]));
  std::vector<JpegPoint> curve;
  for (int quality = 1; quality <= kJpegQualities; ++quality) {
    // The first quality whose listed size passes the limit ends the curve, so later, smaller sizes
    // are never reached; quality 1 is at index 0.
    if (static_cast<double>(sizes[quality - 1]) > limit) break;
    curve.push_back(measureJpeg(reference, quality, false, nullptr));
  }
  return curve;
}

}  // namespace filamorph::evaluation
