#ifndef FILAMORPH_OPTIMISE_TONESOLVE_H
#define FILAMORPH_OPTIMISE_TONESOLVE_H
// The stored tones that minimise the squared error of the fill-in against the
// original: least squares through the linear fill-in, by conjugate gradients
// on the normal equations (CGLS), one forward and one adjoint solve a step.

#include <cstdint>
#include <vector>

#include "optimise/ToneFit.h"
#include "optimise/ToneGroups.h"
#include "reconstruct/converged/LinearFillIn.h"

namespace filamorph {

struct ToneSolveResult {
  // The linear fill-in of the tones found, a padded grid, and its squared
  // error against the target over the image's pixels.
  std::vector<double> fillIn;
  double squaredError = 0.0;
  int32_t solves = 0;
};

class ToneSolver {
 public:
  // `target` is the original gray plane as a padded grid of `fill`'s; the
  // solves stop at `tolerance` relative to their right-hand side.
  ToneSolver(const SampleLayout& layout, const ToneGroups& groups, LinearFillIn& fill,
             const std::vector<double>& target, double tolerance);

  // Tones (a, b, c per group) improved from the given ones by at most
  // `steps` steps, or fewer once the gradient has fallen by `reduction`.
  ToneSolveResult improve(std::vector<double>& tones, int32_t steps, double reduction);

  // The linear fill-in of the given tones and its squared error.
  ToneSolveResult fillIn(const std::vector<double>& tones);

 private:
  // u = K^-1 w m d of the tones' sample levels (unclamped), from the u given.
  void forward(const std::vector<double>& tones, std::vector<double>& u);
  // The gradient's tones of a padded residual: P^T w m K^-1 r.
  void adjoint(const std::vector<double>& residual, std::vector<double>& gradient);
  double squaredError(const std::vector<double>& u) const;

  const SampleLayout& layout_;
  const ToneGroups& groups_;
  LinearFillIn& fill_;
  const std::vector<double>& target_;
  std::vector<TripleFactor> factors_;
  std::vector<double> rightHandSide_;
  std::vector<double> solution_;
  double tolerance_;
  int32_t solves_ = 0;
};

// The solves' tolerance for the file's tones, relative to their right-hand
// side: it leaves the tones a few hundredths of a level from the exact least
// squares, far below their rounding step.
inline constexpr double kToneSolveTolerance = 1e-4;

}  // namespace filamorph

#endif  // FILAMORPH_OPTIMISE_TONESOLVE_H
