#ifndef FILAMORPH_EVALUATION_CURVECOMPARISON_H
#define FILAMORPH_EVALUATION_CURVECOMPARISON_H
// The optimising encoder's curve against each other coder's: Bjontegaard's
// figures per image and their means over images.

#include <array>
#include <optional>
#include <vector>

#include "evaluation/Bjontegaard.h"
#include "evaluation/CurveEvaluation.h"

namespace filamorph::evaluation {

// The coders the optimising encoder is compared with, in the order shown.
inline constexpr std::array<CurveCoder, 3> kComparedCoders{CurveCoder::Default, CurveCoder::Jpeg, CurveCoder::Jpeg2000};

// The optimising encoder (test) against one coder (reference), rates in
// bits per pixel; nothing where the curves have no common range.
struct CurveComparison {
  CurveCoder reference = CurveCoder::Default;
  std::optional<DeltaRate> rate;
  std::optional<DeltaPsnr> psnr;
};

std::array<CurveComparison, kComparedCoders.size()> compareOptimised(const ImageCurves& curves);

// The mean of each figure over the measured images that have it.
struct MeanComparison {
  CurveCoder reference = CurveCoder::Default;
  std::optional<double> ratePercent;
  int rateImages = 0;
  std::optional<double> psnrDecibels;
  int psnrImages = 0;
};

std::array<MeanComparison, kComparedCoders.size()> meanComparisons(const std::vector<ImageCurves>& results);

}  // namespace filamorph::evaluation

#endif  // FILAMORPH_EVALUATION_CURVECOMPARISON_H
