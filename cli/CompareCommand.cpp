/*
 * Adds the compare subcommand, which reads two images as gray planes and prints PSNR and SSIM of
 * the second against the first on standard output. Both images must read successfully, and the
 * planes must have equal rows and columns and hold pixels, or the run ends with an InputOutput
 * error. The arguments live in a shared_ptr captured by the action, so they are still alive when
 * the action runs after parsing has filled them.
 */
#include "cli/CompareCommand.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>

#include "base/StatusError.h"
#include "cli/ExitCodes.h"
#include "evaluation/GrayInput.h"
#include "evaluation/Metrics.h"

namespace filamorph::cli {
namespace {

struct CompareArguments {
  std::string first;
  std::string second;
};

evaluation::GrayInput requireGray(const std::string& path) {
  evaluation::GrayInput input = evaluation::readGrayInput(path);
  // A failed read is thrown with its own status, so its kind decides the exit code.
  if (!input.status) throw StatusError(input.status);
  return input;
}

}  // namespace

void addCompareCommand(CommandLine& line) {
  auto arguments = std::make_shared<CompareArguments>();
  CLI::App& command = *line.app().add_subcommand(
      "compare",
      "Print PSNR and SSIM of image B against image A (BMP, PNG or PGM/PPM), both as Open Image imports them");
  // Both positionals are required, so the action never sees an empty path.
  command.add_option("A", arguments->first, "Reference image")->required();
  command.add_option("B", arguments->second, "Image to measure")->required();
  line.setAction(command, [arguments] {
    const evaluation::GrayInput first = requireGray(arguments->first);
    const evaluation::GrayInput second = requireGray(arguments->second);
    const Plane<uint8_t>& a = first.plane;
    const Plane<uint8_t>& b = second.plane;
    // When the sizes match, a.size() being zero means both planes are empty, and that pair is
    // refused as well.
    if (a.rows() != b.rows() || a.cols() != b.cols() || a.size() == 0) {
      throw StatusError(ErrorKind::InputOutput, "cannot compare " + arguments->first + " (" + std::to_string(a.cols()) +
                                                    "x" + std::to_string(a.rows()) + ") with " + arguments->second +
                                                    " (" + std::to_string(b.cols()) + "x" + std::to_string(b.rows()) +
                                                    "): the sizes differ");
    }
    // The metrics are computed only after the size check, so they always get two planes of equal,
    // non-zero size.
    std::printf("PSNR %.2f dB, SSIM %.4f\n", evaluation::psnr(a, b), evaluation::ssim(a, b));
    std::fflush(stdout);
  });
}

}  // namespace filamorph::cli
