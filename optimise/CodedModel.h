#ifndef FILAMORPH_OPTIMISE_CODEDMODEL_H
#define FILAMORPH_OPTIMISE_CODEDMODEL_H
// A candidate model of the optimising encoder as the decoder will see it, and
// the converged decode of a file's bytes.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/Status.h"
#include "contours/ContourCoder.h"
#include "reconstruct/Reconstructor.h"

namespace filamorph {

// Every extent pair the optimising encoder writes: one pixel to each side,
// shared by all points of a contour (extent step 0).
inline constexpr int16_t kOptimisedExtent = 1;

// Contours of the analysed table (ascending indices) and the weight step of each.
struct ModelChoice {
  std::vector<int32_t> contours;
  std::vector<int32_t> weightSteps;
};

// A fresh analysis object holding what a file of `choice` carries: the
// chosen contours in table order, each cut to the points its chain carries,
// all selected, with the optimiser's extents, the chosen steps and zero tones.
// Enough to write the file; its normals are not computed.
std::unique_ptr<ContourCoder> codedModel(const ContourCoder& analysed, const ModelChoice& choice);
// The same with the normals the decoder computes: what the file decodes to.
std::unique_ptr<ContourCoder> decodedModel(const ContourCoder& analysed, const ModelChoice& choice);

// Open Coded Image and Reconstruct with the fill-in taken to convergence on a
// file's bytes, as `decode --solver converged` makes them: `decoded` receives
// the model read, `reconstruction` (fresh) its planes and gray plane, solved
// on `threads` threads (as Reconstructor::sweepThreads) with a generator that
// starts at 1.
Status decodeConverged(const std::vector<uint8_t>& bytes, int32_t threads, ContourCoder& decoded,
                       Reconstructor& reconstruction);

}  // namespace filamorph

#endif  // FILAMORPH_OPTIMISE_CODEDMODEL_H
