/*
 * Fills the gray plane from a sparse model of sample levels, either with sweeps stopped by a
 * tolerance or with the converged solver. Both paths first take a view of the model and solve into
 * a new float work plane without writing to the object. They then hand everything to
 * commitAndWriteOutput, which moves the planes into the object, turns the sample mask into 0 and
 * 1, and writes the dithered, truncated bytes. Model planes that are missing or of the wrong size
 * are replaced by zero-filled planes made in modelToSolve, and these are laid into the object only
 * at the commit.
 */
#include "reconstruct/Reconstructor.h"

#include <algorithm>
#include <cstddef>

#include "reconstruct/grid/FlatStartLevel.h"
#include "reconstruct/sweeps/FillInSweep.h"
#include "reconstruct/sweeps/SweepSchedule.h"

namespace filamorph {

namespace {

// The molecules reach two cells from the pixel; a smaller plane gets no sweep.
constexpr int32_t kMinimumSweepSize = 4;

template <typename T>
bool hasSize(const Plane<T>& plane, int32_t rows, int32_t cols) {
  // An unallocated plane never matches, not even a size of 0 x 0.
  return plane.exists() && plane.rows() == rows && plane.cols() == cols;
}

}  // namespace

Reconstructor::~Reconstructor() {
  // The work plane is released only once a commit has set ownsWorkPlane to 1.
  if (ownsWorkPlane == 1) workPlane.release();
  sparsenessPlane.release();
  depthPlane.release();
}

void Reconstructor::setSolverParameters(float smoothWeightValue, float plateWeightValue, float relaxationValue,
                                        float toleranceValue, uint8_t ditherValue) {
  smoothWeight = smoothWeightValue;
  plateWeight = plateWeightValue;
  relaxation = relaxationValue;
  tolerance = toleranceValue;
  dither = ditherValue;
}

void Reconstructor::allocateModelPlanes() {
  sparsenessPlane.allocate(rows, cols, true);
  depthPlane.allocate(rows, cols, true);
}

Reconstructor::SolveModel Reconstructor::modelToSolve() const {
  // Negative sizes count as 0, so an object without a size solves an empty plane.
  const int32_t planeRows = std::max(rows, 0);
  const int32_t planeCols = std::max(cols, 0);
  SolveModel model;
  // Both planes must exist at exactly rows x cols; otherwise the solve reads the zero-filled
  // planes held in the model, which means a model without samples.
  model.fits = hasSize(sparsenessPlane, planeRows, planeCols) && hasSize(depthPlane, planeRows, planeCols);
  if (!model.fits) {
    model.emptySparseness.allocate(planeRows, planeCols, true);
    model.emptyDepth.allocate(planeRows, planeCols, true);
  }
  return model;
}

const Plane<uint8_t>& Reconstructor::sparsenessOf(const SolveModel& model) const {
  return model.fits ? sparsenessPlane : model.emptySparseness;
}

const Plane<uint8_t>& Reconstructor::depthOf(const SolveModel& model) const {
  return model.fits ? depthPlane : model.emptyDepth;
}

Plane<uint8_t> Reconstructor::grayPlaneToMake() const {
  Plane<uint8_t> newGray;
  const int32_t planeRows = std::max(rows, 0);
  const int32_t planeCols = std::max(cols, 0);
  // Returns an empty plane when the object's gray plane already fits, so the commit keeps the
  // existing one; otherwise the allocation happens here, before the object is written.
  if (!hasSize(grayPlane, planeRows, planeCols)) newGray.allocate(planeRows, planeCols);
  return newGray;
}

// Everything that can fail or be cancelled happens before the first write to
// the object: the sweeps run on a new work plane, the old planes stay in place
// until the end, and the dither generator is drawn from only in the output.
bool Reconstructor::solve(DitherGenerator& generator, const SweepObserver& observer) {
  const int32_t planeRows = std::max(rows, 0);
  const int32_t planeCols = std::max(cols, 0);

  SolveModel model = modelToSolve();
  const Plane<uint8_t>& sparseness = sparsenessOf(model);
  const Plane<uint8_t>& depth = depthOf(model);

  Plane<float> work;
  work.allocate(planeRows, planeCols);
  // Sample pixels start at their depth and the rest at kFlatStartLevel; for example, sparseness 3
  // with depth 200 starts at 200.0.
  for (int32_t row = 0; row < planeRows; ++row)
    for (int32_t col = 0; col < planeCols; ++col)
      work[row][col] =
          sparseness[row][col] != 0 ? static_cast<float>(depth[row][col]) : static_cast<float>(kFlatStartLevel);

  // Without sweeps these defaults report finished, 0 sweeps and a mean change of 0, and they carry
  // the current visit fields through unchanged into the commit.
  SweepOutcome sweeps{true, 0, 0.0f, {lastChange, pixelDiagonal, previousValue}};
  if (planeRows >= kMinimumSweepSize && planeCols >= kMinimumSweepSize) {
    const SweepCoefficients coefficients = makeSweepCoefficients(smoothWeight, plateWeight, relaxation);
    // The previous visit values go in as sweeps.lastVisit, and the values that come back are what
    // the commit stores.
    sweeps = sweepToTolerance(work, sparseness, depth, coefficients, tolerance,
                              sweepThreadsFor(sweepThreads, planeRows, planeCols),
                              sweepVectorsAtCpuLevel(), sweeps.lastVisit, observer);
    // On cancellation no member, no gray plane and no generator draw has been touched; the local
    // work plane is simply dropped.
    if (!sweeps.finished) return false;
  }

  Plane<uint8_t> newGray = grayPlaneToMake();

  // Commit: nothing below can fail.
  meanChange = sweeps.meanChange;
  sweepCount = sweeps.sweeps;
  lastChange = sweeps.lastVisit.lastChange;
  pixelDiagonal = sweeps.lastVisit.pixelDiagonal;
  previousValue = sweeps.lastVisit.previousValue;
  commitAndWriteOutput(model, work, newGray, generator);
  return true;
}

ConvergedSolveReport Reconstructor::solveConverged(DitherGenerator& generator) {
  SolveModel model = modelToSolve();
  ConvergedSolveReport report;
  // This path takes no observer and cannot be cancelled; sweepThreads is passed on as it is.
  Plane<float> work = solveConvergedFillIn(sparsenessOf(model), depthOf(model), plateWeight, sweepThreads, report);
  Plane<uint8_t> newGray = grayPlaneToMake();

  // Commit: nothing below can fail.
  meanChange = 0.0f;
  sweepCount = 0;
  commitAndWriteOutput(model, work, newGray, generator);
  return report;
}

void Reconstructor::commitAndWriteOutput(SolveModel& model, Plane<float>& work, Plane<uint8_t>& newGray,
                                         DitherGenerator& generator) {
  if (!model.fits) {
    // After this, both model planes are rows x cols, whatever they were before the solve.
    sparsenessPlane = std::move(model.emptySparseness);
    depthPlane = std::move(model.emptyDepth);
  }
  uint8_t* const masks = sparsenessPlane.data();
  const std::size_t pixelCount = sparsenessPlane.size();
  // Any non-zero mask value becomes 1 (7 becomes 1, for example); the solve read the mask only as
  // zero or non-zero.
  for (std::size_t i = 0; i < pixelCount; ++i)
    if (masks[i] != 0) masks[i] = 1;
  workPlane = std::move(work);
  ownsWorkPlane = 1;
  if (newGray.exists()) grayPlane = std::move(newGray);
  grayPlaneAllocated = 1;

  // Output: a half-level dither of the pixels without a sample, then
  // truncation to bytes. The dithered value stays in the work plane.
  const int32_t planeRows = workPlane.rows();
  const int32_t planeCols = workPlane.cols();
  for (int32_t row = 0; row < planeRows; ++row) {
    float* const values = workPlane[row];
    const uint8_t* const maskRow = sparsenessPlane[row];
    uint8_t* const grayRow = grayPlane[row];
    for (int32_t col = 0; col < planeCols; ++col) {
      float value = values[col];
      if (maskRow[col] == 0 && dither == 1) {
        // One generator draw per free pixel, and its low bit chooses +0.5 or -0.5: 100.3 becomes
        // 100.8 or 99.8, which truncate to 100 or 99.
        value = (generator.next() & 1) != 0 ? value + 0.5f : value - 0.5f;
        value = clampGrayLevel(value);
        values[col] = value;
      }
      // Truncation, not rounding: 127.9 is written as 127.
      grayRow[col] = static_cast<uint8_t>(static_cast<int32_t>(value));
    }
  }
}

}  // namespace filamorph
