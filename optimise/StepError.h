#ifndef FILAMORPH_OPTIMISE_STEPERROR_H
#define FILAMORPH_OPTIMISE_STEPERROR_H
// What sharing one triple among a run of points costs a contour: the misfit
// of its samples' levels when each run has one triple.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "optimise/ToneGroups.h"

namespace filamorph {

// The weight steps the optimising encoder chooses among: one triple for all
// points (0), or one per 1, 2, 4, ... points.
inline constexpr int32_t kWeightSteps[] = {0, 1, 2, 4, 8, 16, 32};
// The step of one triple per point, at which the contours are ranked.
inline constexpr std::size_t kFinestStepIndex = 1;
static_assert(kWeightSteps[kFinestStepIndex] == 1);

// The squared misfit of the least-squares triples of each run of `step`
// points (0: all of them) to `levels`, one per sample of one contour.
double stepFitError(const std::vector<ModelSample>& samples, const std::vector<double>& levels, int32_t step);

}  // namespace filamorph

#endif  // FILAMORPH_OPTIMISE_STEPERROR_H
