#ifndef FILAMORPH_IMAGE_PEAKSIGNAL_H
#define FILAMORPH_IMAGE_PEAKSIGNAL_H
// Peak signal-to-noise ratio of gray levels (peak 255) and the squared error it measures.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "image/Plane.h"

namespace filamorph {

// The squared differences of two planes of the same size, summed.
inline uint64_t squaredError(const Plane<uint8_t>& a, const Plane<uint8_t>& b) {
  const uint8_t* x = a.data();
  const uint8_t* y = b.data();
  uint64_t sum = 0;
  for (std::size_t i = 0, n = a.size(); i < n; ++i) {
    const int difference = static_cast<int>(x[i]) - static_cast<int>(y[i]);
    sum += static_cast<uint64_t>(difference * difference);
  }
  return sum;
}

// PSNR in dB of a squared error summed over `pixels` (at least one): +infinity for none.
inline double psnrOfSquaredError(double squaredError, double pixels) {
  if (squaredError == 0.0) return std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(255.0 * 255.0 / (squaredError / pixels));
}

// The squared error summed over `pixels` at which the PSNR is `psnr`.
inline double squaredErrorOfPsnr(double psnr, double pixels) {
  return pixels * 255.0 * 255.0 / std::pow(10.0, psnr / 10.0);
}

}  // namespace filamorph

#endif  // FILAMORPH_IMAGE_PEAKSIGNAL_H
