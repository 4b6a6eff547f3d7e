#ifndef FILAMORPH_MODEL_MODELWALK_H
#define FILAMORPH_MODEL_MODELWALK_H
// The walk over the pixels that the selected contours' profiles own, shared
// by the rasterisation and by the optimising encoder's map of the samples.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "contours/ContourCoder.h"
#include "image/Plane.h"

namespace filamorph {

// The byte an owned pixel holds in the sparseness plane.
inline constexpr uint8_t kModelPixel = 255;

// Visits, contour by contour in table order and point by point, the offsets
// -leftExtent .. rightExtent of each point's profile that land inside
// `owned`, calling visit(contourIndex, pointIndex, offset, row, col) and
// marking the pixel kModelPixel in `owned`. The first profile to reach a
// pixel owns it: a profile that meets an owned pixel ends there. Extents may
// come from a file and reach past the image: the plane's size bounds every
// visit.
template <class Visit>
void walkModelPixels(const ContourCoder& coder, Plane<uint8_t>& owned, Visit&& visit) {
  const int64_t planeRows = owned.rows();
  const int64_t planeCols = owned.cols();
  for (std::size_t c = 0; c < coder.contours.size(); ++c) {
    const Contour& contour = coder.contours[c];
    if (contour.selected != 1) continue;
    for (std::size_t j = 0; j < contour.points.size(); ++j) {
      const ContourPoint& point = contour.points[j];
      const std::array<int32_t, 2>& towardNormal = coder.neighbourOffsets[point.normal & 7];
      const std::array<int32_t, 2>& awayFromNormal = coder.neighbourOffsets[(point.normal + 4) & 7];
      for (int32_t offset = -point.leftExtent; offset <= point.rightExtent; ++offset) {
        const std::array<int32_t, 2>& step = offset < 0 ? towardNormal : awayFromNormal;
        const int64_t distance = std::abs(offset);
        const int64_t row = point.row + distance * step[0];
        const int64_t col = point.col + distance * step[1];
        if (row < 0 || row >= planeRows || col < 0 || col >= planeCols) continue;
        uint8_t& mark = owned[static_cast<int32_t>(row)][col];
        if (mark == kModelPixel) break;
        mark = kModelPixel;
        visit(c, j, offset, static_cast<int32_t>(row), static_cast<int32_t>(col));
      }
    }
  }
}

}  // namespace filamorph

#endif  // FILAMORPH_MODEL_MODELWALK_H
