/*
 * Compares a test plane with a reference of the same size. PSNR comes from the summed squared
 * error. SSIM is averaged over every position where the whole Gaussian window fits. SSIM filters
 * the five local statistics separably: a row pass stores only the valid columns, and a column pass
 * then evaluates the SSIM map as it goes, so no full map is kept.
 */
#include "evaluation/Metrics.h"

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "image/PeakSignal.h"

namespace filamorph::evaluation {
namespace {

void requireSameSize(const Plane<uint8_t>& reference, const Plane<uint8_t>& test) {
  if (reference.rows() != test.rows() || reference.cols() != test.cols()) {
    throw std::invalid_argument("the two images differ in size");
  }
  // Rejecting an empty plane here lets both metrics divide by the pixel count or window count.
  if (reference.size() == 0) throw std::invalid_argument("the images hold no pixels");
}

// The one-dimensional Gaussian whose outer product is the 2-D window; the
// outer product of a kernel normalised to sum 1 also sums to 1.
std::array<double, kSsimWindow> gaussianTaps() {
  std::array<double, kSsimWindow> taps{};
  const int half = kSsimWindow / 2;
  double sum = 0.0;
  for (int i = 0; i < kSsimWindow; ++i) {
    const double x = i - half;
    // The Gaussian's constant factor is left out because the division by sum removes it anyway.
    taps[i] = std::exp(-(x * x) / (2.0 * kSsimSigma * kSsimSigma));
    sum += taps[i];
  }
  for (double& tap : taps) tap /= sum;
  return taps;
}

// The five window statistics of every valid window position, filtered
// separably: first along each row, then down each column.
struct WindowSums {
  std::vector<double> x, y, xx, yy, xy;
};

}  // namespace

double psnr(const Plane<uint8_t>& reference, const Plane<uint8_t>& test) {
  requireSameSize(reference, test);
  return psnrOfSquaredError(static_cast<double>(squaredError(reference, test)), static_cast<double>(reference.size()));
}

double ssim(const Plane<uint8_t>& reference, const Plane<uint8_t>& test) {
  requireSameSize(reference, test);
  const int rows = reference.rows();
  const int cols = reference.cols();
  // When no whole window fits, the result is NaN rather than a value taken from partial windows.
  if (rows < kSsimWindow || cols < kSsimWindow) return std::numeric_limits<double>::quiet_NaN();

  const std::array<double, kSsimWindow> taps = gaussianTaps();
  // A plane c columns wide has c − window + 1 fully covered positions; with 10 columns and a 7-tap
  // window that gives 4.
  const int outCols = cols - kSsimWindow + 1;
  const int outRows = rows - kSsimWindow + 1;

  // Row pass: the five products filtered along each row, valid columns only.
  const std::size_t rowPassSize = static_cast<std::size_t>(rows) * outCols;
  WindowSums rowPass{std::vector<double>(rowPassSize), std::vector<double>(rowPassSize),
                     std::vector<double>(rowPassSize), std::vector<double>(rowPassSize),
                     std::vector<double>(rowPassSize)};
  for (int r = 0; r < rows; ++r) {
    const uint8_t* a = reference[r];
    const uint8_t* b = test[r];
    for (int c = 0; c < outCols; ++c) {
      double x = 0.0, y = 0.0, xx = 0.0, yy = 0.0, xy = 0.0;
      for (int k = 0; k < kSsimWindow; ++k) {
        const double va = a[c + k];
        const double vb = b[c + k];
        const double w = taps[k];
        x += w * va;
        y += w * vb;
        xx += w * (va * va);
        yy += w * (vb * vb);
        xy += w * (va * vb);
      }
      const std::size_t at = static_cast<std::size_t>(r) * outCols + c;
      rowPass.x[at] = x;
      rowPass.y[at] = y;
      rowPass.xx[at] = xx;
      rowPass.yy[at] = yy;
      rowPass.xy[at] = xy;
    }
  }

  // Both constants scale with 255, the range of 8-bit samples, and keep the quotient finite on
  // flat dark windows where means and variances are near zero.
  const double c1 = (kSsimK1 * 255.0) * (kSsimK1 * 255.0);
  const double c2 = (kSsimK2 * 255.0) * (kSsimK2 * 255.0);
  double mapSum = 0.0;
  for (int r = 0; r < outRows; ++r) {
    for (int c = 0; c < outCols; ++c) {
      double x = 0.0, y = 0.0, xx = 0.0, yy = 0.0, xy = 0.0;
      for (int k = 0; k < kSsimWindow; ++k) {
        const std::size_t at = static_cast<std::size_t>(r + k) * outCols + c;
        const double w = taps[k];
        x += w * rowPass.x[at];
        y += w * rowPass.y[at];
        xx += w * rowPass.xx[at];
        yy += w * rowPass.yy[at];
        xy += w * rowPass.xy[at];
      }
      // Because the taps sum to 1, these are weighted means, so the variance is E[x²] − E[x]² and
      // the covariance is E[xy] − E[x]E[y].
      const double varianceX = xx - x * x;
      const double varianceY = yy - y * y;
      const double covariance = xy - x * y;
      mapSum += ((2.0 * x * y + c1) * (2.0 * covariance + c2)) /
                ((x * x + y * y + c1) * (varianceX + varianceY + c2));
    }
  }
  // Every valid position weighs the same, so pixels near the border, which fall in fewer windows,
  // count for less.
  return mapSum / (static_cast<double>(outRows) * outCols);
}

}  // namespace filamorph::evaluation
