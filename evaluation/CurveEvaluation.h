#ifndef FILAMORPH_EVALUATION_CURVEEVALUATION_H
#define FILAMORPH_EVALUATION_CURVEEVALUATION_H
// The rate-distortion curves of one image: the default encoder over its
// --keep ladder, the optimising encoder, JPEG and JPEG 2000 at target rates.

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/Status.h"
#include "commands/CodecPipeline.h"
#include "evaluation/Bjontegaard.h"
#include "evaluation/EvaluationBatch.h"
#include "evaluation/MeasuredImage.h"

namespace filamorph::evaluation {

enum class CurveCoder { Default, Optimised, Jpeg, Jpeg2000 };
inline constexpr std::array<CurveCoder, 4> kCurveCoders{CurveCoder::Default, CurveCoder::Optimised, CurveCoder::Jpeg,
                                                        CurveCoder::Jpeg2000};
// "default", "optimised", "jpeg", "jpeg2000", as the CSV names them.
const char* curveCoderName(CurveCoder coder);

struct CurvePoint {
  CurveCoder coder = CurveCoder::Default;
  // What the coder was asked for: the --keep value, the target in bits per
  // pixel (optimised, JPEG 2000) or the JPEG quality.
  std::string setting;
  uint64_t targetBytes = 0;  // the target as a size (optimised, JPEG 2000); 0 for the others
  uint64_t bytes = 0;
  double bitsPerPixel = 0.0;
  int64_t contours = 0;  // in a codec file; 0 for JPEG and JPEG 2000
  // Against the imported gray plane; a codec file as the converged fill-in rebuilds it.
  double psnr = 0.0;
  // A codec file as the exact sweeps rebuild it, where they ran; NaN otherwise.
  double exactPsnr = std::numeric_limits<double>::quiet_NaN();
};

// The default ladder of target rates, bits per pixel.
std::vector<double> defaultCurveTargets();

struct CurveSettings {
  // The weights of the default encoder's ladder (standardRateChoices of it).
  ContourChoice choice;
  std::vector<double> targets = defaultCurveTargets();  // bits per pixel, each above 0
  // The exact sweeps too (the converged fill-in always runs).
  bool exactSolver = false;
  int32_t threads = 0;  // as EvaluationSettings::threads
};

// The messages also name the targets not met.
struct ImageCurves : MeasuredImage {
  // The default encoder's ladder, the optimising encoder's targets, JPEG's
  // rising qualities, JPEG 2000's targets. A target JPEG 2000 cannot reach
  // has no point (a message says so).
  std::vector<CurvePoint> points;

  // One coder's points as (bits per pixel, PSNR).
  std::vector<RatePoint> curve(CurveCoder coder) const;
};

// The target as a file size for an image of pixels: the largest whole byte
// count within it.
uint64_t targetBytes(double bitsPerPixel, int64_t pixels);

// Open Image to Obtain Filamorph, then the default encoder's files over the
// ladder (one analysis, as eval's rate curve); the optimising encoder at
// each target (RateTarget::bitsPerPixel), each from an analysis of its own
// as a separate encode would run it; JPEG at every quality up to 1.5 times
// the largest file of the others (at least 1 to 10); JPEG 2000 at each
// target. Every codec file is decoded in fresh objects and rebuilt by the
// converged fill-in (and the exact sweeps where asked). Never throws: a
// failure is recorded in the result.
ImageCurves evaluateCurves(const std::string& path, const CurveSettings& settings);

// Every path measured on up to jobs workers, as evaluateImages does.
std::vector<ImageCurves> evaluateCurveImages(const std::vector<std::string>& paths, const CurveSettings& settings,
                                             unsigned jobs, const BatchProgress& progress = {});

}  // namespace filamorph::evaluation

#endif  // FILAMORPH_EVALUATION_CURVEEVALUATION_H
