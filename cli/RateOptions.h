#ifndef FILAMORPH_CLI_RATEOPTIONS_H
#define FILAMORPH_CLI_RATEOPTIONS_H
// The --optimise option of encode and what it aims at: --target-size, --target-bpp, --target-psnr or --multiplier.

#include <optional>
#include <string>

#include "optimise/RateTarget.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace filamorph::cli {

// The option texts as given; parse() turns them into a target.
class RateOptions {
 public:
  void addTo(CLI::App& command);
  // Empty without --optimise. Throws StatusError (usage) for an aim without
  // --optimise, for more than one aim, and for a value that is not a
  // positive finite number (a whole number of bytes for --target-size).
  std::optional<RateTarget> parse() const;

 private:
  // One way to give the aim: its option (to know whether it was given) and its text.
  struct Aim {
    CLI::Option* option = nullptr;
    std::string text;
  };

  bool optimise_ = false;
  Aim size_;
  Aim bitsPerPixel_;
  Aim psnr_;
  Aim multiplier_;
};

}  // namespace filamorph::cli

#endif  // FILAMORPH_CLI_RATEOPTIONS_H
