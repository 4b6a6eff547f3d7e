#ifndef FILAMORPH_RECONSTRUCT_RECONSTRUCTPARAMETERS_H
#define FILAMORPH_RECONSTRUCT_RECONSTRUCTPARAMETERS_H
// The fixed parameters of the Reconstruct command, for every decoder and for
// the encoder that optimises for them.

#include <cstdint>

#include "reconstruct/Reconstructor.h"

namespace filamorph {

// Reconstruct: the solver's five values, in the order setSolverParameters takes them.
struct SolverParameters {
  float smoothWeight;
  float plateWeight;
  float relaxation;
  float tolerance;
  uint8_t dither;
};
inline constexpr SolverParameters kReconstructParameters{64.0f, 0.5f, 1.1f, 0.0005f, 1};

inline void setReconstructParameters(Reconstructor& reconstructor) {
  const SolverParameters& p = kReconstructParameters;
  reconstructor.setSolverParameters(p.smoothWeight, p.plateWeight, p.relaxation, p.tolerance, p.dither);
}

}  // namespace filamorph

#endif  // FILAMORPH_RECONSTRUCT_RECONSTRUCTPARAMETERS_H
