/*
 * Registers encode's optimisation options with CLI11 and turns their texts into OptimiseSettings.
 * addTo binds each aim's text and keeps its option pointer. parse() must therefore run after addTo
 * and after CLI11 has read the command line; it tells which aims were given from count(). parse
 * checks how --optimise, --tones-only and the aims combine before target() converts the one value
 * that remains.
 */
#include "cli/RateOptions.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/StatusError.h"
#include "base/TextFormat.h"
#include "cli/NumberText.h"

namespace filamorph::cli {
namespace {

[[noreturn]] void refuse(const std::string& message) {
  throw StatusError(ErrorKind::InvalidArgument, message);
}

// parseWhole rejects trailing text such as "3dB". isfinite rejects "inf" and "nan", which
// from_chars accepts for a double. The last test refuses "0" and "-2".
double positiveNumber(const std::string& name, const std::string& text) {
  double value = 0.0;
  if (!parseWhole(text, value) || !std::isfinite(value) || value <= 0.0) {
    refuse(name + ": \"" + text + "\" is not a positive finite number");
  }
  return value;
}

// Parsed as an unsigned 64-bit integer, so "-5", "1.5" and "1e6" all fail: from_chars takes no
// sign there and stops at "." or "e". The count is then converted to double for RateTarget::bytes.
double wholeBytes(const std::string& name, const std::string& text) {
  uint64_t value = 0;
  if (!parseWhole(text, value) || value == 0)
    refuse(name + ": \"" + text + "\" is not a whole number of bytes from 1 up");
  return static_cast<double>(value);
}

}  // namespace

void RateOptions::addTo(CLI::App& command) {
  command.add_flag("--optimise", optimise_,
                   "Choose the contours, their extents and weight steps and the stored gray values for the "
                   "converged reconstruction's error per bit, instead of the --keep selection");
  command.add_flag("--tones-only", tonesOnly_,
                   "With --optimise: only the stored gray values of the --keep selection, whose contours, extents "
                   "and steps stay: a file of the same size that reconstructs better");
  size_.option = command.add_option("--target-size", size_.text, "With --optimise: aim at a file of this many bytes")
                     ->type_name("BYTES");
  bitsPerPixel_.option =
      command.add_option("--target-bpp", bitsPerPixel_.text, "With --optimise: aim at this many bits per pixel")
          ->type_name("X");
  psnr_.option = command
                     .add_option("--target-psnr", psnr_.text,
                                 "With --optimise: aim at this PSNR (dB) of the converged reconstruction, in the "
                                 "fewest bytes")
                     ->type_name("DB");
  multiplier_.option =
      command
          .add_option("--multiplier", multiplier_.text,
                      format("With --optimise and no target: the mean squared error one more bit per pixel must "
                             "save (default %g); larger gives smaller files",
                             kDefaultRateMultiplier))
          ->type_name("X");
}

std::optional<OptimiseSettings> RateOptions::parse() const {
  std::vector<const Aim*> given;
  // This order fixes which names the messages quote: with both --target-psnr and --multiplier
  // given, the message names --target-psnr first.
  for (const Aim* aim : {&size_, &bitsPerPixel_, &psnr_, &multiplier_}) {
    if (aim->option->count() > 0) given.push_back(aim);
  }
  if (!optimise_) {
    if (tonesOnly_) refuse("--tones-only is a way of --optimise: give --optimise as well");
    // With neither --optimise nor any aim, the result is the empty optional.
    if (given.empty()) return std::nullopt;
    refuse(given.front()->option->get_name() + " aims the optimising encoder: give --optimise as well");
  }
  if (tonesOnly_ && !given.empty()) {
    refuse(given.front()->option->get_name() +
           " sets the file's size, which --tones-only keeps: give one of them, not both");
  }
  if (given.size() > 1) {
    refuse(given[0]->option->get_name() + " and " + given[1]->option->get_name() +
           " both give the aim: give at most one of --target-size, --target-bpp, --target-psnr and --multiplier");
  }
  OptimiseSettings settings;
  settings.tonesOnly = tonesOnly_;
  // target() runs only after the checks above, so at most one aim is given. With none, for example
  // under --tones-only, it returns a default RateTarget.
  settings.target = target();
  return settings;
}

RateTarget RateOptions::target() const {
  if (size_.option->count() > 0) return RateTarget::bytes(wholeBytes(size_.option->get_name(), size_.text));
  const auto value = [](const Aim& aim) { return positiveNumber(aim.option->get_name(), aim.text); };
  if (bitsPerPixel_.option->count() > 0) return RateTarget::bitsPerPixel(value(bitsPerPixel_));
  if (psnr_.option->count() > 0) return RateTarget::psnr(value(psnr_));
  if (multiplier_.option->count() > 0) return RateTarget::multiplier(value(multiplier_));
  return RateTarget{};
}

}  // namespace filamorph::cli
