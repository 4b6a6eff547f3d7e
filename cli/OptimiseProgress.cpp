#include "cli/OptimiseProgress.h"

#include <algorithm>
#include <string>

#include "base/TextFormat.h"
#include "commands/ConvergenceProgress.h"

namespace filamorph::cli {
namespace {

// Below this share the pace says little about the rest: the first steps
// (ranking every candidate) cost differently from the later ones.
constexpr double kEstimateFrom = 0.1;

}  // namespace

OptimiseProgress::~OptimiseProgress() {
  if (!line_.rewrites() && lastDone_ > shownDone_) show(lastDone_, true);
}

std::function<void(double done)> OptimiseProgress::callback() {
  if (!line_.shown()) return {};
  return [this](double done) {
    lastDone_ = std::clamp(done, 0.0, 1.0);
    show(lastDone_, false);
  };
}

void OptimiseProgress::show(double done, bool last) {
  if (!line_.due(last)) return;
  const double elapsed = line_.elapsedSeconds();
  const double remaining = done >= kEstimateFrom ? elapsed * (1.0 - done) / done : 0.0;
  // Under half a second the estimate would read "about 0 s".
  const std::string left = remaining >= 0.5 ? ", about " + describeDuration(remaining) + " left" : std::string();
  line_.write(
      format("optimising: %3.0f%%, %s elapsed%s", 100.0 * done, describeDuration(elapsed).c_str(), left.c_str()));
  shownDone_ = done;
}

}  // namespace filamorph::cli
