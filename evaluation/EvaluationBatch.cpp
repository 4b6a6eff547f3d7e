#include "evaluation/EvaluationBatch.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "evaluation/MessageRoute.h"

namespace filamorph::evaluation {

void measureInParallel(std::size_t count, unsigned jobs, int32_t threads,
                       const std::function<void(std::size_t index, int32_t threads)>& measure,
                       const BatchProgress& progress) {
  std::atomic<std::size_t> next{0};
  std::mutex progressMutex;
  std::size_t done = 0;

  const std::size_t workers = std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(count, 1));
  // Several images at once already keep the processors busy: each worker
  // gets its share of them, so that no worker's helper thread waits for a
  // processor that another worker holds.
  if (workers > 1) {
    const std::size_t processors = std::max(std::thread::hardware_concurrency(), 1u);
    threads = static_cast<int32_t>(std::max<std::size_t>(processors / workers, 1));
  }

  auto work = [&] {
    for (std::size_t index = next++; index < count; index = next++) {
      measure(index, threads);
      std::lock_guard<std::mutex> lock(progressMutex);
      ++done;
      if (progress) progress(done, count);
    }
  };

  const MessageRoute route;
  std::vector<std::thread> pool;
  pool.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) pool.emplace_back(work);
  for (std::thread& thread : pool) thread.join();
}

std::vector<ImageEvaluation> evaluateImages(const std::vector<std::string>& paths, const EvaluationSettings& settings,
                                            unsigned jobs, const BatchProgress& progress) {
  return evaluateEach(paths, settings, jobs, progress, evaluateImage);
}

}  // namespace filamorph::evaluation
