#ifndef FILAMORPH_CLI_RATEOPTIONS_H
#define FILAMORPH_CLI_RATEOPTIONS_H
// encode's --optimise and what it aims at: a size, a bit rate, a PSNR, a multiplier, or the tones alone.

#include <optional>
#include <string>

#include "optimise/OptimisingEncoder.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace filamorph::cli {

// The option texts as given; parse() turns them into the optimiser's settings.
class RateOptions {
 public:
  void addTo(CLI::App& command);
  // Empty without --optimise. Throws StatusError (usage) for an aim or
  // --tones-only without --optimise, for more than one aim, for an aim with
  // --tones-only (which keeps the file's size), and for a value that is not a
  // positive finite number (a whole number of bytes for --target-size).
  // Neither the threads nor the progress are set.
  std::optional<OptimiseSettings> parse() const;

 private:
  // One way to give the aim: its option (to know whether it was given) and its text.
  struct Aim {
    CLI::Option* option = nullptr;
    std::string text;
  };

  // The aim, once the options are checked.
  RateTarget target() const;

  bool optimise_ = false;
  bool tonesOnly_ = false;
  Aim size_;
  Aim bitsPerPixel_;
  Aim psnr_;
  Aim multiplier_;
};

}  // namespace filamorph::cli

#endif  // FILAMORPH_CLI_RATEOPTIONS_H
