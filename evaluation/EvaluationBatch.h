#ifndef FILAMORPH_EVALUATION_EVALUATIONBATCH_H
#define FILAMORPH_EVALUATION_EVALUATIONBATCH_H
// Many images measured in parallel, each on its own objects.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "evaluation/Evaluation.h"

namespace filamorph::evaluation {

// Called after each finished image with the count done so far and the total,
// from whichever worker finished it, never from two workers at once.
using BatchProgress = std::function<void(std::size_t done, std::size_t total)>;

// Runs measure(index, threads) for every index below count on up to jobs
// worker threads (at least one), each index once. threads is what each
// measurement may use: the given number with one worker, the worker's share
// of the processors with several. The codec's messages go into the lists of
// the threads that collect them (see MessageRoute) while it runs.
void measureInParallel(std::size_t count, unsigned jobs, int32_t threads,
                       const std::function<void(std::size_t index, int32_t threads)>& measure,
                       const BatchProgress& progress = {});

// evaluate(path, settings) of every path through measureInParallel, each
// with settings.threads set to the threads it may use; the results in the
// order of the paths.
template <typename Result, typename Settings>
std::vector<Result> evaluateEach(const std::vector<std::string>& paths, const Settings& settings, unsigned jobs,
                                 const BatchProgress& progress,
                                 Result (*evaluate)(const std::string& path, const Settings& settings)) {
  std::vector<Result> results(paths.size());
  measureInParallel(
      paths.size(), jobs, settings.threads,
      [&](std::size_t index, int32_t threads) {
        Settings perImage = settings;
        perImage.threads = threads;
        results[index] = evaluate(paths[index], perImage);
      },
      progress);
  return results;
}

// Measures every path on up to jobs worker threads (at least one) and returns
// the results in the order of the paths. Each image has its own analysis and
// reconstruction objects and its own dither generator, so the results do not
// depend on jobs. While the batch runs, the codec's messages go into the
// result of the image whose measurement showed them (see MessageRoute).
std::vector<ImageEvaluation> evaluateImages(const std::vector<std::string>& paths, const EvaluationSettings& settings,
                                            unsigned jobs, const BatchProgress& progress = {});

}  // namespace filamorph::evaluation

#endif  // FILAMORPH_EVALUATION_EVALUATIONBATCH_H
