/*
 * A report that did not reach its target fails; size and bit-rate targets must also lie within
 * kSizeTargetTolerance of the value.
 */
#include "commands/RateTargetOutcome.h"

#include <cmath>

namespace filamorph {

bool rateTargetMet(const RateTarget& target, const OptimiseReport& report) {
  if (!report.targetReached) return false;
  switch (target.kind) {
    case RateTargetKind::Bytes:
      // e.g. a target of 10000 bytes accepts 9800 to 10200.
      return std::abs(static_cast<double>(report.bytes) - target.value) <= kSizeTargetTolerance * target.value;
    case RateTargetKind::BitsPerPixel:
      return std::abs(report.bitsPerPixel - target.value) <= kSizeTargetTolerance * target.value;
    case RateTargetKind::Psnr:
    case RateTargetKind::Multiplier:
      break;
  }
  return true;
}

}  // namespace filamorph
