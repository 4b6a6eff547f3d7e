#ifndef FILAMORPH_EVALUATION_JPEGCURVE_H
#define FILAMORPH_EVALUATION_JPEGCURVE_H
// Measured JPEG operating points of a gray plane: one quality, or the curve over rising qualities.

#include <array>
#include <cstdint>
#include <vector>

#include "evaluation/Evaluation.h"
#include "evaluation/JpegMatch.h"
#include "image/Plane.h"

namespace filamorph::evaluation {

// The plane coded at quality, decoded and measured; SSIM only withSsim (NaN
// otherwise); decodedOut, when given, receives the decoded plane.
JpegPoint measureJpeg(const Plane<uint8_t>& reference, int quality, bool withSsim, Plane<uint8_t>* decodedOut);

// Qualities from 1 up while the file stays within 1.5 times largestOther
// (the largest file of the codecs it is drawn beside), and always 1 to 10,
// so that the curve is drawn even where JPEG cannot reach the others' rates.
// sizes as jpegSizes() returns them.
std::vector<JpegPoint> jpegCurve(const Plane<uint8_t>& reference, const std::array<uint64_t, kJpegQualities>& sizes,
                                 uint64_t largestOther);

}  // namespace filamorph::evaluation

#endif  // FILAMORPH_EVALUATION_JPEGCURVE_H
