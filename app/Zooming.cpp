/*
 * Does the zoom's arithmetic on exact integer fractions: fitFactor picks the limiting side of a
 * picture within a room, and nextZoom finds the neighbouring step in a rising list. Both compare
 * fractions by 64-bit cross-multiplication, so no floating-point rounding decides a tie.
 */
#include "app/Zooming.h"

#include <cmath>
#include <cstdint>

namespace filamorph {

// lround rounds half away from zero: 1/3 gives 33 and 2/3 gives 67.
int ZoomFactor::percent() const { return static_cast<int>(std::lround(value() * 100.0)); }

std::optional<ZoomFactor> fitFactor(QSize picture, QSize room) {
  if (picture.isEmpty() || room.isEmpty()) return std::nullopt;
  // Compared crosswise in 64 bits: room.width / picture.width against
  // room.height / picture.height.
  const int64_t byWidth = static_cast<int64_t>(room.width()) * picture.height();
  const int64_t byHeight = static_cast<int64_t>(room.height()) * picture.width();
  // A picture of 400x300 in a room of 800x450 gives byWidth 240000 and byHeight 180000, so height
  // limits and the factor is 450/300; on a tie, width is taken.
  if (byWidth <= byHeight) return ZoomFactor{room.width(), picture.width()};
  return ZoomFactor{room.height(), picture.height()};
}

std::optional<std::size_t> nextZoom(std::span<const ZoomFactor> rising, ZoomFactor current, bool larger) {
  // Crosswise again: a / b against c / d without rounding.
  const auto compare = [](ZoomFactor a, ZoomFactor b) {
    const int64_t left = static_cast<int64_t>(a.numerator) * b.denominator;
    const int64_t right = static_cast<int64_t>(b.numerator) * a.denominator;
    return left < right ? -1 : (left > right ? 1 : 0);
  };
  if (larger) {
    for (std::size_t i = 0; i < rising.size(); ++i)
      if (compare(rising[i], current) > 0) return i;
    return std::nullopt;
  }
  // Counting down with i-- > 0 starts at the last index without an unsigned wrap below zero.
  for (std::size_t i = rising.size(); i-- > 0;)
    if (compare(rising[i], current) < 0) return i;
  return std::nullopt;
}

}  // namespace filamorph
