#ifndef FILAMORPH_COMMANDS_RATETARGETOUTCOME_H
#define FILAMORPH_COMMANDS_RATETARGETOUTCOME_H
// Whether the optimising encoder's choice meets its target as the command line and the module promise it.

#include "optimise/OptimisingEncoder.h"
#include "optimise/RateTarget.h"

namespace filamorph {

// A size or bit-rate target is met by a file within this share of it.
inline constexpr double kSizeTargetTolerance = 0.02;

// False when the encoder says it could not meet the target, and when a size
// or bit-rate target is missed by more than kSizeTargetTolerance: the
// contours and steps it chooses from may allow no nearer file, and the
// caller then says what it gave instead. A multiplier is always met.
bool rateTargetMet(const RateTarget& target, const OptimiseReport& report);

}  // namespace filamorph

#endif  // FILAMORPH_COMMANDS_RATETARGETOUTCOME_H
