#ifndef FILAMORPH_APP_ZOOMING_H
#define FILAMORPH_APP_ZOOMING_H
// The arithmetic of the view's zoom: fitting a picture into the window and
// stepping from one zoom item to the next.

#include <QSize>
#include <optional>
#include <span>

namespace filamorph {

// A zoom as the zoom items give it: numerator / denominator of the image's size.
struct ZoomFactor {
  int numerator = 1;
  int denominator = 1;

  double value() const { return static_cast<double>(numerator) / denominator; }
  int percent() const;
  bool operator==(const ZoomFactor&) const = default;
};

// The largest factor at which a picture of this size fits into room, as the
// limiting side's room over its length, so that the zoom's integer arithmetic
// gives that side exactly. Null when either size has no area.
std::optional<ZoomFactor> fitFactor(QSize picture, QSize room);

// The index of the nearest factor above (larger) or below current in a list
// that rises; none past either end.
std::optional<std::size_t> nextZoom(std::span<const ZoomFactor> rising, ZoomFactor current, bool larger);

}  // namespace filamorph

#endif  // FILAMORPH_APP_ZOOMING_H
