/*
 * Measures one image's rate-distortion curves and turns the points into per-coder curves for
 * comparison. measure fills result.points in a fixed order: the default ladder, the optimised
 * targets, JPEG, then JPEG 2000. It also collects notes for targets not met, and evaluateCurves
 * runs it inside runMeasurement and then appends those notes to the messages. The default and
 * optimised files set the largest size, which bounds how far the JPEG sweep goes, so that sweep
 * must come after them.
 */
#include "evaluation/CurveEvaluation.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <utility>

#include "base/TextFormat.h"
#include "evaluation/ImageCoder.h"
#include "evaluation/Jpeg2000Match.h"
#include "evaluation/JpegCurve.h"
#include "evaluation/Metrics.h"
#include "optimise/RateTarget.h"

namespace filamorph::evaluation {
namespace {

// %g gives the shortest form, so 0.05 stays "0.05". The optimised and JPEG 2000 points of one
// target get the same string, and the text table pairs them by it.
std::string rateLabel(double bitsPerPixel) {
  return format("%g", bitsPerPixel);
}

// psnr takes the converged fill-in's figure, which is the one every curve and comparison reads;
// exactPsnr is only reported beside it.
CurvePoint codecPoint(CurveCoder coder, std::string setting, const CodecPoint& file) {
  CurvePoint point;
  point.coder = coder;
  point.setting = std::move(setting);
  point.bytes = file.bytes;
  point.bitsPerPixel = file.bitsPerPixel;
  point.contours = file.contours;
  point.psnr = file.convergedPsnr;
  point.exactPsnr = file.psnr;  // NaN when the sweeps did not run
  return point;
}

void measure(ImageCoder& coder, const std::string& path, const CurveSettings& settings, ImageCurves& result,
             std::vector<std::string>& notes) {
  EvaluationSettings solvers;
  solvers.exactSolver = settings.exactSolver;
  solvers.convergedSolver = true;
  StageTimes times;
  coder.analyse(path, times, nullptr);
  // Kept apart: each optimised file starts a fresh analysis.
  const Plane<uint8_t> reference = copyPlane(coder.reference());
  result.width = reference.cols();
  result.height = reference.rows();
  // The pixel count turns each bits-per-pixel target into a byte budget.
  const auto pixels = static_cast<int64_t>(reference.size());

  const std::vector<ContourChoice> ladder = standardRateChoices(settings.choice);
  const std::vector<CodecPoint> files = coder.codeEach(ladder, solvers, nullptr, nullptr);
  // The largest byte count of any Filamorph file or optimised target, handed to the JPEG sweep as
  // its upper size.
  uint64_t largest = 0;
  for (std::size_t i = 0; i < ladder.size(); ++i) {
    result.points.push_back(codecPoint(CurveCoder::Default, ladder[i].label(), files[i]));
    largest = std::max(largest, files[i].bytes);
  }

  for (double target : settings.targets) {
    coder.analyse(path, times, nullptr);
    OptimiseSettings optimise;
    optimise.target = RateTarget::bitsPerPixel(target);
    optimise.threads = settings.threads;
    OptimiseReport report;
    const CodecPoint file = coder.codeOptimised(optimise, "--target-bpp " + rateLabel(target), solvers, report);
    CurvePoint point = codecPoint(CurveCoder::Optimised, rateLabel(target), file);
    point.targetBytes = targetBytes(target, pixels);
    // A missed target still yields a point, at the size the encoder chose; only a note marks it.
    if (!report.targetReached) {
      notes.push_back(format("the optimising encoder could not meet %s bpp; it chose %" PRIu64 " bytes",
                             point.setting.c_str(), point.bytes));
    }
    largest = std::max({largest, point.bytes, point.targetBytes});
    result.points.push_back(std::move(point));
  }

  for (const JpegPoint& jpeg : jpegCurve(reference, jpegSizes(reference), largest)) {
    CurvePoint point;
    point.coder = CurveCoder::Jpeg;
    point.setting = std::to_string(jpeg.quality);
    point.bytes = jpeg.bytes;
    point.bitsPerPixel = jpeg.bitsPerPixel;
    point.psnr = jpeg.psnr;
    result.points.push_back(std::move(point));
  }

  for (double target : settings.targets) {
    CurvePoint point;
    point.coder = CurveCoder::Jpeg2000;
    point.setting = rateLabel(target);
    point.targetBytes = targetBytes(target, pixels);
    const Jpeg2000Coding coding = matchJpeg2000Size(reference, point.targetBytes);
    // An unreachable target gives a note and no point, so JPEG 2000's curve can have fewer points
    // than there are targets.
    if (!coding.withinTarget) {
      notes.push_back(format("JPEG 2000 cannot reach %s bpp (%" PRIu64 " bytes): its smallest codestream has %zu bytes",
                             point.setting.c_str(), point.targetBytes, coding.file.size()));
      continue;
    }
    point.bytes = coding.file.size();
    point.bitsPerPixel = bitsPerPixel(point.bytes, reference);
    point.psnr = psnr(reference, coding.decoded);
    result.points.push_back(std::move(point));
  }
}

}  // namespace

const char* curveCoderName(CurveCoder coder) {
  switch (coder) {
    case CurveCoder::Default:
      return "default";
    case CurveCoder::Optimised:
      return "optimised";
    case CurveCoder::Jpeg:
      return "jpeg";
    case CurveCoder::Jpeg2000:
      return "jpeg2000";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

std::vector<double> defaultCurveTargets() {
  return {0.05, 0.1, 0.15, 0.2, 0.25, 0.35, 0.5};
}

// Rounding down keeps the budget within the target. For example, 0.1 bpp on 262144 pixels is
// 3276.8 bytes, so the budget is 3276.
uint64_t targetBytes(double bitsPerPixel, int64_t pixels) {
  return static_cast<uint64_t>(std::floor(bitsPerPixel * static_cast<double>(pixels) / 8.0));
}

// Points keep their stored order here; the frontier step of the Bjontegaard code sorts them
// anyway.
std::vector<RatePoint> ImageCurves::curve(CurveCoder coder) const {
  std::vector<RatePoint> curve;
  for (const CurvePoint& point : points) {
    if (point.coder == coder) curve.push_back({point.bitsPerPixel, point.psnr});
  }
  return curve;
}

ImageCurves evaluateCurves(const std::string& path, const CurveSettings& settings) {
  ImageCurves result;
  ImageCoder coder(settings.threads);
  std::vector<std::string> notes;
  runMeasurement(result, path, coder, "measuring the image's curves",
                 [&] { measure(coder, path, settings, result, notes); });
  // A failed measurement keeps no partial points, but the notes gathered before the failure are
  // still appended.
  if (!result.ok()) result.points.clear();
  result.messages.insert(result.messages.end(), notes.begin(), notes.end());
  return result;
}

std::vector<ImageCurves> evaluateCurveImages(const std::vector<std::string>& paths, const CurveSettings& settings,
                                             unsigned jobs, const BatchProgress& progress) {
  return evaluateEach(paths, settings, jobs, progress, evaluateCurves);
}

}  // namespace filamorph::evaluation
