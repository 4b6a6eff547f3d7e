/*
 * Runs each CodecPipeline step for the command line and turns a failing Status into a thrown
 * StatusError, so a step that returns has succeeded. Steps that read a named input go through the
 * two-argument require, which attaches the input's path and display name to the failure; the other
 * steps pass their status to throwIfFailed unchanged. Opening or inspecting a coded file first
 * sets the pipeline's pixel limit, and compressToFile alone hands its Status back instead of
 * throwing.
 */
#include "cli/CodecRun.h"

#include "base/StatusError.h"
#include "cli/ExitCodes.h"

namespace filamorph::cli {
namespace {

void require(const Status& status, const InputFile& in) {
  if (status) return;
  // The import shows its refusal itself, as the window does; saying it twice helps no one.
  if (status.kind() == ErrorKind::UnsupportedPixelFormat) throw StatusError(ErrorKind::UnsupportedPixelFormat, "");
  throw StatusError(status.withPathNamed(in.path(), in.displayName()));
}

void require(const Status& status) {
  throwIfFailed(status);
}

}  // namespace

void CodecRun::analyseBitmap(const InputFile& in, AnalysisStage stage) {
  require(pipeline_.analyse(in.path(), stage), in);
}

void CodecRun::selectContours(const ContourChoice& choice) {
  require(pipeline_.select(choice));
}

OptimiseReport CodecRun::optimise(const OptimiseSettings& settings) {
  OptimiseReport report;
  require(pipeline_.optimise(settings, report));
  return report;
}

void CodecRun::openCodedImage(const InputFile& in, int64_t maxPixels, CodecPipeline::CodedFileUse use) {
  // The limit is set before the read, so each call reads under its own maxPixels and not under one
  // left by an earlier call on the same pipeline.
  pipeline_.setMaxCodedPixels(maxPixels);
  require(pipeline_.readCodedFile(in.path(), use), in);
}

CodedFileInfo CodecRun::readCodedFileInfo(const InputFile& in, int64_t maxPixels) {
  pipeline_.setMaxCodedPixels(maxPixels);
  CodedFileInfo info;
  require(pipeline_.readCodedFileInfo(in.path(), info), in);
  return info;
}

Status CodecRun::compressToFile(const std::string& path, ContourCoder::CodedFileSummary* summary) {
  // The write's Status is returned rather than thrown, so the caller decides what a failed write
  // means.
  return pipeline_.writeCodedFile(path, summary);
}

void CodecRun::reconstruct(const SweepObserver& observer) {
  require(pipeline_.reconstruct(observer));
}

ConvergedSolveReport CodecRun::reconstructConverged() {
  ConvergedSolveReport report;
  require(pipeline_.reconstructConverged(report));
  return report;
}

}  // namespace filamorph::cli
