/*
 * Builds the model a file of a chosen set of contours would carry, and decodes a file's bytes into
 * a converged reconstruction. codedModel copies the image size and, per chosen contour, its
 * leading points with the fixed extents; decodedModel adds the normals on top of it.
 * decodeConverged reads the bytes, computes normals, sizes and allocates the reconstructor's
 * planes, renders the model into them, sets the parameters and solves, in that order.
 */
#include "optimise/CodedModel.h"

#include <cstddef>

#include "codecfile/CodedBytes.h"
#include "codecfile/CodedContourPlan.h"
#include "reconstruct/DitherGenerator.h"
#include "reconstruct/ReconstructParameters.h"

namespace filamorph {

std::unique_ptr<ContourCoder> codedModel(const ContourCoder& analysed, const ModelChoice& choice) {
  auto model = std::make_unique<ContourCoder>();
  model->width = analysed.width;
  model->height = analysed.height;
  model->rows = analysed.rows;
  model->cols = analysed.cols;
  model->contours.reserve(choice.contours.size());
  for (std::size_t i = 0; i < choice.contours.size(); ++i) {
    // Every entry of choice.contours must be a valid index into analysed.contours, and weightSteps
    // must be at least as long.
    const Contour& source = analysed.contours[static_cast<std::size_t>(choice.contours[i])];
    // Only the first count points are copied, so the source must hold at least that many.
    const int32_t count = codedPointCount(source, analysed.rows, analysed.cols);
    Contour contour;
    contour.selected = 1;
    contour.pointCount = count;
    contour.extentStep = 0;
    contour.weightStep = choice.weightSteps[i];
    contour.points.reserve(static_cast<std::size_t>(count));
    for (int32_t j = 0; j < count; ++j) {
      const ContourPoint& from = source.points[static_cast<std::size_t>(j)];
      ContourPoint point;
      point.row = from.row;
      point.col = from.col;
      point.leftExtent = kOptimisedExtent;
      point.rightExtent = kOptimisedExtent;
      contour.points.push_back(point);
    }
    model->contours.push_back(std::move(contour));
  }
  // Kept equal to the number of contours pushed above.
  model->contourCount = static_cast<int32_t>(model->contours.size());
  return model;
}

std::unique_ptr<ContourCoder> decodedModel(const ContourCoder& analysed, const ModelChoice& choice) {
  std::unique_ptr<ContourCoder> model = codedModel(analysed, choice);
  model->computeNormals();
  return model;
}

Status decodeConverged(const std::vector<uint8_t>& bytes, int32_t threads, ContourCoder& decoded,
                       Reconstructor& reconstruction) {
  // On a read failure the reconstructor is left untouched.
  if (Status read = readCodedBytes(bytes, decoded); !read) return read;
  // Must come before renderModel: the walk takes its step directions from each point's normal.
  decoded.computeNormals();
  // Both the width and the column count come from the decoded width, and likewise for the height.
  reconstruction.width = reconstruction.cols = decoded.width;
  reconstruction.height = reconstruction.rows = decoded.height;
  reconstruction.sweepThreads = threads;
  reconstruction.allocateModelPlanes();
  decoded.renderModel(reconstruction.sparsenessPlane, reconstruction.depthPlane);
  setReconstructParameters(reconstruction);
  DitherGenerator generator;
  reconstruction.solveConverged(generator);
  return Status::success();
}

}  // namespace filamorph
