/*
 * Builds the top-level CLI11 application with its global options and runs the one subcommand the
 * user chose. Subcommands register through setAction, whose callback only records the action while
 * CLI11 parses. run then parses, runs the recorded action, checks that everything sent to standard
 * output was written, and turns a failed Status into an exit code with one message line on stderr.
 * Help requests and parse errors end the run before any action starts.
 */
#include "cli/CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/BuildVersion.h"
#include "base/CpuLevel.h"
#include "base/StatusError.h"
#include "cli/ExitCodes.h"

namespace filamorph::cli {
namespace {

constexpr const char* kConventions =
    "IN may be - for standard input and OUT - for standard output (PGM for images).\n"
    "Images are written by extension: .pgm (binary P5) or .bmp (24-bit gray).\n"
    "Statistics go to stderr; --quiet silences them.\n\n";

// Everything written to standard output must have reached it: a full device
// or a closed stream is an output error, not a success.
void requireStandardOutputWritten() {
  // errno is read straight after fflush, before ferror or the message is built, so the text names
  // the error that the flush left.
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  if (!flushed || std::ferror(stdout) != 0) {
    throw StatusError(ErrorKind::InputOutput, std::string("cannot write standard output: ") + std::strerror(error));
  }
}

int report(ExitCode code, const std::string& message) {
  // An empty message prints nothing; only the exit code is returned.
  if (!message.empty()) std::fprintf(stderr, "filamorph: %s\n", message.c_str());
  return static_cast<int>(code);
}

}  // namespace

void GlobalOptions::statistic(const std::string& line) const {
  if (!quiet) std::fprintf(stderr, "%s\n", line.c_str());
}

CommandLine::CommandLine() : app_("Filamorph Codec: contour-based coding of gray-level images", "filamorph") {
  app_.footer(std::string(kConventions) + kExitCodeHelp);
  // Lets the global options follow the subcommand too: filamorph encode -q IN OUT.
  app_.fallthrough();
  // Parsing itself demands a subcommand, so a bare "filamorph" fails as a parse error with CLI11's
  // hint.
  app_.require_subcommand(1);
  app_.add_flag("-q,--quiet", options_.quiet, "Print no statistics");
  app_.add_flag("--progress", options_.progress,
                "Print the progress of the solver and of encode --optimise on stderr even when it is not a terminal "
                "(one line a second)");
  app_.add_option("--max-pixels", options_.maxPixels,
                  "Refuse a coded file declaring more pixels than this (default " + std::to_string(kMaxBitmapPixels) +
                      ", as for bitmaps)")
      ->check(CLI::PositiveNumber);
  app_.set_version_flag("--version",
                        "filamorph " + versionText() + "\nvector level: " + cpuLevelName(cpuLevel()) +
                            " (the processor has " + cpuLevelName(processorCpuLevel()) + ")",
                        "Print the version and the source commit of this build, and the vector level it runs at, "
                        "then exit");
}

void CommandLine::setAction(CLI::App& command, std::function<void()> action) {
  // The callback runs during parse and only stores the action; the action runs later in run, after
  // parsing has finished and its errors are settled. The lambda captures this, so the CommandLine
  // must outlive the parse.
  command.callback([this, action = std::move(action)] { chosen_ = action; });
}

int CommandLine::run(int argc, const char* const* argv) {
  // Cleared first so that a second run on the same object never replays an action recorded by an
  // earlier parse.
  chosen_ = nullptr;
  try {
    app_.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Prints the help text (status 0) or the error with a hint.
    return app_.exit(error) == 0 ? static_cast<int>(ExitCode::Success) : static_cast<int>(ExitCode::Usage);
  }
  if (!chosen_) return report(ExitCode::Usage, "choose a command; see filamorph --help");
  const Status done = runStatusStep("running the command", [this] {
    // The output check comes after the action, so text the action printed is flushed and checked
    // before success is reported.
    chosen_();
    requireStandardOutputWritten();
    return Status::success();
  });
  // exitCodeOf maps the failure's ErrorKind to the process exit status, and the message goes to
  // stderr with the "filamorph:" prefix.
  if (!done) return report(exitCodeOf(done.kind()), done.message());
  return static_cast<int>(ExitCode::Success);
}

}  // namespace filamorph::cli
