/*
 * Codes one analysed image under each requested setting. For each contour choice or optimisation
 * it writes a coded file, reads it back in a fresh decoding pipeline, and measures the
 * reconstruction against the encoder's imported gray plane. analyse must run first, because
 * reference and every coding step use encoder_, and each analyse replaces that encoder. code and
 * codeOptimised both end in writeAndMeasure, which picks the solvers and fills times and pictures.
 * Every coded file's path is kept with a readable name so withFileNames can rewrite messages.
 * Failures are thrown as StatusError.
 */
#include "evaluation/ImageCoder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

#include "base/StatusError.h"
#include "base/TemporaryFile.h"
#include "evaluation/Metrics.h"

namespace filamorph::evaluation {
namespace {

// The edge-map and model views draw gray pictures: any one channel holds the level.
Plane<uint8_t> grayOfView(const Bitmap& picture) {
  Plane<uint8_t> gray;
  gray.allocate(picture.height, picture.width);
  // After to24 each pixel takes three bytes, and the first byte of pixel i's three is taken as its
  // gray level.
  const Bitmap bgr = picture.to24();
  for (std::size_t i = 0; i < gray.size(); ++i) gray.data()[i] = bgr.pixels[3 * i];
  return gray;
}

}  // namespace

Plane<uint8_t> copyPlane(const Plane<uint8_t>& source) {
  Plane<uint8_t> copy;
  copy.allocate(source.rows(), source.cols());
  // The size check keeps memcpy from being given the pointers of an empty plane.
  if (source.size() > 0) std::memcpy(copy.data(), source.data(), source.size());
  return copy;
}

void ImageCoder::analyse(const std::string& path, StageTimes& times, ReportPictures* pictures) {
  encoder_ = std::make_unique<CodecPipeline>(threads_);
  // The analysis stops at the edge stage first, so the edge-map view is captured before the
  // pipeline moves on to the model.
  throwIfFailed(encoder_->analyse(path, AnalysisStage::EdgesDetected));
  if (pictures) pictures->edges = grayOfView(encoder_->session().image2.picture);
  throwIfFailed(encoder_->advanceTo(AnalysisStage::ModelBuilt));
  // These are the times of the analysis stages only; code later adds the model time of each
  // selection.
  times = encoder_->times();
}

CodecPoint ImageCoder::code(const ContourChoice& choice, const EvaluationSettings& solvers, StageTimes* times,
                            ReportPictures* pictures) {
  // The snapshot before select lets only this choice's share of model time be added to times.
  const StageTimes before = encoder_->times();
  throwIfFailed(encoder_->select(choice));
  // Taken after select, so the model picture shows this choice's selection.
  if (pictures) pictures->model = grayOfView(encoder_->session().image2.picture);
  CodecPoint point = writeAndMeasure("--keep " + choice.label(), solvers, times, pictures);
  point.keep = choice.label();
  if (times) times->model += encoder_->times().model - before.model;
  return point;
}

std::vector<CodecPoint> ImageCoder::codeEach(const std::vector<ContourChoice>& choices,
                                             const EvaluationSettings& solvers, StageTimes* times,
                                             ReportPictures* pictures) {
  std::vector<ContourChoice> order;
  for (const ContourChoice& choice : choices) {
    // First appearances are kept, so each distinct choice is coded once.
    if (std::find(order.begin(), order.end(), choice) == order.end()) order.push_back(choice);
  }
  // keepAll choices move to the front and the rest keep their order, so {16, all, 8} is coded as
  // {all, 16, 8}.
  std::stable_partition(order.begin(), order.end(), [](const ContourChoice& c) { return c.keepAll; });
  std::vector<CodecPoint> coded;
  for (const ContourChoice& choice : order) {
    // Only the coded choice equal to choices.front() gets times and pictures; duplicates are gone,
    // so it is a single choice.
    const bool first = choice == choices.front();
    coded.push_back(code(choice, solvers, first ? times : nullptr, first ? pictures : nullptr));
  }
  std::vector<CodecPoint> points;
  for (const ContourChoice& choice : choices) {
    // Each requested choice, duplicates included, maps back to its coded point by position. For
    // example, {8, all, 8} codes {all, 8} and returns {coded[1], coded[0], coded[1]}.
    points.push_back(coded[static_cast<std::size_t>(std::find(order.begin(), order.end(), choice) - order.begin())]);
  }
  return points;
}

CodecPoint ImageCoder::codeOptimised(const OptimiseSettings& optimise, const std::string& setting,
                                     const EvaluationSettings& solvers, OptimiseReport& report) {
  // optimise takes the place of select, so this path records no model picture or times.
  throwIfFailed(encoder_->optimise(optimise, report));
  return writeAndMeasure(setting, solvers, nullptr, nullptr);
}

CodecPoint ImageCoder::writeAndMeasure(const std::string& setting, const EvaluationSettings& solvers, StageTimes* times,
                                       ReportPictures* pictures) {
  // The snapshot lets writing report only this file's write.
  const StageTimes before = encoder_->times();
  const TemporaryFile coded(".flm");
  throwIfFailed(coded.status());
  // The name is recorded before writing, so a failure while writing can already be reported under
  // the setting's name.
  codedFileNames_.emplace_back(coded.path(), "the coded file of " + setting);
  throwIfFailed(encoder_->writeCodedFile(coded.path()));

  CodecPoint point;
  // The size is read from disk, so it is the byte count a separate run would store; file_size
  // throws filesystem_error if it cannot read it.
  point.bytes = std::filesystem::file_size(coded.path());
  point.bitsPerPixel = bitsPerPixel(point.bytes, reference());

  CodecPipeline decoder(threads_);
  // The converged solver's peak covers the exact sweeps' that run before it.
  const CodecPipeline::CodedFileUse use = solvers.convergedSolver ? CodecPipeline::CodedFileUse::ConvergedSolve
                                          : solvers.exactSolver   ? CodecPipeline::CodedFileUse::ExactSweeps
                                                                  : CodecPipeline::CodedFileUse::ModelPlanes;
  if (Status read = decoder.readCodedFile(coded.path(), use); !read) {
    throw StatusError(Status::failure(ErrorKind::CodecStep, "the coded file does not read back: " + read.message()));
  }
  // The counts come from the file as the decoder read it, not from the encoder's state.
  for (const Contour& contour : decoder.analysis().contours) {
    ++point.contours;
    point.points += contour.pointCount;
  }

  // The sweeps run before the converged solve, and both leave their result in
  // decoder.reconstruction(), so each result is measured right after its solver.
  if (solvers.exactSolver) {
    throwIfFailed(decoder.reconstruct());
    point.sweeps = decoder.reconstruction().sweepCount;
    const Plane<uint8_t>& result = measuredResult(decoder.reconstruction());
    point.psnr = psnr(reference(), result);
    point.ssim = ssim(reference(), result);
    if (pictures) pictures->reconstruction = copyPlane(result);
  } else {
    // NaN marks a measurement that was not taken, as distinct from a real value.
    point.psnr = std::numeric_limits<double>::quiet_NaN();
    point.ssim = std::numeric_limits<double>::quiet_NaN();
  }
  if (solvers.convergedSolver) {
    ConvergedSolveReport report;
    throwIfFailed(decoder.reconstructConverged(report));
    point.convergedSteps = report.iterations;
    const Plane<uint8_t>& result = measuredResult(decoder.reconstruction());
    point.convergedPsnr = psnr(reference(), result);
    point.convergedSsim = ssim(reference(), result);
    // The converged result supplies the picture only when the sweeps did not.
    if (pictures && !solvers.exactSolver) pictures->reconstruction = copyPlane(result);
  }

  if (times) {
    // writing is this file's difference; reading and both reconstruction times are taken whole
    // from the fresh decoder, which did nothing else.
    times->writing = encoder_->times().writing - before.writing;
    times->reading = decoder.times().reading;
    times->reconstruction = decoder.times().reconstruction;
    times->convergedReconstruction = decoder.times().convergedReconstruction;
  }
  return point;
}

const Plane<uint8_t>& ImageCoder::measuredResult(const Reconstructor& decoded) const {
  const Plane<uint8_t>& result = decoded.grayPlane;
  // The size is checked before the metrics, so PSNR and SSIM never compare planes of different
  // sizes.
  if (result.rows() != reference().rows() || result.cols() != reference().cols()) {
    throw StatusError(Status::failure(ErrorKind::CodecStep, "the reconstruction differs in size from the image"));
  }
  return result;
}

std::string ImageCoder::withFileNames(std::string message) const {
  Status named = Status::failure(ErrorKind::CodecStep, std::move(message));
  // Each recorded pair of path and name is applied in turn, so every temporary path in the message
  // is shown by its setting.
  for (const auto& [path, name] : codedFileNames_) named = named.withPathNamed(path, name);
  return named.message();
}

}  // namespace filamorph::evaluation
