/*
 * Scores the optimising encoder's curve as the test against each coder in kComparedCoders as the
 * reference, with both Bjontegaard figures read from (bits per pixel, PSNR) points.
 * meanComparisons runs that per image and averages each figure on its own over the successful
 * images that produced it. A coder's rate mean and PSNR mean can therefore rest on different image
 * counts.
 */
#include "evaluation/CurveComparison.h"

namespace filamorph::evaluation {

std::array<CurveComparison, kComparedCoders.size()> compareOptimised(const ImageCurves& curves) {
  const std::vector<RatePoint> optimised = curves.curve(CurveCoder::Optimised);
  std::array<CurveComparison, kComparedCoders.size()> comparisons;
  for (std::size_t i = 0; i < kComparedCoders.size(); ++i) {
    const std::vector<RatePoint> reference = curves.curve(kComparedCoders[i]);
    comparisons[i].reference = kComparedCoders[i];
    comparisons[i].rate = bjontegaardDeltaRate(reference, optimised);
    comparisons[i].psnr = bjontegaardDeltaPsnr(reference, optimised);
  }
  return comparisons;
}

std::array<MeanComparison, kComparedCoders.size()> meanComparisons(const std::vector<ImageCurves>& results) {
  std::array<MeanComparison, kComparedCoders.size()> means;
  std::array<double, kComparedCoders.size()> rateSums{};
  std::array<double, kComparedCoders.size()> psnrSums{};
  for (const ImageCurves& curves : results) {
    // Failed images add to neither the sums nor the counts.
    if (!curves.ok()) continue;
    const auto comparisons = compareOptimised(curves);
    for (std::size_t i = 0; i < comparisons.size(); ++i) {
      if (comparisons[i].rate) {
        rateSums[i] += comparisons[i].rate->percent;
        ++means[i].rateImages;
      }
      if (comparisons[i].psnr) {
        psnrSums[i] += comparisons[i].psnr->decibels;
        ++means[i].psnrImages;
      }
    }
  }
  for (std::size_t i = 0; i < means.size(); ++i) {
    means[i].reference = kComparedCoders[i];
    // With no contributing image the mean stays empty. Rate figures of -10 and -20 over two images
    // give -15.
    if (means[i].rateImages > 0) means[i].ratePercent = rateSums[i] / means[i].rateImages;
    if (means[i].psnrImages > 0) means[i].psnrDecibels = psnrSums[i] / means[i].psnrImages;
  }
  return means;
}

}  // namespace filamorph::evaluation
