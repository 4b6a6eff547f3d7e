/*
 * Reports the solver's sweeps on a ProgressLine. observer() returns a callback that records every
 * sweep into the ConvergenceProgress estimate and shows it whenever the line is due. In a log, the
 * destructor writes the last sweep if the rate limit held it back.
 */
#include "cli/Progress.h"

#include <optional>
#include <string>

#include "base/TextFormat.h"

namespace filamorph::cli {

SweepProgress::SweepProgress(ProgressLines lines, float tolerance) : line_(lines), progress_(tolerance) {}

SweepProgress::~SweepProgress() {
  // On a terminal the line is erased anyway, so only a log gets this closing line, and only when a
  // sweep arrived after the last one shown.
  if (!line_.rewrites() && lastSweep_ > shownSweep_) show(lastSweep_, lastChange_, true);
}

SweepObserver SweepProgress::observer() {
  if (!line_.shown()) return {};
  return [this](int sweep, float meanChange) {
    lastSweep_ = sweep;
    lastChange_ = meanChange;
    // Every sweep counts toward the estimate, even those not shown.
    progress_.addSweep(sweep, meanChange, line_.elapsedSeconds());
    show(sweep, meanChange, false);
    return true;
  };
}

void SweepProgress::show(int sweep, float meanChange, bool last) {
  if (!line_.due(last)) return;
  const std::optional<double> remaining = progress_.remainingSeconds();
  const std::string left = remaining ? ", about " + describeDuration(*remaining) + " left" : std::string();
  line_.write(format("reconstructing: sweep %d, mean change %.6g (tolerance %.6g), %3.0f%%, %s elapsed%s", sweep,
                     static_cast<double>(meanChange), static_cast<double>(progress_.tolerance()),
                     100.0 * progress_.fraction(), describeDuration(line_.elapsedSeconds()).c_str(), left.c_str()));
  shownSweep_ = sweep;
}

}  // namespace filamorph::cli
