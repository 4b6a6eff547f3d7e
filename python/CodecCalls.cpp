/*
 * Runs the codec's steps for the Python calls on plain C++ values, each call with a fresh
 * CodecPipeline. Pictures reach the pipeline as temporary .bmp files. Coded bytes are written to
 * or read back from temporary .flm files. Failures that name those files have the path replaced by
 * a fixed phrase. The order within a call follows the pipeline: analyse to a stage, then select or
 * optimise, then write. For decoding, the bytes are opened first and then reconstructed.
 */
#include "python/CodecCalls.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "base/TemporaryFile.h"
#include "image/BmpFile.h"

namespace filamorph::python {
namespace {

// The name callers see in messages instead of a temporary path.
constexpr const char* kPictureName = "the image";
constexpr const char* kCodedName = "the coded data";

// The copy is allocated fresh with the source's shape; memcpy is skipped when the plane is empty.
Plane<uint8_t> copyOf(const Plane<uint8_t>& plane) {
  Plane<uint8_t> copy;
  copy.allocate(plane.rows(), plane.cols());
  if (plane.size() > 0) std::memcpy(copy.data(), plane.data(), plane.size());
  return copy;
}

Status writeBytes(const std::string& path, std::span<const uint8_t> bytes) {
  // trunc discards any earlier content of the file.
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  stream.close();
  // The stream's state is checked after close, so a failure to open, write or flush is reported
  // here.
  if (!stream) return Status::failure(ErrorKind::InputOutput, "cannot write a temporary file " + path);
  return Status::success();
}

Status readBytes(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream stream(path, std::ios::binary);
  // Reads the whole file. A stream that failed to open is neither good nor at its end, so that
  // case returns a failure.
  bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  if (!stream.good() && !stream.eof()) return Status::failure(ErrorKind::InputOutput, "cannot read " + path);
  return Status::success();
}

// Opens picture in pipeline and runs its analysis up to stage.
Status analyseBitmap(const Bitmap& picture, AnalysisStage stage, CodecPipeline& pipeline) {
  TemporaryFile file(".bmp");
  if (!file.status()) return file.status();
  if (Status written = writeBmpFile(file.path(), picture); !written) return written;
  if (Status analysed = pipeline.analyse(file.path(), stage); !analysed) {
    // The temporary path in the message becomes "the image".
    return analysed.withPathNamed(file.path(), kPictureName);
  }
  return Status::success();
}

// Compress to File into a temporary file, whose bytes are the result.
Status writeCoded(CodecPipeline& pipeline, std::vector<uint8_t>& coded) {
  TemporaryFile file(".flm");
  if (!file.status()) return file.status();
  if (Status written = pipeline.writeCodedFile(file.path()); !written) {
    return written.withPathNamed(file.path(), kCodedName);
  }
  return readBytes(file.path(), coded);
}

// Hands the coded bytes to read as a file, which messages call by kCodedName.
template <typename Read>
Status readCodedBytes(std::span<const uint8_t> coded, const Read& read) {
  TemporaryFile file(".flm");
  if (!file.status()) return file.status();
  if (Status written = writeBytes(file.path(), coded); !written) return written;
  return read(file.path()).withPathNamed(file.path(), kCodedName);
}

// The memory of the solve to come is checked before any plane is made.
Status openCoded(std::span<const uint8_t> coded, Solver solver, CodecPipeline& pipeline) {
  // The use is fixed from the solver before the file is read, so readCodedFile can check the
  // solve's memory first.
  const CodecPipeline::CodedFileUse use = CodecPipeline::solvingWith(solver);
  return readCodedBytes(coded, [&](const std::string& path) { return pipeline.readCodedFile(path, use); });
}

}  // namespace

Status encodePicture(const Bitmap& picture, const ContourChoice& choice, std::vector<uint8_t>& coded) {
  CodecPipeline pipeline;
  // Analysis stops once the model is built, so that the selection can still choose its contours.
  if (Status analysed = analyseBitmap(picture, AnalysisStage::ModelBuilt, pipeline); !analysed) {
    return analysed;
  }
  if (Status selected = pipeline.select(choice); !selected) return selected;
  return writeCoded(pipeline, coded);
}

Status optimisePicture(const Bitmap& picture, const OptimiseSettings& settings, const ContourChoice& choice,
                       std::vector<uint8_t>& coded, OptimiseReport& report) {
  CodecPipeline pipeline;
  if (Status analysed = analyseBitmap(picture, AnalysisStage::ModelBuilt, pipeline); !analysed) {
    return analysed;
  }
  // Only the tones-only run takes the caller's selection. Otherwise the optimiser chooses the
  // contours itself.
  if (settings.tonesOnly) {
    if (Status selected = pipeline.select(choice); !selected) return selected;
  }
  if (Status optimised = pipeline.optimise(settings, report); !optimised) return optimised;
  return writeCoded(pipeline, coded);
}

Status decodeCodedFile(std::span<const uint8_t> coded, Solver solver, Plane<uint8_t>& image) {
  CodecPipeline pipeline;
  if (Status opened = openCoded(coded, solver, pipeline); !opened) return opened;
  ConvergedSolveReport report;
  // The converged report is filled only on that path and is dropped afterwards.
  const Status solved = solver == Solver::Converged ? pipeline.reconstructConverged(report) : pipeline.reconstruct();
  if (!solved) return solved;
  // The plane is moved out, since the pipeline ends with this call.
  image = std::move(pipeline.reconstruction().grayPlane);
  return Status::success();
}

Status analysePicture(const Bitmap& picture, const ContourChoice& choice, PictureAnalysis& analysis) {
  CodecPipeline pipeline;
  if (Status analysed = analyseBitmap(picture, AnalysisStage::EdgesDetected, pipeline); !analysed) {
    return analysed;
  }
  // Later stages may work on the gray plane, so it is taken as Detect Contours leaves it.
  analysis.smoothed = copyOf(pipeline.analysis().grayPlane);
  analysis.edges = copyOf(pipeline.analysis().edgeMap);
  // Continues the same pipeline from the edge stage to the model.
  if (Status built = pipeline.advanceTo(AnalysisStage::ModelBuilt); !built) return built;
  if (Status selected = pipeline.select(choice); !selected) return selected;
  analysis.gray = copyOf(pipeline.importedGray());
  analysis.contours = pipeline.analysis().contours;
  // The depth and sparseness planes are moved out; the pipeline is not used after this.
  analysis.depth = std::move(pipeline.reconstruction().depthPlane);
  analysis.sparseness = std::move(pipeline.reconstruction().sparsenessPlane);
  return Status::success();
}

Status describeCodedFile(std::span<const uint8_t> coded, CodedFileInfo& info) {
  CodecPipeline pipeline;
  // Reads only the file's facts, through the same temporary-file path as decoding.
  return readCodedBytes(coded, [&](const std::string& path) { return pipeline.readCodedFileInfo(path, info); });
}

}  // namespace filamorph::python
