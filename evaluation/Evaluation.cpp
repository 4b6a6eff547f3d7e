/*
 * Measures one image from start to finish. An ImageCoder analyses the image once and codes the
 * main contour choice, plus every rate choice when a report is wanted. The JPEG whose file size is
 * closest to the main coded file is then measured against the same imported gray plane. measure
 * does the work and throws on failure. evaluateImage runs it through runMeasurement, so the
 * failure lands in the result, and then drops the parts that only the report uses.
 */
#include "evaluation/Evaluation.h"

#include <algorithm>
#include <utility>

#include "commands/CodecPipeline.h"
#include "evaluation/ImageCoder.h"
#include "evaluation/JpegCurve.h"

namespace filamorph::evaluation {
namespace {

void measure(ImageCoder& coder, const std::string& path, const EvaluationSettings& settings, ImageEvaluation& result) {
  ReportPictures pictures;
  // wanted is null without a report, and each step below then skips its pictures.
  ReportPictures* wanted = settings.withReport ? &pictures : nullptr;
  coder.analyse(path, result.times, wanted);
  const Plane<uint8_t>& reference = coder.reference();
  result.width = reference.cols();
  result.height = reference.rows();

  // The main choice goes first so that points.front() is its point; a rate choice equal to it is
  // coded only once by codeEach.
  std::vector<ContourChoice> choices{settings.choice};
  if (settings.withReport) choices.insert(choices.end(), settings.rateChoices.begin(), settings.rateChoices.end());
  const std::vector<CodecPoint> points = coder.codeEach(choices, settings, &result.times, wanted);
  result.codec = points.front();

  const std::array<uint64_t, kJpegQualities> sizes = jpegSizes(reference);
  // The size table from every quality is computed once: here it picks the matched quality, and
  // below it bounds the JPEG curve.
  const int quality = closestQuality(sizes, result.codec.bytes);
  result.jpeg = measureJpeg(reference, quality, true, wanted ? &pictures.jpeg : nullptr);

  if (!wanted) return;
  // Every point after the first belongs to a rate choice, in the order of rateChoices.
  result.rateCurve.assign(points.begin() + 1, points.end());
  // The JPEG curve must reach past the largest codec file, so its limit is the maximum over the
  // main point and every rate point.
  uint64_t largest = result.codec.bytes;
  for (const CodecPoint& point : result.rateCurve) largest = std::max(largest, point.bytes);
  result.jpegCurve = jpegCurve(reference, sizes, largest);
  pictures.original = copyPlane(reference);
  result.pictures = std::move(pictures);
}

}  // namespace

double bitsPerPixel(uint64_t bytes, const Plane<uint8_t>& image) {
  // For example, 12 500 bytes for a 100×100 plane give 12 500·8 / 10 000 = 10 bits per pixel.
  return static_cast<double>(bytes) * 8.0 / static_cast<double>(image.size());
}

std::vector<ContourChoice> standardRateChoices(const ContourChoice& base) {
  std::vector<ContourChoice> choices;
  // Each capped count clears keepAll, and a final choice keeps all contours; only number and
  // keepAll differ from base.
  for (int32_t number : {8, 16, 32, 64, 128, kFileContourLimit}) {
    ContourChoice choice = base;
    choice.keepAll = false;
    choice.number = number;
    choices.push_back(choice);
  }
  ContourChoice all = base;
  all.keepAll = true;
  choices.push_back(all);
  return choices;
}

ImageEvaluation evaluateImage(const std::string& path, const EvaluationSettings& settings) {
  ImageEvaluation result;
  ImageCoder coder(settings.threads);
  runMeasurement(result, path, coder, "measuring the image", [&] { measure(coder, path, settings, result); });
  // A run that stopped partway may have filled some curves or pictures, so a failed image keeps
  // none of them.
  if (!result.ok()) {
    result.pictures.reset();
    result.rateCurve.clear();
    result.jpegCurve.clear();
  }
  return result;
}

}  // namespace filamorph::evaluation
