#ifndef FILAMORPH_OPTIMISE_OPTIMISINGENCODER_H
#define FILAMORPH_OPTIMISE_OPTIMISINGENCODER_H
// The optimising encoder: contours, extents, steps and stored tones chosen for
// the converged reconstruction's error per bit, in the file format's own fields.

#include <cstdint>
#include <functional>

#include "base/Status.h"
#include "contours/ContourCoder.h"
#include "image/Plane.h"
#include "optimise/RateTarget.h"

namespace filamorph {

struct OptimiseSettings {
  RateTarget target;
  // Only the stored tones of the current selection, whose contours, extents
  // and steps stay: a file of the same size that reconstructs better.
  bool tonesOnly = false;
  // 1 or more, or 0 for one per processor (at most two); the file is the same
  // bytes with any.
  int32_t threads = 0;
  // Called on the calling thread with the share of the work done, 0 to 1.
  std::function<void(double done)> progress;
};

struct OptimiseReport {
  int32_t contours = 0;
  int64_t points = 0;
  uint64_t bytes = 0;
  double bitsPerPixel = 0.0;
  // The converged reconstruction of the file against the original gray plane.
  double expectedPsnr = 0.0;
  double multiplier = 0.0;  // the Lagrange multiplier the choice was made at
  // Contours by weight step: one triple for all points (0), or one per 1, 2,
  // 4, ... points.
  int32_t sharedTriples = 0;
  int32_t steppedTriples = 0;
  int32_t solves = 0;  // linear solves of the fill-in, forward and adjoint
  // False when a size or PSNR target could not be met; the report then holds
  // the nearest choice.
  bool targetReached = true;
};

// Chooses a model for `original` from the contours that `analysed` traced and
// modelled (Obtain Filamorph, whatever its selection), and leaves it in
// `analysed`: the chosen contours selected, the rest not, every point's
// extents and quantised weights set, and each contour's steps. Writing the
// analysis object then gives the file the report describes.
Status optimiseModel(ContourCoder& analysed, const Plane<uint8_t>& original, const OptimiseSettings& settings,
                     OptimiseReport& report);

}  // namespace filamorph

#endif  // FILAMORPH_OPTIMISE_OPTIMISINGENCODER_H
