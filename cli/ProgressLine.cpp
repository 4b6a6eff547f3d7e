/*
 * Writes rate-limited progress lines to stderr. Construction decides, once, whether lines are
 * shown and whether they rewrite in place, from the requested mode and whether stderr is a
 * terminal. Callers ask due() before each write().
 */
#include "cli/ProgressLine.h"

#include <unistd.h>

#include <cstdio>

namespace filamorph::cli {
namespace {

constexpr std::chrono::milliseconds kTerminalInterval{100};
constexpr std::chrono::milliseconds kLogInterval{1000};

}  // namespace

ProgressLines progressLinesFor(bool quiet, bool progress) {
  if (progress) return ProgressLines::Always;
  return quiet ? ProgressLines::Off : ProgressLines::OnTerminal;
}

ProgressLine::ProgressLine(ProgressLines lines) : start_(std::chrono::steady_clock::now()) {
  const bool terminal = isatty(STDERR_FILENO) == 1;
  // Always into a pipe gives shown_ without rewrites_, that is, plain lines ended by newlines
  // instead of carriage returns.
  shown_ = lines == ProgressLines::Always || (lines == ProgressLines::OnTerminal && terminal);
  rewrites_ = shown_ && terminal;
}

ProgressLine::~ProgressLine() {
  // Carriage return and erase to the end of the line, so that the statistics start on a clean line.
  if (rewrites_ && written_) std::fputs("\r\033[K", stderr);
}

double ProgressLine::elapsedSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

bool ProgressLine::due(bool last) {
  const auto now = std::chrono::steady_clock::now();
  // nextUpdate_ starts at the clock's epoch, so the first call is due. On a terminal, a line
  // written at 0 ms holds back the next one until 100 ms.
  if (!last && now < nextUpdate_) return false;
  nextUpdate_ = now + (rewrites_ ? kTerminalInterval : kLogInterval);
  return true;
}

void ProgressLine::write(const std::string& text) {
  std::fprintf(stderr, "%s%s%s", rewrites_ ? "\r" : "", text.c_str(), rewrites_ ? "\033[K" : "\n");
  std::fflush(stderr);
  written_ = true;
}

}  // namespace filamorph::cli
