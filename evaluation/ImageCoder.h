#ifndef FILAMORPH_EVALUATION_IMAGECODER_H
#define FILAMORPH_EVALUATION_IMAGECODER_H
// The analysis of one image, run once and then coded, decoded and measured
// under each setting asked for.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commands/CodecPipeline.h"
#include "evaluation/Evaluation.h"
#include "image/Plane.h"

namespace filamorph::evaluation {

// A copy of a plane (planes do not copy themselves).
Plane<uint8_t> copyPlane(const Plane<uint8_t>& source);

// Every step throws StatusError on a failure, for the measurement that runs it to record.
class ImageCoder {
 public:
  explicit ImageCoder(int32_t threads) : threads_(threads) {}
  // The imported gray plane of the last analysis (there must be one).
  const Plane<uint8_t>& reference() const { return encoder_->importedGray(); }

  // Open Image to Obtain Filamorph; pictures, when given, receive the edge
  // map. A second analysis starts over in a fresh pipeline, as a separate
  // run of the program would.
  void analyse(const std::string& path, StageTimes& times, ReportPictures* pictures);

  // The selection, the file, and the file decoded and reconstructed by a
  // fresh pipeline with each solver that solvers asks for. times, when given,
  // receive the model, writing, reading and reconstruction times of this
  // choice; pictures its model and reconstruction.
  CodecPoint code(const ContourChoice& choice, const EvaluationSettings& solvers, StageTimes* times,
                  ReportPictures* pictures);

  // The optimising encoder in place of the selection (see
  // CodecPipeline::optimise), then the file measured as code() measures it;
  // setting names the file in messages.
  CodecPoint codeOptimised(const OptimiseSettings& optimise, const std::string& setting,
                           const EvaluationSettings& solvers, OptimiseReport& report);

  // Each choice coded as code() does, in an order that makes every file as
  // a separate run would: "all" first, since it codes the contours as
  // tracing left them, before any selection has ranked them; a choice given
  // twice is coded once. The points in the order of choices; the first
  // choice's times and pictures go where given.
  std::vector<CodecPoint> codeEach(const std::vector<ContourChoice>& choices, const EvaluationSettings& solvers,
                                   StageTimes* times, ReportPictures* pictures);

  // Messages name the temporary coded files; the reader knows them by their setting.
  std::string withFileNames(std::string message) const;

 private:
  // Compress to File of the model as it stands, then the file measured as
  // code() says; setting names the file in messages.
  CodecPoint writeAndMeasure(const std::string& setting, const EvaluationSettings& solvers, StageTimes* times,
                             ReportPictures* pictures);
  const Plane<uint8_t>& measuredResult(const Reconstructor& decoded) const;

  std::unique_ptr<CodecPipeline> encoder_;
  int32_t threads_;
  std::vector<std::pair<std::string, std::string>> codedFileNames_;
};

}  // namespace filamorph::evaluation

#endif  // FILAMORPH_EVALUATION_IMAGECODER_H
