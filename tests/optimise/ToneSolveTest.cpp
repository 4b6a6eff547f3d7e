// The tones solved through the multigrid fill-in against a dense least-squares
// solve of the same small problem.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "contours/ContourCoder.h"
#include "optimise/ToneFit.h"
#include "optimise/ToneGroups.h"
#include "optimise/ToneSolve.h"
#include "reconstruct/ReconstructParameters.h"
#include "reconstruct/converged/LinearFillIn.h"
#include "reconstruct/factor/DenseCholesky.h"
#include "reconstruct/operator/FineOperator.h"

namespace filamorph {
namespace {

// Both the model's points and the mapping of unknown j to pixel (j / kSide, j % kSide) rely on
// this side.
constexpr int32_t kSide = 10;

// Two contours across a 10 x 10 picture of a bright disc on a slope: one of
// one triple per 2 points, one of a triple for all points.
std::unique_ptr<ContourCoder> smallModel() {
  auto model = std::make_unique<ContourCoder>();
  model->width = model->height = model->rows = model->cols = kSide;
  // Each line holds points at columns 1..8 of the given row, which is 8 points with an extent of 1
  // on each side; `step` becomes the contour's weightStep.
  const auto line = [&](int32_t row, int32_t step) {
    Contour contour;
    contour.selected = 1;
    contour.weightStep = step;
    contour.extentStep = 0;
    for (int32_t col = 1; col < kSide - 1; ++col) {
      ContourPoint point;
      point.row = row;
      point.col = col;
      point.leftExtent = point.rightExtent = 1;
      contour.points.push_back(point);
    }
    contour.pointCount = static_cast<int32_t>(contour.points.size());
    model->contours.push_back(contour);
  };
  line(3, 2);
  line(7, 0);
  // Set by hand to match the two contours pushed. computeNormals runs only after every point is in
  // place.
  model->contourCount = 2;
  model->computeNormals();
  return model;
}

std::vector<double> picture(const PaddedGrid& grid) {
  std::vector<double> target(grid.cellCount(), 0.0);
  for (int32_t row = 0; row < kSide; ++row) {
    for (int32_t col = 0; col < kSide; ++col) {
      const double r = std::hypot(row - 4.5, col - 5.0);
      target[static_cast<std::size_t>(grid.at(row, col))] = 40.0 + 9.0 * col + (r < 3.0 ? 90.0 : 0.0);
    }
  }
  return target;
}

// min |K^-1 w m P t - g| by the normal equations, every matrix dense.
std::vector<double> denseTones(const SampleLayout& layout, const ToneGroups& groups, const PaddedGrid& grid,
                               const std::vector<double>& target) {
  // Sample cells are marked kSample and all others 0. The levels passed below are all zero,
  // because the tones enter through `columns`, not through levels.
  std::vector<uint8_t> states(grid.cellCount(), 0);
  for (const ModelSample& sample : layout.samples)
    states[static_cast<std::size_t>(sample.cell)] = FineOperator::kSample;
  const FineOperator op(grid, kReconstructParameters.plateWeight, states, std::vector<uint8_t>(grid.cellCount(), 0));
  const std::size_t n = grid.unknownCount();
  std::vector<double> k(n * n, 0.0);
  std::vector<double> unit(grid.cellCount(), 0.0);
  // K is built column by column. A unit value sits at pixel j's cell, op.product at each pixel i
  // gives entry (i, j), and the unit is cleared so only one cell is ever set.
  for (std::size_t j = 0; j < n; ++j) {
    const auto cell =
        static_cast<std::size_t>(grid.at(static_cast<int32_t>(j) / kSide, static_cast<int32_t>(j) % kSide));
    unit[cell] = 1.0;
    for (std::size_t i = 0; i < n; ++i)
      k[i * n + j] = op.product(static_cast<int32_t>(i) / kSide, static_cast<int32_t>(i) % kSide, unit.data());
    unit[cell] = 0.0;
  }
  DenseCholesky factor;
  factor.factor(k, n);
  // Three unknowns per group: the coefficients of sample.left and sample.middle, and a constant
  // term.
  const std::size_t unknowns = 3 * static_cast<std::size_t>(groups.count);
  std::vector<std::vector<double>> columns(unknowns, std::vector<double>(n, 0.0));
  // The data term of each unknown at its sample's pixel is kDataWeight times left, middle or 1.
  // Samples of one group that share a pixel add up.
  for (std::size_t s = 0; s < layout.samples.size(); ++s) {
    const ModelSample& sample = layout.samples[s];
    const GridCell place = grid.place(sample.cell);
    const std::size_t pixel = static_cast<std::size_t>(place.row) * kSide + static_cast<std::size_t>(place.col);
    const std::size_t g = 3 * static_cast<std::size_t>(groups.groupOfSample[s]);
    columns[g][pixel] += FineOperator::kDataWeight * sample.left;
    columns[g + 1][pixel] += FineOperator::kDataWeight * sample.middle;
    columns[g + 2][pixel] += FineOperator::kDataWeight;
  }
  // Each column becomes K⁻¹ times itself: the picture's response to a unit change of that tone.
  for (std::vector<double>& column : columns) factor.solve(column);
  std::vector<double> normal(unknowns * unknowns, 0.0);
  std::vector<double> right(unknowns, 0.0);
  // These are the normal equations (AᵀA) t = Aᵀg, with columns[a] as column a of A. Pixel i is
  // mapped back to its padded cell to read the target.
  for (std::size_t a = 0; a < unknowns; ++a) {
    for (std::size_t i = 0; i < n; ++i) {
      const auto cell =
          static_cast<std::size_t>(grid.at(static_cast<int32_t>(i) / kSide, static_cast<int32_t>(i) % kSide));
      right[a] += columns[a][i] * target[cell];
    }
    for (std::size_t b = 0; b < unknowns; ++b)
      for (std::size_t i = 0; i < n; ++i) normal[a * unknowns + b] += columns[a][i] * columns[b][i];
  }
  DenseCholesky normalFactor;
  normalFactor.factor(normal, unknowns);
  // `right` is overwritten with the solution, three values per group in group order.
  normalFactor.solve(right);
  return right;
}

TEST(ToneSolve, MatchesDenseLeastSquaresAndItsRounding) {
  const std::unique_ptr<ContourCoder> model = smallModel();
  const PaddedGrid grid{kSide, kSide};
  const SampleLayout layout = layOutSamples(*model, grid);
  const ToneGroups groups = groupTones(layout, *model);
  // The dense solve's size, 3·groups.count, follows from this grouping.
  ASSERT_EQ(groups.count, 4 + 1);
  const std::vector<double> target = picture(grid);

  const std::vector<double> dense = denseTones(layout, groups, grid, target);
  LinearFillIn fill(layout.mask, kReconstructParameters.plateWeight, 1);
  ToneSolver solver(layout, groups, fill, target, kToneSolveTolerance);
  std::vector<double> tones(dense.size(), 0.0);
  // Starts from all tones at zero; the bound below allows for the inner tolerance.
  solver.improve(tones, 200, 1e-9);
  // The inner solves stop at kToneSolveTolerance, which leaves the tones a
  // few hundredths of a level from the exact least squares: far below the
  // integer step they are rounded to.
  for (std::size_t i = 0; i < tones.size(); ++i) EXPECT_NEAR(tones[i], dense[i], 0.05) << "tone " << i;
  // Both results round to the same integers, so the small difference crosses no rounding boundary
  // here.
  EXPECT_EQ(roundTones(layout, groups, tones), roundTones(layout, groups, dense));
}

TEST(ToneSolve, RoundingKeepsEveryToneInItsField) {
  const std::unique_ptr<ContourCoder> model = smallModel();
  const PaddedGrid grid{kSide, kSide};
  const SampleLayout layout = layOutSamples(*model, grid);
  const ToneGroups groups = groupTones(layout, *model);
  // Far past every field: the shared triple's base is held at 127.
  std::vector<double> tones(3 * static_cast<std::size_t>(groups.count), 0.0);
  // Left −300, middle 300 and base 900 lie far beyond every field, so each value must be clamped.
  for (std::size_t g = 0; g < static_cast<std::size_t>(groups.count); ++g) {
    tones[3 * g] = -300.0;
    tones[3 * g + 1] = 300.0;
    tones[3 * g + 2] = 900.0;
  }
  const std::vector<int32_t> rounded = roundTones(layout, groups, tones);
  for (std::size_t g = 0; g < static_cast<std::size_t>(groups.count); ++g) {
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_GE(rounded[3 * g + k], kLowestTone);
      EXPECT_LE(rounded[3 * g + k], kHighestWeight);
    }
    // Bases have only an upper bound checked, and shared groups have the tighter one.
    EXPECT_LE(rounded[3 * g + 2], groups.shared[g] != 0 ? kHighestSharedBase : kHighestBase);
  }
}

}  // namespace
}  // namespace filamorph
