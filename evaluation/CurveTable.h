#ifndef FILAMORPH_EVALUATION_CURVETABLE_H
#define FILAMORPH_EVALUATION_CURVETABLE_H
// The rate-distortion curves as a table for people and as CSV for their tools.

#include <string>
#include <vector>

#include "evaluation/CurveEvaluation.h"

namespace filamorph::evaluation {

// Bjontegaard's figures of the optimising encoder against the default
// encoder, JPEG and JPEG 2000, per image with the common PSNR range and as
// a mean; then, per image and target, the optimising encoder's file, JPEG
// 2000's and the largest JPEG within the target; then failures and messages.
std::string formatCurveTable(const std::vector<ImageCurves>& results);

// The header, then one line per operating point of every measured image
// (failed ones are left out), in the order of ImageCurves::points. "\n" line
// ends; names quoted as the eval CSV quotes them; target_bytes empty for the
// coders without a target, exact_psnr_db "nan" where the exact sweeps did not
// run (and for JPEG and JPEG 2000).
std::string curveCsvHeader();
std::string formatCurveCsv(const std::vector<ImageCurves>& results);

}  // namespace filamorph::evaluation

#endif  // FILAMORPH_EVALUATION_CURVETABLE_H
