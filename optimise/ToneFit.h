#ifndef FILAMORPH_OPTIMISE_TONEFIT_H
#define FILAMORPH_OPTIMISE_TONEFIT_H
// Each triple's own least squares over its samples: the start of the tones,
// the preconditioner of their joint solve, and the rounding to the file's
// integers.

#include <array>
#include <cstdint>
#include <vector>

#include "optimise/ToneGroups.h"

namespace filamorph {

// The range of a stored tone: a and b are 8-bit fields; c is 9 bits, or 8
// for a triple shared by all points.
inline constexpr int32_t kLowestTone = -128;
inline constexpr int32_t kHighestWeight = 127;
inline constexpr int32_t kHighestBase = 383;
inline constexpr int32_t kHighestSharedBase = 127;

// Cholesky factor L of a group's 3 x 3 Gram matrix of features, with a small
// ridge so that a group of fewer than three independent samples (or none)
// still has one: l00, l10, l11, l20, l21, l22.
using TripleFactor = std::array<double, 6>;

std::vector<TripleFactor> factorGroups(const SampleLayout& layout, const ToneGroups& groups);

// y = L^T x and x = L^-T y, group by group (three values each): the tones in
// which every group's own samples see an orthonormal basis.
void multiplyByFactorTransposed(const std::vector<TripleFactor>& factors, const std::vector<double>& x,
                                std::vector<double>& y);
void solveFactorTransposed(const std::vector<TripleFactor>& factors, const std::vector<double>& y,
                           std::vector<double>& x);
// x = L^-1 y.
void solveFactor(const std::vector<TripleFactor>& factors, const std::vector<double>& y, std::vector<double>& x);

// The tones that fit each group's samples to `levels` (one per sample) in
// the least-squares sense, unclamped.
std::vector<double> fitTonesLocally(const SampleLayout& layout, const ToneGroups& groups,
                                    const std::vector<TripleFactor>& factors, const std::vector<double>& levels);

// The sum over groups of the squared misfit of that local fit.
double localFitError(const SampleLayout& layout, const ToneGroups& groups, const std::vector<double>& levels);

// The file's integers nearest to the continuous tones: for each group the
// floor or ceiling of each tone, inside its field's range, whose clamped
// sample levels lie closest to the continuous ones (the first of equals).
std::vector<int32_t> roundTones(const SampleLayout& layout, const ToneGroups& groups, const std::vector<double>& tones);

}  // namespace filamorph

#endif  // FILAMORPH_OPTIMISE_TONEFIT_H
