/*
 * Drives one picture or coded file through the session's steps and adds each step's Stopwatch
 * reading to times_; most steps run inside runStatusStep with a description of the activity.
 * analyse opens a bitmap, copies the imported gray plane and sets reached_ to Opened. advanceTo
 * then runs detection, tracing and model building in that fixed order, moving reached_ forward
 * after each success, so a later call resumes where the last stopped. optimise refuses unless
 * reached_ is ModelBuilt. The readers, the optimiser and the reconstructors check memory through
 * MemoryCheck before planes or solver buffers are made.
 */
#include "commands/CodecPipeline.h"

#include <chrono>
#include <cstring>
#include <filesystem>

#include "base/StatusError.h"
#include "commands/MemoryCheck.h"

namespace filamorph {
namespace {

// Starts timing when constructed; milliseconds() reads the elapsed steady-clock time without
// stopping it.
class Stopwatch {
 public:
  double milliseconds() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The failure for a session step that returns false or lacks its data, e.g. "Trace Contours could
// not run".
Status stepFailed(const std::string& step) {
  return Status::failure(ErrorKind::CodecStep, step + " could not run");
}

}  // namespace

// Zero for an empty image instead of dividing by zero; e.g. 1200 bytes over 40 x 30 = 1200 pixels
// gives 9600 / 1200 = 8.0.
double CodedFileInfo::bitsPerPixel() const {
  const double pixels = static_cast<double>(width) * static_cast<double>(height);
  return pixels > 0 ? static_cast<double>(bytes) * 8.0 / pixels : 0.0;
}

std::string ContourChoice::label() const {
  return keepAll ? "all" : std::to_string(number);
}

// session_ takes references to the two owned objects, which exist by then because they are
// declared, and so constructed, before it.
CodecPipeline::CodecPipeline(int32_t threads)
    : stageThreads_(threads),
      analysis_(std::make_unique<ContourCoder>()),
      reconstruction_(std::make_unique<Reconstructor>()),
      session_(*analysis_, *reconstruction_) {
  // The analysis object keeps a pointer to this member, so it is valid only while the pipeline
  // lives.
  analysis_->workThreads = &stageThreads_;
  // optimise falls back on this count when its settings ask for 0 threads.
  reconstruction_->sweepThreads = threads;
}

Status CodecPipeline::analyse(const std::string& picturePath, AnalysisStage stage) {
  return runStatusStep("opening " + picturePath, [&] {
    const Stopwatch import;
    // Cleared first so that a failed open leaves no stage reached, and advanceTo refuses to run.
    reached_.reset();
    picturePath_ = picturePath;
    picture_ = std::make_unique<BitmapInput>(picturePath);
    if (!picture_->status()) return picture_->status();
    // picture_->path() may differ from the caller's picturePath, so both are passed into the
    // error.
    if (Status opened = session_.openImage(picture_->path()); !opened) {
      if (opened.kind() == ErrorKind::UnsupportedPixelFormat) {
        return opened.withMessage(picturePath +
                                  ": unsupported pixel format (bitmaps must have 8 or 24 bits per pixel)");
      }
      return opened.withPathNamed(picture_->path(), picturePath);
    }
    // A separate copy, because later stages work on grayPlane; optimise fits against this one.
    importedGray_.allocate(analysis_->grayPlane.rows(), analysis_->grayPlane.cols());
    if (importedGray_.size() > 0) std::memcpy(importedGray_.data(), analysis_->grayPlane.data(), importedGray_.size());
    times_.import += import.milliseconds();
    reached_ = AnalysisStage::Opened;
    // With stage Opened this returns success at once.
    return advanceTo(stage);
  });
}

Status CodecPipeline::advanceTo(AnalysisStage stage) {
  return runStatusStep("analysing the image", [&] {
    if (!reached_) return stepFailed("Open Image");
    // Relies on AnalysisStage being declared in command order, so >= means the stage is already
    // passed.
    if (*reached_ >= stage) return Status::success();
    // Each block runs only from its own starting stage and falls through to the next; e.g. from
    // Opened asking for ModelBuilt runs all three steps, while from Traced only the last one runs.
    if (*reached_ == AnalysisStage::Opened) {
      const Stopwatch detection;
      if (Status detected = session_.detectContours(); !detected) {
        return detected.withPathNamed(picture_->path(), picturePath_);
      }
      // Detection can succeed yet leave no edges; that counts as a failure of this step.
      if (!session_.hasEdges()) return stepFailed("Detect Contours");
      times_.detection += detection.milliseconds();
      reached_ = AnalysisStage::EdgesDetected;
      if (stage == AnalysisStage::EdgesDetected) return Status::success();
    }
    if (*reached_ == AnalysisStage::EdgesDetected) {
      const Stopwatch tracing;
      if (!session_.traceContours()) return stepFailed("Trace Contours");
      times_.tracing += tracing.milliseconds();
      reached_ = AnalysisStage::Traced;
      if (stage == AnalysisStage::Traced) return Status::success();
    }
    // Reached only with reached_ Traced and stage ModelBuilt, since lower targets returned above.
    const Stopwatch model;
    if (!session_.obtainFilamorph()) return stepFailed("Obtain Filamorph");
    times_.model += model.milliseconds();
    reached_ = AnalysisStage::ModelBuilt;
    return Status::success();
  });
}

Status CodecPipeline::select(const ContourChoice& choice) {
  return runStatusStep("selecting contours", [&] {
    // keepAll leaves the model and its planes as Obtain Filamorph made them.
    if (choice.keepAll) return Status::success();
    const Stopwatch model;
    if (!session_.selectContours(choice.lengthWeight, choice.curvatureWeight, choice.contrastWeight, choice.number)) {
      return stepFailed("The contour selection");
    }
    // The planes are laid again so that only the selected contours reach them.
    if (!session_.layModel()) return stepFailed("Laying the selected contours into the model planes");
    times_.model += model.milliseconds();
    return Status::success();
  });
}

Status CodecPipeline::optimise(const OptimiseSettings& settings, OptimiseReport& report) {
  if (reached_ != AnalysisStage::ModelBuilt) return stepFailed("Obtain Filamorph");
  // 64-bit product, so large sides cannot overflow; e.g. 1000 x 1000 asks for 48,000,000 bytes
  // beyond the converged solver's peak.
  const uint64_t pixels = static_cast<uint64_t>(analysis_->height) * static_cast<uint64_t>(analysis_->width);
  if (Status memory = requireSolveMemory("optimising the model", Solver::Converged, pixels * kOptimiserBytesPerPixel);
      !memory) {
    return memory;
  }
  const Stopwatch model;
  OptimiseSettings withThreads = settings;
  if (withThreads.threads == 0) withThreads.threads = reconstruction_->sweepThreads;
  Status optimised = optimiseModel(*analysis_, importedGray_, withThreads, report);
  times_.model += model.milliseconds();
  return optimised;
}

Status CodecPipeline::writeCodedFile(const std::string& path, ContourCoder::CodedFileSummary* summary) {
  return runStatusStep("writing " + path, [&] {
    const Stopwatch writing;
    Status written = session_.compressToFile(path, summary);
    times_.writing += writing.milliseconds();
    return written;
  });
}

Status CodecPipeline::requireMemory(const std::string& activity, const std::string& what, uint64_t bytes) const {
  return filamorph::requireMemory(activity, what, bytes, analysis_->height, analysis_->width);
}

Status CodecPipeline::requireSolveMemory(const std::string& activity, Solver solver, uint64_t besides) const {
  return filamorph::requireSolveMemory(activity, solver, analysis_->height, analysis_->width, besides);
}

Status CodecPipeline::readCodedFile(const std::string& path, CodedFileUse use) {
  return runStatusStep("reading " + path, [&] {
    const Stopwatch reading;
    CodedFileReading options;
    options.maxPixels = maxCodedPixels_;
    options.unknownSegmentIsMalformed = true;
    // maxPixels refuses an oversized declared image while reading, before any plane is laid.
    if (Status read = session_.readCodedImage(path, options); !read) return read;
    // The size is checked after reading, since a file may hold no size segment.
    if (analysis_->width <= 0 || analysis_->height <= 0) {
      return Status::failure(ErrorKind::MalformedFile, "Cannot read " + path + ": it holds no image size.");
    }
    // ModelOnly skips both the memory check and laying the planes, so its cost follows the file.
    if (use != CodedFileUse::ModelOnly) {
      const uint64_t pixels = static_cast<uint64_t>(analysis_->width) * static_cast<uint64_t>(analysis_->height);
      const uint64_t model = pixels * kModelBytesPerPixel;
      // e.g. a 100 x 50 image needs 5000 x 5 = 25000 bytes of model planes, alone for ModelPlanes
      // or added to the chosen solver's peak.
      const Status fits =
          use == CodedFileUse::ModelPlanes
              ? requireMemory("decoding", "the model planes", model)
              : requireSolveMemory("decoding", use == CodedFileUse::ConvergedSolve ? Solver::Converged : Solver::Exact,
                                   model);
      if (!fits) return fits;
      if (!session_.layCodedImage()) return stepFailed("Open Coded Image");
    }
    times_.reading += reading.milliseconds();
    return Status::success();
  });
}

Status CodecPipeline::readCodedFileInfo(const std::string& path, CodedFileInfo& info) {
  std::error_code error;
  // The non-throwing overload, so a missing file fails as InputOutput before any reading.
  const std::uintmax_t bytes = std::filesystem::file_size(path, error);
  if (error) return Status::failure(ErrorKind::InputOutput, "Cannot read " + path + ": " + error.message() + ".");
  if (Status read = readCodedFile(path, CodedFileUse::ModelOnly); !read) return read;
  // Reset so that no field from an earlier call survives.
  info = CodedFileInfo{};
  info.width = analysis_->width;
  info.height = analysis_->height;
  info.bytes = bytes;
  // Counted from the rebuilt contour table, so the totals describe what the file carries.
  for (const Contour& contour : analysis_->contours) {
    ++info.contours;
    info.points += contour.pointCount;
  }
  return Status::success();
}

Status CodecPipeline::reconstruct(const SweepObserver& observer) {
  return runStatusStep("reconstructing the image", [&] {
    if (!session_.hasModelPlanes()) return stepFailed("Reconstruct");
    if (Status fits = requireSolveMemory("reconstructing", Solver::Exact); !fits) return fits;
    const Stopwatch solve;
    // A fresh generator each run, so repeated runs give the same result.
    dither_ = DitherGenerator();
    // A false return from the session is reported as cancellation.
    if (!session_.reconstruct(dither_, observer)) {
      return Status::failure(ErrorKind::Cancelled, "Reconstruct was cancelled");
    }
    times_.reconstruction += solve.milliseconds();
    return Status::success();
  });
}

Status CodecPipeline::reconstructConverged(ConvergedSolveReport& report) {
  return runStatusStep("reconstructing the image", [&] {
    if (!session_.hasModelPlanes()) return stepFailed("Reconstruct");
    if (Status fits = requireSolveMemory("reconstructing", Solver::Converged); !fits) return fits;
    const Stopwatch solve;
    dither_ = DitherGenerator();
    // Unlike reconstruct, a false return here is a CodecStep failure.
    if (!session_.reconstructConverged(dither_, report)) return stepFailed("Reconstruct");
    times_.convergedReconstruction += solve.milliseconds();
    return Status::success();
  });
}

}  // namespace filamorph
