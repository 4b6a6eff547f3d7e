#include "optimise/RatePath.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "codecfile/CodedFileFormat.h"

namespace filamorph {
namespace {

constexpr int32_t kMostBudgetMoves = 256;

}  // namespace

double attributeBits(int32_t points, int32_t step) {
  const int32_t triples = step <= 0 ? 1 : (points + step - 1) / step;
  const int32_t tripleBits =
      codedfile::kWeightBits * 2 + (step <= 0 ? codedfile::kSharedBaseBits : codedfile::kBaseBits);
  return 8.0 + 2.0 * codedfile::kExtentBits + 8.0 + static_cast<double>(triples) * tripleBits;
}

void RatePath::addBatch(std::vector<PathContour> batch, double squaredError) {
  contours_.insert(contours_.end(), batch.begin(), batch.end());
  points_.push_back({static_cast<int32_t>(contours_.size()), squaredError});
}

// Within a batch the error falls by each contour's share of the batch's
// footprint error, in path order: the measured drop spread as the ranking
// expected it, so that every prefix has its own estimate.
double RatePath::errorAfter(int32_t contours) const {
  const int32_t count = contours;
  for (std::size_t i = 1; i < points_.size(); ++i) {
    const Point& a = points_[i - 1];
    const Point& b = points_[i];
    if (count > b.contours) continue;
    double whole = 0.0;
    double done = 0.0;
    for (int32_t k = a.contours; k < b.contours; ++k) {
      whole += contours_[static_cast<std::size_t>(k)].missed;
      if (k < count) done += contours_[static_cast<std::size_t>(k)].missed;
    }
    const double share =
        whole > 0.0 ? done / whole : static_cast<double>(count - a.contours) / (b.contours - a.contours);
    return a.squaredError + share * (b.squaredError - a.squaredError);
  }
  return points_.back().squaredError;
}

// The error the path predicts for a choice: the path's at its number of
// contours, plus what sharing triples costs each contour.
double RatePath::estimatedError(const ModelChoice& choice) const {
  double error = errorAfter(static_cast<int32_t>(choice.contours.size()));
  for (std::size_t c = 0; c < choice.contours.size(); ++c) {
    const auto entry = std::find_if(contours_.begin(), contours_.end(),
                                    [&](const PathContour& p) { return p.index == choice.contours[c]; });
    const auto step = std::find(std::begin(kWeightSteps), std::end(kWeightSteps), choice.weightSteps[c]);
    error += entry->stepError[static_cast<std::size_t>(step - std::begin(kWeightSteps))] -
             entry->stepError[kFinestStepIndex];
  }
  return error;
}

// The prefix of the path and the weight step of each of its contours that
// minimise the estimated error plus multiplier times the bits.
ModelChoice RatePath::choiceAt(double multiplier) const {
  const double lambda = multiplier;
  std::vector<int32_t> steps(contours_.size(), 1);
  double best = errorAfter(0);
  std::size_t bestCount = 0;
  double sum = 0.0;
  for (std::size_t k = 0; k < contours_.size(); ++k) {
    const PathContour& entry = contours_[k];
    double cheapest = std::numeric_limits<double>::infinity();
    for (std::size_t s = 0; s < std::size(kWeightSteps); ++s) {
      const double cost = entry.stepError[s] + lambda * attributeBits(entry.points, kWeightSteps[s]);
      if (cost < cheapest) {
        cheapest = cost;
        steps[k] = kWeightSteps[s];
      }
    }
    sum += cheapest + lambda * entry.chainBits;
    const double total = errorAfter(static_cast<int32_t>(k + 1)) + sum;
    if (total < best) {
      best = total;
      bestCount = k + 1;
    }
  }
  std::vector<std::pair<int32_t, int32_t>> chosen;
  for (std::size_t k = 0; k < bestCount; ++k) chosen.emplace_back(contours_[k].index, steps[k]);
  std::sort(chosen.begin(), chosen.end());
  ModelChoice choice;
  for (const auto& [index, step] : chosen) {
    choice.contours.push_back(index);
    choice.weightSteps.push_back(step);
  }
  return choice;
}

// The bytes the bisection's choice leaves under the target, spent greedily:
// each move gives a kept contour its next finer weight step, or adds the
// next contour of the path with one triple, whichever saves the most
// estimated error per bit and still fits. Few contours leave the
// bisection's choices coarse; this brings the file to within a few bytes.
ModelChoice RatePath::fillBudget(ModelChoice choice, uint64_t bytes, const BytesOf& bytesOf) const {
  const auto stepIndex = [](int32_t step) {
    return static_cast<std::size_t>(std::find(std::begin(kWeightSteps), std::end(kWeightSteps), step) -
                                    std::begin(kWeightSteps));
  };
  const auto positionOf = [&](int32_t index) {
    return static_cast<std::size_t>(
        std::find_if(contours_.begin(), contours_.end(), [&](const PathContour& p) { return p.index == index; }) -
        contours_.begin());
  };
  std::vector<uint8_t> tried(contours_.size() * std::size(kWeightSteps), 0);
  uint64_t size = bytesOf(choice);
  for (int32_t move = 0; move < kMostBudgetMoves; ++move) {
    double bestGain = 0.0;
    ModelChoice bestChoice;
    std::size_t bestTry = 0;
    // A finer step for each kept contour.
    for (std::size_t c = 0; c < choice.contours.size(); ++c) {
      const std::size_t k = positionOf(choice.contours[c]);
      const std::size_t from = stepIndex(choice.weightSteps[c]);
      // kWeightSteps: 0 (one triple) first, then 1, 2, 4, ...: finer is 32 from 0, else the step below.
      const std::size_t to = from == 0 ? std::size(kWeightSteps) - 1 : from - 1;
      if (from == kFinestStepIndex || tried[k * std::size(kWeightSteps) + to] != 0) continue;
      const PathContour& entry = contours_[k];
      const double bits =
          attributeBits(entry.points, kWeightSteps[to]) - attributeBits(entry.points, kWeightSteps[from]);
      const double gain = (entry.stepError[from] - entry.stepError[to]) / std::max(bits, 1.0);
      if (gain > bestGain) {
        bestGain = gain;
        bestChoice = choice;
        bestChoice.weightSteps[c] = kWeightSteps[to];
        bestTry = k * std::size(kWeightSteps) + to;
      }
    }
    // The next contour of the path.
    const std::size_t next = choice.contours.size();
    if (next < contours_.size() && tried[next * std::size(kWeightSteps)] == 0) {
      const PathContour& entry = contours_[next];
      const double bits = entry.chainBits + attributeBits(entry.points, 0);
      const double gain = (errorAfter(static_cast<int32_t>(next)) - errorAfter(static_cast<int32_t>(next + 1)) -
                           (entry.stepError[0] - entry.stepError[kFinestStepIndex])) /
                          bits;
      if (gain > bestGain) {
        bestGain = gain;
        bestChoice = choice;
        const auto at = std::lower_bound(bestChoice.contours.begin(), bestChoice.contours.end(), entry.index);
        bestChoice.weightSteps.insert(bestChoice.weightSteps.begin() + (at - bestChoice.contours.begin()), 0);
        bestChoice.contours.insert(at, entry.index);
        bestTry = next * std::size(kWeightSteps);
      }
    }
    if (bestGain <= 0.0) break;
    tried[bestTry] = 1;
    const uint64_t moved = bytesOf(bestChoice);
    if (moved <= bytes && moved >= size) {
      choice = std::move(bestChoice);
      size = moved;
    }
  }
  return choice;
}

}  // namespace filamorph
