// The optimising encoder's driver: the contours in order of their gain per
// bit, the weight steps and the number of contours for a Lagrange multiplier,
// the rate control over that multiplier, and the tones of the chosen model.

#include "optimise/OptimisingEncoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/StatusError.h"
#include "codecfile/CodedBytes.h"
#include "codecfile/CodedContourPlan.h"
#include "codecfile/CodedFileFormat.h"
#include "image/PeakSignal.h"
#include "optimise/CodedModel.h"
#include "optimise/RatePath.h"
#include "optimise/StepError.h"
#include "optimise/ToneFit.h"
#include "optimise/ToneSolve.h"
#include "reconstruct/ReconstructParameters.h"
#include "reconstruct/converged/LinearFillIn.h"

namespace filamorph {
namespace {

constexpr double kEmptyLevel = 128.0;  // what the decoder fills a model without samples with
constexpr int32_t kFirstBatch = 16;
constexpr double kPathStopShare = 0.25;
// What the ranking charges a contour for its place among the file's 255
// besides its bits: it favours long contours, since the places run out
// before the bits on photographs (0.7 to 0.8 dB more at 0.2 bpp on the
// 256 x 256 and 512 x 512 test photographs than without; 1000 did no better).
constexpr double kContourSlotBits = 300.0;
// How far the tones are solved: while the contours are being ranked, where
// only the fill-in's error along the candidates matters (solves to 1e-3: a
// quarter less time than 1e-4, within 0.2 dB either way on the test
// photographs), and for the file.
struct ToneEffort {
  int32_t steps;     // of CGLS
  double reduction;  // of the gradient, at which CGLS stops before
  double tolerance;  // of each solve, relative to its right-hand side
  int32_t rounds;    // of holding levels and bases past their range (ToneSolver::improve)
};
constexpr ToneEffort kPathEffort{4, 1e-2, 1e-3, 1};
constexpr ToneEffort kFinalEffort{15, 1e-4, kToneSolveTolerance, 3};
constexpr ToneEffort kNoEffort{0, 1.0, kToneSolveTolerance, 1};
constexpr double kLowestMultiplier = 1e-2;
constexpr double kHighestMultiplier = 1e8;
constexpr int32_t kRateBisections = 48;
constexpr int32_t kPsnrTrials = 5;
// A PSNR target met by less than this needs no further trial.
constexpr double kPsnrSlack = 0.25;

// One model and the tones solved for it.
struct SolvedModel {
  std::unique_ptr<ContourCoder> model;
  SampleLayout layout;
  ToneGroups groups;
  std::vector<double> tones;
  std::vector<double> fillIn;  // the linear fill-in, a padded grid
  double squaredError = 0.0;
};

class Optimiser {
 public:
  Optimiser(const ContourCoder& analysed, const Plane<uint8_t>& original, const OptimiseSettings& settings,
            OptimiseReport& report)
      : analysed_(analysed),
        original_(original),
        settings_(settings),
        report_(report),
        grid_{original.rows(), original.cols()},
        pixels_(static_cast<int64_t>(original.rows()) * original.cols()),
        sizeBits_(2.0 * codedfile::bitWidth(static_cast<uint32_t>(std::max(analysed.width, analysed.height)))) {
    target_.assign(grid_.cellCount(), 0.0);
    for (int32_t row = 0; row < grid_.rows; ++row)
      for (int32_t col = 0; col < grid_.cols; ++col)
        target_[static_cast<std::size_t>(grid_.at(row, col))] = original[row][col];
  }

  Status run(ContourCoder& analysed);
  Status runTonesOnly(ContourCoder& analysed);

 private:
  void progress(double done) const {
    if (settings_.progress) settings_.progress(done);
  }
  SolvedModel solve(const ModelChoice& choice, const ToneEffort& effort);
  void rankPath(double stopMultiplier);
  uint64_t bytesOf(const ModelChoice& choice) const;
  ModelChoice choiceForBytes(uint64_t bytes, double& multiplier);
  void measureFile(ContourCoder& model);
  SolvedModel finish(const ModelChoice& choice);
  SolvedModel finishForPsnr(double psnr, ModelChoice& choice, double& multiplier);

  const ContourCoder& analysed_;
  const Plane<uint8_t>& original_;
  const OptimiseSettings& settings_;
  OptimiseReport& report_;
  PaddedGrid grid_;
  int64_t pixels_;
  double sizeBits_;
  std::vector<double> target_;
  RatePath path_;
};

SolvedModel Optimiser::solve(const ModelChoice& choice, const ToneEffort& effort) {
  SolvedModel solved;
  solved.model = decodedModel(analysed_, choice);
  solved.layout = layOutSamples(*solved.model, grid_);
  solved.groups = groupTones(solved.layout, *solved.model);
  std::vector<double> originalLevels;
  originalLevels.reserve(solved.layout.samples.size());
  for (const ModelSample& sample : solved.layout.samples)
    originalLevels.push_back(target_[static_cast<std::size_t>(sample.cell)]);
  solved.tones =
      fitTonesLocally(solved.layout, solved.groups, factorGroups(solved.layout, solved.groups), originalLevels);
  if (solved.layout.samples.empty() || grid_.rows < 4 || grid_.cols < 4) {
    solved.fillIn.assign(grid_.cellCount(), 0.0);
    for (int32_t row = 0; row < grid_.rows; ++row)
      for (int32_t col = 0; col < grid_.cols; ++col)
        solved.fillIn[static_cast<std::size_t>(grid_.at(row, col))] = kEmptyLevel;
    for (std::size_t s = 0; s < solved.layout.samples.size(); ++s) {
      const ModelSample& sample = solved.layout.samples[s];
      solved.fillIn[static_cast<std::size_t>(sample.cell)] =
          sampleLevel(sample, &solved.tones[3 * static_cast<std::size_t>(solved.groups.groupOfSample[s])]);
    }
    for (std::size_t i = 0; i < target_.size(); ++i) {
      const double miss = solved.fillIn[i] - target_[i];
      solved.squaredError += miss * miss;
    }
    // The margins hold 0 in both.
    return solved;
  }
  LinearFillIn fill(solved.layout.mask, kReconstructParameters.plateWeight, settings_.threads);
  ToneSolver solver(solved.layout, solved.groups, fill, target_, effort.tolerance);
  ToneSolveResult result = solver.improve(solved.tones, effort.steps, effort.reduction, effort.rounds);
  report_.solves += result.solves;
  solved.fillIn = std::move(result.fillIn);
  solved.squaredError = result.squaredError;
  return solved;
}

// Adds contours in batches, each batch the candidates whose footprint the
// current fill-in misses most per bit they would cost, and solves the tones
// after each batch. Stops at the file's contour limit, when the candidates
// run out, or when a batch saves less than stopMultiplier per bit.
void Optimiser::rankPath(double stopMultiplier) {
  // Each candidate with the number of points its chain carries.
  std::vector<std::pair<int32_t, int32_t>> candidates;
  for (std::size_t i = 0; i < analysed_.contours.size(); ++i) {
    const int32_t points = codedPointCount(analysed_.contours[i], analysed_.rows, analysed_.cols);
    if (points >= 2) candidates.emplace_back(static_cast<int32_t>(i), points);
  }
  const auto limit =
      static_cast<std::size_t>(std::min<int64_t>(codedfile::kMaxContours, static_cast<int64_t>(candidates.size())));
  ModelChoice choice;
  SolvedModel current = solve(choice, kNoEffort);
  path_.start(current.squaredError);
  std::vector<uint8_t> taken(analysed_.contours.size(), 0);
  while (path_.size() < limit) {
    struct Score {
      double gainPerBit;
      int32_t index;
      double missed;
      int32_t points;
    };
    std::vector<Score> scores;
    for (const auto& [index, points] : candidates) {
      if (taken[static_cast<std::size_t>(index)] != 0) continue;
      const Contour& contour = analysed_.contours[static_cast<std::size_t>(index)];
      double missed = 0.0;
      for (int32_t j = 0; j < points; ++j) {
        const ContourPoint& point = contour.points[static_cast<std::size_t>(j)];
        for (int32_t offset = -kOptimisedExtent; offset <= kOptimisedExtent; ++offset) {
          const auto& step = analysed_.neighbourOffsets[(offset < 0 ? point.normal : point.normal + 4) & 7];
          const int32_t row = point.row + std::abs(offset) * step[0];
          const int32_t col = point.col + std::abs(offset) * step[1];
          if (row < 0 || row >= grid_.rows || col < 0 || col >= grid_.cols) continue;
          if (current.layout.mask.exists() && current.layout.mask[row][col] != 0) continue;
          const auto cell = static_cast<std::size_t>(grid_.at(row, col));
          const double miss = current.fillIn[cell] - target_[cell];
          missed += miss * miss;
        }
      }
      const double bits = sizeBits_ + 3.0 + 2.0 * points + attributeBits(points, 4) + kContourSlotBits;
      scores.push_back({missed / bits, index, missed, points});
    }
    const std::size_t batch =
        std::min({limit - path_.size(), std::max<std::size_t>(kFirstBatch, path_.size()), scores.size()});
    if (batch == 0) break;
    std::partial_sort(scores.begin(), scores.begin() + static_cast<std::ptrdiff_t>(batch), scores.end(),
                      [](const Score& a, const Score& b) {
                        return a.gainPerBit != b.gainPerBit ? a.gainPerBit > b.gainPerBit : a.index < b.index;
                      });
    double batchBits = 0.0;
    std::vector<PathContour> joined;
    for (std::size_t i = 0; i < batch; ++i) {
      const int32_t index = scores[i].index;
      taken[static_cast<std::size_t>(index)] = 1;
      PathContour entry;
      entry.index = index;
      entry.missed = scores[i].missed;
      entry.points = scores[i].points;
      entry.chainBits = sizeBits_ + 3.0 + 2.0 * entry.points;
      batchBits += entry.chainBits + attributeBits(entry.points, 1);
      joined.push_back(entry);
      choice.contours.push_back(index);
    }
    std::sort(choice.contours.begin(), choice.contours.end());
    choice.weightSteps.assign(choice.contours.size(), 1);
    const double before = current.squaredError;
    current = solve(choice, kPathEffort);
    path_.addBatch(std::move(joined), current.squaredError);
    progress(0.7 * static_cast<double>(path_.size()) / static_cast<double>(limit));
    // A batch measured with roughly solved tones can understate its gain: only
    // one far below the multiplier ends the path.
    if ((before - current.squaredError) / batchBits < kPathStopShare * stopMultiplier) break;
  }

  // Each path contour's cost of sharing its triples, from its samples' levels
  // in the last solve.
  std::vector<std::vector<ModelSample>> samplesOf(choice.contours.size());
  std::vector<std::vector<double>> levelsOf(choice.contours.size());
  for (std::size_t s = 0; s < current.layout.samples.size(); ++s) {
    const ModelSample& sample = current.layout.samples[s];
    const auto c = static_cast<std::size_t>(sample.contour);
    samplesOf[c].push_back(sample);
    levelsOf[c].push_back(
        linearLevel(sample, &current.tones[3 * static_cast<std::size_t>(current.groups.groupOfSample[s])]));
  }
  for (PathContour& entry : path_.contours()) {
    const auto at = static_cast<std::size_t>(
        std::lower_bound(choice.contours.begin(), choice.contours.end(), entry.index) - choice.contours.begin());
    for (std::size_t k = 0; k < std::size(kWeightSteps); ++k)
      entry.stepError[k] = stepFitError(samplesOf[at], levelsOf[at], kWeightSteps[k]);
  }
}

uint64_t Optimiser::bytesOf(const ModelChoice& choice) const {
  std::unique_ptr<ContourCoder> model = codedModel(analysed_, choice);
  std::vector<uint8_t> bytes;
  throwIfFailed(writeCodedBytes(*model, bytes));
  return bytes.size();
}

// The largest file not above `bytes` that a multiplier gives, by bisection
// on the multiplier's logarithm; the smallest file when none fits.
ModelChoice Optimiser::choiceForBytes(uint64_t bytes, double& multiplier) {
  double low = std::log(kLowestMultiplier);  // large files
  double high = std::log(kHighestMultiplier);
  ModelChoice best = path_.choiceAt(std::exp(high));
  multiplier = std::exp(high);
  if (bytesOf(best) > bytes) {
    report_.targetReached = false;
    return best;
  }
  for (int32_t i = 0; i < kRateBisections; ++i) {
    const double middle = 0.5 * (low + high);
    ModelChoice choice = path_.choiceAt(std::exp(middle));
    if (bytesOf(choice) <= bytes) {
      high = middle;
      best = std::move(choice);
      multiplier = std::exp(middle);
    } else {
      low = middle;
    }
  }
  return path_.fillBudget(std::move(best), bytes, [this](const ModelChoice& choice) { return bytesOf(choice); });
}

// The file's integers of the solved tones, into the solved model's points.
void storeRoundedTones(SolvedModel& solved) {
  const std::vector<int32_t> rounded = roundTones(solved.layout, solved.groups, solved.tones);
  ContourCoder& model = *solved.model;
  for (std::size_t c = 0; c < model.contours.size(); ++c) {
    Contour& contour = model.contours[c];
    for (std::size_t j = 0; j < contour.points.size(); ++j) {
      const auto group =
          static_cast<std::size_t>(solved.groups.groupOf(contour, static_cast<int32_t>(c), static_cast<int32_t>(j)));
      ContourPoint& point = contour.points[j];
      point.weightLeft = static_cast<float>(rounded[3 * group]);
      point.weightMiddle = static_cast<float>(rounded[3 * group + 1]);
      point.weightRight = -(point.weightLeft + point.weightMiddle);
      point.baseLevel = static_cast<float>(rounded[3 * group + 2]);
    }
  }
}

// The coded points of the model's contours into the analysis object's
// contours `indices` (one per model contour), with their steps.
void copyModelInto(const ContourCoder& model, const std::vector<int32_t>& indices, ContourCoder& analysed) {
  for (std::size_t c = 0; c < model.contours.size(); ++c) {
    Contour& into = analysed.contours[static_cast<std::size_t>(indices[c])];
    const Contour& from = model.contours[c];
    into.selected = 1;
    into.extentStep = from.extentStep;
    into.weightStep = from.weightStep;
    for (std::size_t j = 0; j < from.points.size(); ++j) {
      ContourPoint& point = into.points[j];
      point.leftExtent = from.points[j].leftExtent;
      point.rightExtent = from.points[j].rightExtent;
      point.weightLeft = from.points[j].weightLeft;
      point.weightMiddle = from.points[j].weightMiddle;
      point.weightRight = from.points[j].weightRight;
      point.baseLevel = from.points[j].baseLevel;
    }
  }
}

// What the decoder makes of the model's file: its bytes and the PSNR of its
// converged reconstruction, made as `decode --solver converged` makes it.
void Optimiser::measureFile(ContourCoder& model) {
  std::vector<uint8_t> bytes;
  throwIfFailed(writeCodedBytes(model, bytes));
  ContourCoder decoded;
  Reconstructor reconstruction;
  throwIfFailed(decodeConverged(bytes, settings_.threads, decoded, reconstruction));
  report_.contours = static_cast<int32_t>(decoded.contours.size());
  report_.points = 0;
  report_.sharedTriples = 0;
  report_.steppedTriples = 0;
  for (const Contour& contour : decoded.contours) {
    report_.points += static_cast<int64_t>(contour.points.size());
    ++(contour.weightStep == 0 ? report_.sharedTriples : report_.steppedTriples);
  }
  report_.bytes = bytes.size();
  report_.bitsPerPixel = 8.0 * static_cast<double>(bytes.size()) / static_cast<double>(pixels_);
  report_.expectedPsnr = psnrOfSquaredError(static_cast<double>(squaredError(reconstruction.grayPlane, original_)),
                                            static_cast<double>(pixels_));
}

// The chosen model with its tones solved and rounded, measured.
SolvedModel Optimiser::finish(const ModelChoice& choice) {
  SolvedModel solved = solve(choice, kFinalEffort);
  storeRoundedTones(solved);
  measureFile(*solved.model);
  return solved;
}

// The smallest file whose reconstruction reaches `psnr`: the multiplier is
// first chosen on the path's estimate, then corrected on measured files by
// the secant through the logarithm of the multiplier.
SolvedModel Optimiser::finishForPsnr(double psnr, ModelChoice& choice, double& multiplier) {
  const double errorAllowed = squaredErrorOfPsnr(psnr, static_cast<double>(pixels_));
  double low = std::log(kLowestMultiplier);
  double high = std::log(kHighestMultiplier);
  for (int32_t i = 0; i < kRateBisections; ++i) {
    const double middle = 0.5 * (low + high);
    (path_.estimatedError(path_.choiceAt(std::exp(middle))) <= errorAllowed ? low : high) = middle;
  }
  double logMultiplier = low;
  std::optional<SolvedModel> best;
  ModelChoice bestChoice;
  double bestMultiplier = 0.0;
  OptimiseReport bestReport;
  double previousLog = 0.0;
  double previousPsnr = 0.0;
  for (int32_t trial = 0; trial < kPsnrTrials; ++trial) {
    const double trialMultiplier = std::exp(logMultiplier);
    ModelChoice trialChoice = path_.choiceAt(trialMultiplier);
    SolvedModel solved = finish(trialChoice);
    const double reached = report_.expectedPsnr;
    const bool meets = reached >= psnr;
    const bool better = !best || (meets && (bestReport.expectedPsnr < psnr || report_.bytes < bestReport.bytes)) ||
                        (!meets && bestReport.expectedPsnr < psnr && reached > bestReport.expectedPsnr);
    if (better) {
      best = std::move(solved);
      bestChoice = trialChoice;
      bestMultiplier = trialMultiplier;
      bestReport = report_;
    }
    if (meets && reached - psnr < kPsnrSlack) break;
    // The secant on the measured PSNRs, or a factor of 4 before there are two.
    double next = logMultiplier + (meets ? std::log(4.0) : -std::log(4.0));
    if (trial > 0 && reached != previousPsnr) {
      next = logMultiplier + (psnr - reached) * (logMultiplier - previousLog) / (reached - previousPsnr);
    }
    previousLog = logMultiplier;
    previousPsnr = reached;
    logMultiplier = std::clamp(next, std::log(kLowestMultiplier), std::log(kHighestMultiplier));
  }
  report_ = bestReport;
  report_.targetReached = bestReport.expectedPsnr >= psnr;
  choice = std::move(bestChoice);
  multiplier = bestMultiplier;
  return std::move(*best);
}

Status Optimiser::run(ContourCoder& analysed) {
  const RateTarget& target = settings_.target;
  double multiplier = target.kind == RateTargetKind::Multiplier ? target.value : kLowestMultiplier;
  progress(0.0);
  rankPath(target.kind == RateTargetKind::Multiplier ? multiplier : 0.0);

  ModelChoice choice;
  SolvedModel solved;
  if (target.kind == RateTargetKind::Psnr) {
    solved = finishForPsnr(target.value, choice, multiplier);
  } else {
    if (target.kind == RateTargetKind::Multiplier) {
      choice = path_.choiceAt(multiplier);
    } else {
      const double bytes =
          target.kind == RateTargetKind::Bytes ? target.value : target.value * static_cast<double>(pixels_) / 8.0;
      choice = choiceForBytes(static_cast<uint64_t>(std::floor(bytes)), multiplier);
    }
    solved = finish(choice);
  }
  for (Contour& contour : analysed.contours) contour.selected = 0;
  copyModelInto(*solved.model, choice.contours, analysed);
  report_.multiplier = multiplier;
  progress(1.0);
  return Status::success();
}

// The tones alone of the analysis object's selection, whose contours,
// extents and steps stay: the same bytes, a better reconstruction.
Status Optimiser::runTonesOnly(ContourCoder& analysed) {
  std::vector<int32_t> indices;
  for (const ContourCoder::CodedContour& coded : analysed.planCodedContours()) indices.push_back(coded.index);
  std::vector<uint8_t> bytes;
  if (Status written = writeCodedBytes(analysed, bytes); !written) return written;
  SolvedModel solved;
  solved.model = std::make_unique<ContourCoder>();
  if (Status read = readCodedBytes(bytes, *solved.model); !read) return read;
  solved.model->computeNormals();
  solved.layout = layOutSamples(*solved.model, grid_);
  solved.groups = groupTones(solved.layout, *solved.model);
  // From the file's own tones.
  solved.tones.assign(3 * static_cast<std::size_t>(solved.groups.count), 0.0);
  for (std::size_t c = 0; c < solved.model->contours.size(); ++c) {
    const Contour& contour = solved.model->contours[c];
    for (std::size_t j = 0; j < contour.points.size(); ++j) {
      const auto group =
          static_cast<std::size_t>(solved.groups.groupOf(contour, static_cast<int32_t>(c), static_cast<int32_t>(j)));
      solved.tones[3 * group] = contour.points[j].weightLeft;
      solved.tones[3 * group + 1] = contour.points[j].weightMiddle;
      solved.tones[3 * group + 2] = contour.points[j].baseLevel;
    }
  }
  progress(0.1);
  if (!solved.layout.samples.empty() && grid_.rows >= 4 && grid_.cols >= 4) {
    LinearFillIn fill(solved.layout.mask, kReconstructParameters.plateWeight, settings_.threads);
    ToneSolver solver(solved.layout, solved.groups, fill, target_, kFinalEffort.tolerance);
    report_.solves +=
        solver.improve(solved.tones, kFinalEffort.steps, kFinalEffort.reduction, kFinalEffort.rounds).solves;
  }
  progress(0.9);
  storeRoundedTones(solved);
  measureFile(*solved.model);
  copyModelInto(*solved.model, indices, analysed);
  progress(1.0);
  return Status::success();
}

}  // namespace

Status optimiseModel(ContourCoder& analysed, const Plane<uint8_t>& original, const OptimiseSettings& settings,
                     OptimiseReport& report) {
  report = {};
  if (original.rows() != analysed.rows || original.cols() != analysed.cols) {
    return Status::failure(ErrorKind::CodecStep, "the optimising encoder needs the model of the image it codes");
  }
  return runStatusStep("optimising the model", [&] {
    Optimiser optimiser(analysed, original, settings, report);
    return settings.tonesOnly ? optimiser.runTonesOnly(analysed) : optimiser.run(analysed);
  });
}

}  // namespace filamorph
