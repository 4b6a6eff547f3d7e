#ifndef FILAMORPH_RECONSTRUCT_GRID_PIXELWINDOW_H
#define FILAMORPH_RECONSTRUCT_GRID_PIXELWINDOW_H
// A rectangle of the image that a solve works on by itself.

#include <cstdint>

namespace filamorph {

// A rectangle of pixels: rows [firstRow, endRow), columns [firstCol, endCol).
struct PixelWindow {
  int32_t firstRow = 0, endRow = 0, firstCol = 0, endCol = 0;

  bool contains(int32_t row, int32_t col) const {
    return row >= firstRow && row < endRow && col >= firstCol && col < endCol;
  }
  int64_t area() const { return static_cast<int64_t>(endRow - firstRow) * (endCol - firstCol); }
  bool operator==(const PixelWindow&) const = default;
};

}  // namespace filamorph

#endif  // FILAMORPH_RECONSTRUCT_GRID_PIXELWINDOW_H
