#ifndef FILAMORPH_CLI_OPTIMISEPROGRESS_H
#define FILAMORPH_CLI_OPTIMISEPROGRESS_H
// The optimising encoder's progress on stderr, with the conventions of the solver's line.

#include <functional>

#include "cli/ProgressLine.h"

namespace filamorph::cli {

// Shows the share of the work done, the time since it began and, from a
// tenth of the way on, the time left at the pace so far (once that is half a
// second or more). In a log the last share reported is also written at the
// end, so that it shows where the work stopped.
class OptimiseProgress {
 public:
  explicit OptimiseProgress(ProgressLines lines) : line_(lines) {}
  OptimiseProgress(const OptimiseProgress&) = delete;
  OptimiseProgress& operator=(const OptimiseProgress&) = delete;
  ~OptimiseProgress();

  // For OptimiseSettings::progress; empty when not shown.
  std::function<void(double done)> callback();

 private:
  void show(double done, bool last);

  ProgressLine line_;
  double lastDone_ = -1.0;
  double shownDone_ = -1.0;
};

}  // namespace filamorph::cli

#endif  // FILAMORPH_CLI_OPTIMISEPROGRESS_H
