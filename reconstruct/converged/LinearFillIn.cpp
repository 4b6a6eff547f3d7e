/*
 * Builds the fill-in operator for one sample mask, with no data term, and its multigrid
 * preconditioner once. Each solve is then answered by preconditioned conjugate gradients, starting
 * from the x passed in.
 */
#include "reconstruct/converged/LinearFillIn.h"

#include <cmath>
#include <cstddef>

namespace filamorph {
namespace {

// Marks kSample at each pixel whose sample byte is non-zero; every other cell, padding included,
// stays 0.
std::vector<uint8_t> sampleStates(const Plane<uint8_t>& samples, const PaddedGrid& grid) {
  std::vector<uint8_t> states(grid.cellCount(), 0);
  for (int32_t row = 0; row < grid.rows; ++row) {
    for (int32_t col = 0; col < grid.cols; ++col) {
      if (samples[row][col] != 0) states[static_cast<std::size_t>(grid.at(row, col))] = FineOperator::kSample;
    }
  }
  return states;
}

}  // namespace

// The members are built in declaration order, so op_ and threads_ exist before the preconditioner
// reads them.
LinearFillIn::LinearFillIn(const Plane<uint8_t>& samples, float plateWeight, int32_t threadCount)
    : grid_{samples.rows(), samples.cols()},
      threads_(threadCount),
      // No data term of its own: every right-hand side comes with its solve.
      op_(grid_, plateWeight, sampleStates(samples, grid_), std::vector<uint8_t>(grid_.cellCount(), 0)),
      preconditioner_(op_, threads_),
      vectors_(grid_.cellCount()) {}

int32_t LinearFillIn::solve(const std::vector<double>& b, std::vector<double>& x, double relativeTolerance) {
  double squares = 0.0;
  for (const double value : b) squares += value * value;
  // A zero b would give a stopping threshold of 0; its solution is known, so x is zeroed and no
  // step is taken.
  if (squares == 0.0) {
    x.assign(x.size(), 0.0);
    return 0;
  }
  return conjugateGradients(op_, preconditioner_, relativeTolerance * std::sqrt(squares), x, vectors_, threads_,
                            b.data())
      .steps;
}

}  // namespace filamorph
