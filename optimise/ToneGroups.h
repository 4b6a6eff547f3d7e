#ifndef FILAMORPH_OPTIMISE_TONEGROUPS_H
#define FILAMORPH_OPTIMISE_TONEGROUPS_H
// The sample pixels of a model and the stored triples (a, b, c) that set them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "contours/ContourCoder.h"
#include "image/Plane.h"
#include "reconstruct/grid/PaddedGrid.h"

namespace filamorph {

// A sample pixel: its cell of the solver's grid, the point whose profile owns
// it, and how that point's triple sets its level: a x left + b x middle + c,
// clamped to 0..255 (exact in integers, as the rasterisation's float sum of
// integer weights is).
struct ModelSample {
  std::ptrdiff_t cell = 0;
  int32_t contour = 0;
  int32_t point = 0;
  int32_t left = 0;
  int32_t middle = 0;
};

struct SampleLayout {
  std::vector<ModelSample> samples;  // in the order the rasterisation lays them
  Plane<uint8_t> mask;               // non-zero at sample pixels
};

// The samples of the model's selected contours, as the rasterisation owns them.
SampleLayout layOutSamples(const ContourCoder& model, const PaddedGrid& grid);

// The stored triples of a model: contour by contour in table order, one per
// run of weightStep points (one for all with step 0), three tones each in
// the order a, b, c.
struct ToneGroups {
  int32_t count = 0;
  std::vector<int32_t> groupOfSample;
  std::vector<int32_t> firstGroupOfContour;  // and one past the last contour's
  std::vector<uint8_t> shared;               // per group: the contour's step is 0
  // The samples of group g: sampleIndex[sampleStart[g] .. sampleStart[g + 1]).
  std::vector<int32_t> sampleStart;
  std::vector<int32_t> sampleIndex;

  int32_t groupOf(const Contour& contour, int32_t contourIndex, int32_t point) const;
};

ToneGroups groupTones(const SampleLayout& layout, const ContourCoder& model);

// The level a sample takes from its triple, in 0..255.
inline double sampleLevel(const ModelSample& sample, const double* tone) {
  const double level = tone[0] * sample.left + tone[1] * sample.middle + tone[2];
  return level < 0.0 ? 0.0 : (level > 255.0 ? 255.0 : level);
}
// The level before the clamp: the linear part the tones are solved for.
inline double linearLevel(const ModelSample& sample, const double* tone) {
  return tone[0] * sample.left + tone[1] * sample.middle + tone[2];
}

}  // namespace filamorph

#endif  // FILAMORPH_OPTIMISE_TONEGROUPS_H
