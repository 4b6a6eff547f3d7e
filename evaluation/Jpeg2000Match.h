#ifndef FILAMORPH_EVALUATION_JPEG2000MATCH_H
#define FILAMORPH_EVALUATION_JPEG2000MATCH_H
// The second comparison codec: JPEG 2000 (OpenJPEG) of a gray plane, as the
// largest codestream that is not above a given size.

#include <cstdint>
#include <vector>

#include "image/Plane.h"

namespace filamorph::evaluation {

// One gray plane coded as a JPEG 2000 codestream and decoded again.
struct Jpeg2000Coding {
  uint64_t targetBytes = 0;
  // False when even the smallest codestream OpenJPEG makes of the plane (its
  // headers and next to no coded data) is above the target: file is then
  // that smallest codestream, and it is not a point at the target's size.
  bool withinTarget = true;
  std::vector<uint8_t> file;
  Plane<uint8_t> decoded;
  int encodings = 0;  // codestreams made to find it
};

// A raw codestream (.j2k: no JP2 boxes around it), one 8-bit unsigned
// component, the irreversible 9/7 wavelet with up to 6 resolutions (fewer
// for an image too small for them), 64 x 64 code blocks, one quality layer
// cut by OpenJPEG's rate allocation at compressionRatio (the raw plane's
// bytes over the codestream's, roughly: the headers are counted in only
// approximately), every coding pass at 0. No comment marker: OpenJPEG's,
// naming the library, is taken out. Deterministic: the same bytes on every
// run. Throws std::runtime_error when OpenJPEG refuses the plane or
// the codestream.
std::vector<uint8_t> encodeGrayJpeg2000(const Plane<uint8_t>& gray, double compressionRatio);
Plane<uint8_t> decodeGrayJpeg2000(const std::vector<uint8_t>& file);

// The largest codestream of encodeGrayJpeg2000 that is not above targetBytes,
// found by bisection on the compression ratio (the codestream's size follows
// the ratio only roughly, and not always monotonically, so the largest one
// seen within the target wins), with its decoded plane. A target below the
// smallest codestream gives that one with withinTarget false: the caller
// decides whether a point above its target counts. Throws as above.
Jpeg2000Coding matchJpeg2000Size(const Plane<uint8_t>& gray, uint64_t targetBytes);

}  // namespace filamorph::evaluation

#endif  // FILAMORPH_EVALUATION_JPEG2000MATCH_H
