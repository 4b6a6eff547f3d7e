#ifndef FILAMORPH_OPTIMISE_RATEPATH_H
#define FILAMORPH_OPTIMISE_RATEPATH_H
// The optimising encoder's ranking path as a model of rate and distortion:
// the error after each prefix of its contours, what sharing triples costs
// each, and the choices a Lagrange multiplier or a byte budget makes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <vector>

#include "optimise/CodedModel.h"
#include "optimise/StepError.h"

namespace filamorph {

// The bits of a contour's attribute entry with one extent pair and weight step `step`.
double attributeBits(int32_t points, int32_t step);

// A contour on the path, with its costs by weight step (kWeightSteps order).
struct PathContour {
  int32_t index = 0;    // in the analysed table
  double missed = 0.0;  // the error along its footprint when it was ranked
  int32_t points = 0;
  double chainBits = 0.0;
  std::array<double, std::size(kWeightSteps)> stepError{};
};

class RatePath {
 public:
  using BytesOf = std::function<uint64_t(const ModelChoice&)>;

  // The measured squared error of the model without contours.
  void start(double squaredError) { points_ = {{0, squaredError}}; }
  // A batch joins the path, with the squared error measured after it.
  void addBatch(std::vector<PathContour> batch, double squaredError);

  std::size_t size() const { return contours_.size(); }
  std::vector<PathContour>& contours() { return contours_; }

  // The estimated squared error after the first `contours` contours: within
  // a batch the measured drop is spread by the contours' footprint errors.
  double errorAfter(int32_t contours) const;
  // The error after the choice's contours plus what their steps cost.
  double estimatedError(const ModelChoice& choice) const;
  // The prefix and the weight steps that minimise the estimated error plus
  // multiplier times the bits.
  ModelChoice choiceAt(double multiplier) const;
  // The bytes a choice leaves under `bytes`, spent greedily on finer steps
  // or the next contour, each move the one that saves the most estimated
  // error per bit and still fits.
  ModelChoice fillBudget(ModelChoice choice, uint64_t bytes, const BytesOf& bytesOf) const;

 private:
  // The squared error measured after the first `contours` contours.
  struct Point {
    int32_t contours = 0;
    double squaredError = 0.0;
  };
  std::vector<PathContour> contours_;
  std::vector<Point> points_;
};

}  // namespace filamorph

#endif  // FILAMORPH_OPTIMISE_RATEPATH_H
