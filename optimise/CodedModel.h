#ifndef FILAMORPH_OPTIMISE_CODEDMODEL_H
#define FILAMORPH_OPTIMISE_CODEDMODEL_H
// A candidate model of the optimising encoder as the decoder will see it, and
// the bytes of its file.

#include <cstdint>
#include <memory>
#include <vector>

#include "contours/ContourCoder.h"

namespace filamorph {

// Every extent pair the optimising encoder writes: one pixel to each side,
// shared by all points of a contour (extent step 0).
inline constexpr int16_t kOptimisedExtent = 1;

// Contours of the analysed table (ascending indices) and the weight step of each.
struct ModelChoice {
  std::vector<int32_t> contours;
  std::vector<int32_t> weightSteps;
};

// A fresh analysis object holding what a file of `choice` decodes to: the
// chosen contours in table order, each cut to the points its chain carries,
// all selected, with the optimiser's extents, the chosen steps, zero tones,
// and the normals the decoder computes.
std::unique_ptr<ContourCoder> decodedModel(const ContourCoder& analysed, const ModelChoice& choice);

}  // namespace filamorph

#endif  // FILAMORPH_OPTIMISE_CODEDMODEL_H
