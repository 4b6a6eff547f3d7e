#ifndef FILAMORPH_CLI_PROGRESSLINE_H
#define FILAMORPH_CLI_PROGRESSLINE_H
// One progress line on stderr: rewritten in place on a terminal, plain lines in a log, at a bounded rate.

#include <chrono>
#include <string>

namespace filamorph::cli {

enum class ProgressLines {
  Off,
  OnTerminal,  // only while stderr is a terminal (never in a pipe or a log)
  Always,      // --progress: also into a pipe or a log
};

// --progress asks for the lines even with --quiet, which otherwise silences them.
ProgressLines progressLinesFor(bool quiet, bool progress);

// On a terminal the line is rewritten at most ten times a second and erased
// when the object goes; elsewhere a plain line is written at most once a second.
class ProgressLine {
 public:
  explicit ProgressLine(ProgressLines lines);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine();

  bool shown() const { return shown_; }
  bool rewrites() const { return rewrites_; }
  // Seconds since the object was made, which is when the work began.
  double elapsedSeconds() const;
  // Whether a line may be written now; the last one of a piece of work always may.
  bool due(bool last);
  void write(const std::string& text);

 private:
  bool shown_ = false;
  bool rewrites_ = false;
  bool written_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point nextUpdate_{};
};

}  // namespace filamorph::cli

#endif  // FILAMORPH_CLI_PROGRESSLINE_H
