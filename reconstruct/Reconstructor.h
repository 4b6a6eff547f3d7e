#ifndef FILAMORPH_RECONSTRUCT_RECONSTRUCTOR_H
#define FILAMORPH_RECONSTRUCT_RECONSTRUCTOR_H
// The reconstruction object: the model planes and the fill-in solver.

#include <cstdint>

#include "image/GrayImage.h"
#include "reconstruct/DitherGenerator.h"
#include "reconstruct/converged/ConvergedSolver.h"
#include "reconstruct/sweeps/SweepSchedule.h"

namespace filamorph {

// Receives its size and model from the analysis object by copy and
// rasterisation; the two objects share nothing.
class Reconstructor : public GrayImage {
 public:
  Reconstructor() = default;
  ~Reconstructor();

  Plane<uint8_t> depthPlane;
  Plane<uint8_t> sparsenessPlane;
  Plane<float> workPlane;
  float plateWeight = 0.0f;
  float smoothWeight = 0.0f;
  float meanChange = 0.0f;
  float tolerance = 0.0f;
  float lastChange = 0.0f;
  float relaxation = 0.0f;
  float pixelDiagonal = 0.0f;
  float previousValue = 0.0f;
  uint8_t dither = 0;
  uint8_t ownsWorkPlane = 0;
  int32_t sweepCount = 0;  // sweeps of the latest solve
  // Threads for the sweeps and the converged solve: 1 or 2, or 0 to choose
  // by the hardware and the image size. The result is the same bit for bit
  // with either.
  int32_t sweepThreads = 0;

  void setSolverParameters(float smoothWeight, float plateWeight, float relaxation, float tolerance, uint8_t dither);
  // Makes both model planes, zero-filled, of rows x cols.
  void allocateModelPlanes();
  // Fills grayPlane from the model planes. Returns false when the observer
  // cancelled; the object and the generator are then as before the call.
  // Model planes that are missing or not rows x cols count as a model
  // without samples (and are made anew, zero-filled). A plane under 4 x 4
  // gets no sweep: samples keep their level, the rest start at 128.
  bool solve(DitherGenerator& generator = DitherGenerator::programWide(), const SweepObserver& observer = {});
  // The same fill-in taken to convergence: the work plane is the minimiser of
  // the sweeps' equations under 0..255 rather than where the sweeps' tolerance
  // stops them, and the output is made from it exactly as solve makes it.
  // Runs no sweep: meanChange and sweepCount read 0 afterwards, the visit
  // scratch fields keep their values.
  ConvergedSolveReport solveConverged(DitherGenerator& generator = DitherGenerator::programWide());

  // The model view: depth as (255 x depth) mod 256 in the image, hints
  // "Depth Data" and "Sparseness Data"; the companion is only placed.
  void showModel(ImageControl& image, ImageControl& companion) const;

 private:
  // Model planes that do not fit the size are a model without samples: the
  // stand-ins are made here and laid into the object by commitModel.
  struct SolveModel {
    bool fits = false;
    Plane<uint8_t> emptySparseness;
    Plane<uint8_t> emptyDepth;
  };
  SolveModel modelToSolve() const;
  const Plane<uint8_t>& sparsenessOf(const SolveModel& model) const;
  const Plane<uint8_t>& depthOf(const SolveModel& model) const;
  // A gray plane of the current size, or none when the object has one.
  Plane<uint8_t> grayPlaneToMake() const;
  // Lays the solved work plane, the model and the gray plane into the object
  // and writes the output; nothing here fails.
  void commitAndWriteOutput(SolveModel& model, Plane<float>& work, Plane<uint8_t>& newGray, DitherGenerator& generator);
};

}  // namespace filamorph

#endif  // FILAMORPH_RECONSTRUCT_RECONSTRUCTOR_H
