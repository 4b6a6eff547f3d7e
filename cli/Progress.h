#ifndef FILAMORPH_CLI_PROGRESS_H
#define FILAMORPH_CLI_PROGRESS_H
// The solver's progress on stderr: a line that rewrites itself on a terminal, or plain lines for a log.

#include "cli/ProgressLine.h"
#include "commands/ConvergenceProgress.h"
#include "reconstruct/Reconstructor.h"

namespace filamorph::cli {

// Shows the sweep count, the mean change against the tolerance, the share of
// the way done, the time since the solve began and, once the pace is steady,
// the time left, on a ProgressLine; in a log the last sweep's line is also
// written at the end, so that it shows where the solve stopped.
class SweepProgress {
 public:
  SweepProgress(ProgressLines lines, float tolerance);
  SweepProgress(const SweepProgress&) = delete;
  SweepProgress& operator=(const SweepProgress&) = delete;
  ~SweepProgress();

  // An observer that shows each sweep and never cancels; empty when not shown.
  SweepObserver observer();

 private:
  void show(int sweep, float meanChange, bool last);

  ProgressLine line_;
  int lastSweep_ = 0;
  float lastChange_ = 0.0f;
  int shownSweep_ = 0;
  ConvergenceProgress progress_;
};

}  // namespace filamorph::cli

#endif  // FILAMORPH_CLI_PROGRESS_H
