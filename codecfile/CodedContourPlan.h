#ifndef FILAMORPH_CODECFILE_CODEDCONTOURPLAN_H
#define FILAMORPH_CODECFILE_CODEDCONTOURPLAN_H
// How much of a contour a compressed file can carry.

#include <cstdint>

#include "contours/Contour.h"

namespace filamorph {

// The number of leading points of `contour` that a chain in a file of a
// rows x cols image carries: points inside the image, each an 8-neighbour of
// the one before, never stepping straight back. Below 2 the contour is not
// written.
int32_t codedPointCount(const Contour& contour, int32_t rows, int32_t cols);

}  // namespace filamorph

#endif  // FILAMORPH_CODECFILE_CODEDCONTOURPLAN_H
