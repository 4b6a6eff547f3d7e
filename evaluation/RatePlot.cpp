/*
 * Draws rate–distortion charts as standalone SVG text, with PSNR upward against bits per pixel
 * across. ratePlotSvg draws one image's codec choices and JPEG qualities on a linear rate axis,
 * labelling and ringing points. curvePlotSvg draws any number of named curves on a logarithmic
 * rate axis, with the legend above the plot. Both build their axes with Axis and linearTicks or
 * logarithmicTicks. frameSvg then writes the opening tag, frame, grid and titles, and each
 * function appends its curves and the closing tag.
 */
#include "evaluation/RatePlot.h"
#include "base/TextFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace filamorph::evaluation {
namespace {

// Fixed geometry in SVG units: the plot area is the picture less these margins, 732 by 320. Only
// the top margin can grow, in curvePlotSvg.
constexpr double kWidth = 820.0;
constexpr double kHeight = 400.0;
constexpr double kLeft = 64.0;
constexpr double kRight = 24.0;
constexpr double kTop = 24.0;
constexpr double kBottom = 56.0;
constexpr const char* kCodecColour = "#c0392b";
constexpr const char* kJpegColour = "#2563a8";
constexpr const char* kConvergedColour = "#1e8449";

// A tick step of 1, 2 or 5 times a power of ten giving about `ticks` intervals.
double niceStep(double range, int ticks) {
  // For range 37 over 6 ticks, raw is 6.17 and power is 1; no factor reaches 6.17, so the step is
  // 10. For range 2.4, raw is 0.4, power is 0.1 and the step is 0.5. The range must be positive
  // for the logarithm.
  const double raw = range / ticks;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double factor : {1.0, 2.0, 5.0}) {
    if (factor * power >= raw) return factor * power;
  }
  return 10.0 * power;
}

struct Axis {
  double low = 0.0;
  double high = 1.0;
  double step = 0.2;

  // Widens low and high out to whole multiples of a step chosen for about six intervals; for
  // example, 27 to 41 gets step 5 and becomes 25 to 45. A range whose high is not above low is
  // first made one unit wide, so niceStep gets a positive range.
  static Axis around(double low, double high, bool fromZero) {
    if (fromZero) low = 0.0;
    if (!(high > low)) {
      high = low + 1.0;
      low = fromZero ? 0.0 : low - 1.0;
    }
    Axis axis;
    axis.step = niceStep(high - low, 6);
    axis.low = std::floor(low / axis.step) * axis.step;
    axis.high = std::ceil(high / axis.step) * axis.step;
    return axis;
  }
  double fraction(double value) const { return (value - low) / (high - low); }
};

// Enough decimals to tell the ticks of this step apart.
int decimalsFor(double step) { return std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9))); }

// A point label's box, centred at x with its baseline at y.
struct LabelBox {
  double x, y, width;
  bool overlaps(const LabelBox& other) const {
    constexpr double kLineHeight = 12.0;
    // Boxes overlap across when their centres are closer than half their summed widths, and down
    // when their baselines are within one text line.
    return std::abs(x - other.x) * 2 < width + other.width && std::abs(y - other.y) < kLineHeight;
  }
};

// Above the point unless an earlier label is there, then below, then to the right.
LabelBox placeLabel(double x, double y, const std::string& text, std::vector<LabelBox>& placed) {
  // The width is estimated at 6.5 units per character plus a margin. text.size() counts bytes, so
  // the en dash of a merged label counts as three.
  const double width = 6.5 * static_cast<double>(text.size()) + 2.0;
  // The label goes above with its baseline 9 over the point, or below 17 under it to clear the
  // marker and the text height, or to the right with its left edge 10 past the point.
  const LabelBox candidates[] = {{x, y - 9, width}, {x, y + 17, width}, {x + 10 + width / 2, y + 4, width}};
  for (const LabelBox& box : candidates) {
    if (std::none_of(placed.begin(), placed.end(), [&](const LabelBox& other) { return box.overlaps(other); })) {
      placed.push_back(box);
      return box;
    }
  }
  // When every place is taken, the label still goes above, overlapping, and it still blocks later
  // labels.
  placed.push_back(candidates[0]);
  return candidates[0];
}

// A tick of an axis: where it is drawn (pixels) and its label.
struct Tick {
  double at;
  std::string label;
};

template <typename ToPixel>
std::vector<Tick> linearTicks(const Axis& axis, ToPixel toPixel) {
  const int decimals = decimalsFor(axis.step);
  std::vector<Tick> ticks;
  // The tolerance keeps the top tick when repeated addition lands just past high, as five steps of
  // 0.2 can.
  for (double tick = axis.low; tick <= axis.high + axis.step * 1e-6; tick += axis.step) {
    ticks.push_back({toPixel(tick), format("%.*f", decimals, tick)});
  }
  return ticks;
}

// The picture's frame: the plot area (its top at top, leaving room above it
// when below kTop, as the picture grows by as much), the grid at the ticks
// with their labels, and the titles of the axes (PSNR upwards).
std::string frameSvg(const std::vector<Tick>& xTicks, const std::vector<Tick>& yTicks, const std::string& xTitle,
                     double top = kTop) {
  const double plotWidth = kWidth - kLeft - kRight;
  const double plotHeight = kHeight - kTop - kBottom;
  // The picture grows by as much as top lies below kTop, so top 60 gives height 436; the plot area
  // keeps its size.
  const double height = kHeight - kTop + top;
  std::string svg = format(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %.0f %.0f\" width=\"%.0f\" height=\"%.0f\" "
      "font-family=\"sans-serif\" font-size=\"12\" role=\"img\" aria-label=\"rate-distortion plot\">\n",
      kWidth, height, kWidth, height);
  svg += format("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#fff\" stroke=\"#999\"/>\n", kLeft,
                top, plotWidth, plotHeight);
  for (const Tick& tick : xTicks) {
    svg += format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#e4e4e4\"/>"
                  "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" fill=\"#444\">%s</text>\n",
                  tick.at, top, tick.at, top + plotHeight, tick.at, top + plotHeight + 16, tick.label.c_str());
  }
  // Horizontal grid lines get labels right-aligned 6 left of the frame and lowered by 4 so they
  // sit on their line.
  for (const Tick& tick : yTicks) {
    svg += format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#e4e4e4\"/>"
                  "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" fill=\"#444\">%s</text>\n",
                  kLeft, tick.at, kLeft + plotWidth, tick.at, kLeft - 6, tick.at + 4, tick.label.c_str());
  }
  svg += format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" fill=\"#222\">%s</text>\n",
                kLeft + plotWidth / 2, height - 14, xTitle.c_str());
  svg += format("<text transform=\"translate(16 %.1f) rotate(-90)\" text-anchor=\"middle\" fill=\"#222\">"
                "PSNR (dB)</text>\n",
                top + plotHeight / 2);
  return svg;
}

}  // namespace

std::string ratePlotSvg(const std::vector<CodecPoint>& codec, const std::vector<JpegPoint>& jpeg,
                        const CodecPoint& chosen, const JpegPoint& matched) {
  std::vector<std::pair<double, double>> codecLine;
  std::vector<std::pair<double, double>> jpegLine;
  std::vector<std::pair<double, double>> convergedLine;
  for (const CodecPoint& p : codec) {
    // A codec point without a finite PSNR can still feed the converged line if its converged PSNR
    // is finite.
    if (std::isfinite(p.psnr)) codecLine.emplace_back(p.bitsPerPixel, p.psnr);
    if (std::isfinite(p.convergedPsnr)) convergedLine.emplace_back(p.bitsPerPixel, p.convergedPsnr);
  }
  for (const JpegPoint& p : jpeg) {
    if (std::isfinite(p.psnr)) jpegLine.emplace_back(p.bitsPerPixel, p.psnr);
  }
  // The pairs sort by rate, then by PSNR, so each polyline runs left to right.
  std::sort(codecLine.begin(), codecLine.end());
  std::sort(jpegLine.begin(), jpegLine.end());
  std::sort(convergedLine.begin(), convergedLine.end());

  double maxRate = 0.0;
  double minQuality = INFINITY;
  double maxQuality = -INFINITY;
  for (const auto* line : {&codecLine, &jpegLine, &convergedLine}) {
    for (const auto& [rate, quality] : *line) {
      maxRate = std::max(maxRate, rate);
      minQuality = std::min(minQuality, quality);
      maxQuality = std::max(maxQuality, quality);
    }
  }
  // With no drawable point, the axes fall back to PSNR −1 to 1 dB and rate 0 to 1.
  if (!std::isfinite(minQuality)) minQuality = maxQuality = 0.0;
  const Axis x = Axis::around(0.0, maxRate, true);
  // Half a dB of room on each side before rounding: PSNR 28.3 to 36.9 gives 27 to 38, and step 2
  // then widens this to 26 to 38.
  const Axis y = Axis::around(std::floor(minQuality - 0.5), std::ceil(maxQuality + 0.5), false);

  const double plotWidth = kWidth - kLeft - kRight;
  const double plotHeight = kHeight - kTop - kBottom;
  auto px = [&](double rate) { return kLeft + x.fraction(rate) * plotWidth; };
  // SVG y grows downward, so the highest PSNR maps to the top of the plot area.
  auto py = [&](double quality) { return kTop + (1.0 - y.fraction(quality)) * plotHeight; };

  std::string svg = frameSvg(linearTicks(x, px), linearTicks(y, py), "bits per pixel");

  auto polyline = [&](const std::vector<std::pair<double, double>>& line, const char* colour) {
    // A single point is left to its marker alone.
    if (line.size() < 2) return;
    svg += format("<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"2\" points=\"", colour);
    for (const auto& [rate, quality] : line) svg += format("%.1f,%.1f ", px(rate), py(quality));
    svg += "\"/>\n";
  };
  // In this order, the codec line lies over the JPEG line and the converged line over both.
  polyline(jpegLine, kJpegColour);
  polyline(codecLine, kCodecColour);
  polyline(convergedLine, kConvergedColour);
  for (const auto& [rate, quality] : convergedLine) {
    // An 8-unit diamond is centred on each point: the path starts 4 above it and runs through
    // right, bottom and left.
    svg +=
        format("<path d=\"M%.1f %.1fl4 4l-4 4l-4 -4z\" fill=\"%s\"/>\n", px(rate), py(quality) - 4, kConvergedColour);
  }
  for (const auto& [rate, quality] : jpegLine) {
    svg += format("<rect x=\"%.1f\" y=\"%.1f\" width=\"5\" height=\"5\" fill=\"%s\"/>\n", px(rate) - 2.5,
                  py(quality) - 2.5, kJpegColour);
  }
  std::vector<LabelBox> placed;
  // Choices that make the same file (fewer contours than the number kept)
  // share one point and one label, e.g. "32–all".
  for (std::size_t first = 0; first < codec.size();) {
    std::size_t last = first;
    // Only neighbours with exactly equal bytes and PSNR are merged, so the grouping depends on
    // codec's order.
    while (last + 1 < codec.size() && codec[last + 1].bytes == codec[first].bytes &&
           codec[last + 1].psnr == codec[first].psnr) {
      ++last;
    }
    const CodecPoint& p = codec[first];
    const std::string label = last == first ? p.keep : p.keep + "\u2013" + codec[last].keep;
    // first moves past the group before the PSNR test, so skipping a group without a finite PSNR
    // cannot stall the loop.
    first = last + 1;
    if (!std::isfinite(p.psnr)) continue;
    // Labels are placed in codec order, so earlier points get the spot above first.
    const LabelBox box = placeLabel(px(p.bitsPerPixel), py(p.psnr), label, placed);
    svg += format("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"%s\"><title>keep %s: %.3f bpp, %.2f dB</title>"
                  "</circle><text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" fill=\"%s\" font-size=\"11\">%s</text>\n",
                  px(p.bitsPerPixel), py(p.psnr), kCodecColour, label.c_str(), p.bitsPerPixel, p.psnr, box.x, box.y,
                  kCodecColour, label.c_str());
  }
  // Radius-8 rings mark the chosen codec point and the matched JPEG point; the JPEG ring also gets
  // the quality as "q" and its number, below and to the right.
  if (std::isfinite(chosen.psnr)) {
    svg += format("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"8\" fill=\"none\" stroke=\"%s\" stroke-width=\"2\"/>\n",
                  px(chosen.bitsPerPixel), py(chosen.psnr), kCodecColour);
  }
  if (std::isfinite(matched.psnr)) {
    svg += format("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"8\" fill=\"none\" stroke=\"%s\" stroke-width=\"2\"/>"
                  "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\" font-size=\"11\">q%d</text>\n",
                  px(matched.bitsPerPixel), py(matched.psnr), kJpegColour, px(matched.bitsPerPixel) + 10,
                  py(matched.psnr) + 14, kJpegColour, matched.quality);
  }

  // Legend in the lower right, where rising curves leave room.
  const double legendX = kLeft + plotWidth - 210;
  const bool withConverged = !convergedLine.empty();
  // The legend box ends 8 above the plot's bottom edge and 10 inside its right edge; a converged
  // row adds 18 to its height.
  const double legendY = kTop + plotHeight - (withConverged ? 70 : 52);
  svg += format(
      "<rect x=\"%.1f\" y=\"%.1f\" width=\"200\" height=\"%d\" fill=\"#fff\" fill-opacity=\"0.9\" "
      "stroke=\"#ccc\"/>\n",
      legendX, legendY, withConverged ? 62 : 44);
  svg += format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"/>"
                "<text x=\"%.1f\" y=\"%.1f\">Filamorph, labelled by --keep</text>\n",
                legendX + 8, legendY + 14, legendX + 30, legendY + 14, kCodecColour, legendX + 36, legendY + 18);
  svg += format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"/>"
                "<text x=\"%.1f\" y=\"%.1f\">JPEG, rising quality</text>\n",
                legendX + 8, legendY + 32, legendX + 30, legendY + 32, kJpegColour, legendX + 36, legendY + 36);
  if (withConverged) {
    svg += format(
        "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"/>"
        "<text x=\"%.1f\" y=\"%.1f\">Filamorph, converged fill-in</text>\n",
        legendX + 8, legendY + 50, legendX + 30, legendY + 50, kConvergedColour, legendX + 36, legendY + 54);
  }
  svg += "</svg>\n";
  return svg;
}

namespace {

// Ticks at 1, 2 and 5 times the powers of ten within the range, or at every
// whole multiple of them where that gives fewer than three.
std::vector<double> logarithmicTicks(double low, double high) {
  // For 0.087 to 0.46, the first pass finds only 0.1 and 0.2, so the second pass gives 0.1, 0.2,
  // 0.3 and 0.4. A very narrow range can still end with fewer than three ticks. low must be
  // positive.
  std::vector<double> ticks;
  for (const std::vector<double>& mantissas :
       {std::vector<double>{1, 2, 5}, std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}}) {
    ticks.clear();
    // The first decade starts at or below low, so its multiples under low are tested and dropped.
    for (double power = std::pow(10.0, std::floor(std::log10(low))); power <= high; power *= 10.0) {
      for (double mantissa : mantissas) {
        const double tick = mantissa * power;
        if (tick >= low && tick <= high) ticks.push_back(tick);
      }
    }
    if (ticks.size() >= 3) break;
  }
  return ticks;
}

// The marker's opening element (a tooltip may follow before markerEnd).
std::string markerStart(PlotCurve::Marker marker, double x, double y, const std::string& colour) {
  // The 7-wide square and the 10-tall diamond are centred on the point; the triangle has its apex
  // 5 above the point and a 10-wide base 4 below it.
  switch (marker) {
    case PlotCurve::Marker::Square:
      return format("<rect x=\"%.1f\" y=\"%.1f\" width=\"7\" height=\"7\" fill=\"%s\">", x - 3.5, y - 3.5,
                    colour.c_str());
    case PlotCurve::Marker::Diamond:
      return format("<path d=\"M%.1f %.1fl5 5l-5 5l-5 -5z\" fill=\"%s\">", x, y - 5, colour.c_str());
    case PlotCurve::Marker::Triangle:
      return format("<path d=\"M%.1f %.1fl5 9h-10z\" fill=\"%s\">", x, y - 5, colour.c_str());
    case PlotCurve::Marker::Circle:
      // Circle, and any value not listed, gets the circle after the switch.
      break;
  }
  return format("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"%s\">", x, y, colour.c_str());
}

const char* markerEnd(PlotCurve::Marker marker) {
  // Each marker must close the same element that markerStart opened for it, or the SVG is not well
  // formed.
  switch (marker) {
    case PlotCurve::Marker::Square:
      return "</rect>";
    case PlotCurve::Marker::Diamond:
    case PlotCurve::Marker::Triangle:
      return "</path>";
    case PlotCurve::Marker::Circle:
      break;
  }
  return "</circle>";
}

}  // namespace

std::string curvePlotSvg(const std::vector<PlotCurve>& curves) {
  // Each curve's drawable points with their labels, in rising rate.
  std::vector<std::vector<std::pair<RatePoint, std::string>>> lines;
  double minRate = INFINITY;
  double maxRate = -INFINITY;
  double minQuality = INFINITY;
  double maxQuality = -INFINITY;
  for (const PlotCurve& curve : curves) {
    // Every curve gets an entry, even one with no drawable point, so lines[c] stays aligned with
    // curves[c].
    auto& line = lines.emplace_back();
    for (std::size_t i = 0; i < curve.points.size(); ++i) {
      const RatePoint& p = curve.points[i];
      // The logarithmic axis needs rates above zero.
      if (!(std::isfinite(p.psnr) && std::isfinite(p.rate) && p.rate > 0.0)) continue;
      // A point with no label of its own gets an empty one; each label stays tied to its point's
      // original index.
      line.emplace_back(p, i < curve.labels.size() ? curve.labels[i] : std::string());
      minRate = std::min(minRate, p.rate);
      maxRate = std::max(maxRate, p.rate);
      minQuality = std::min(minQuality, p.psnr);
      maxQuality = std::max(maxQuality, p.psnr);
    }
    std::stable_sort(line.begin(), line.end(),
                     [](const auto& a, const auto& b) { return a.first.rate < b.first.rate; });
  }
  // With nothing drawable, the axes use a default rate decade of 0.1 to 1 and PSNR 0.
  if (!std::isfinite(minRate)) {
    minRate = 0.1;
    maxRate = 1.0;
    minQuality = maxQuality = 0.0;
  }
  // A little room beyond the outermost points, on the logarithmic scale.
  const double lowRate = minRate / 1.15;
  // Dividing and multiplying by 1.15 gives equal margins on the log scale and keeps highRate above
  // lowRate even when all points share one rate. For example, rates 0.2 to 2 span 0.174 to 2.3.
  const double highRate = maxRate * 1.15;
  const Axis y = Axis::around(std::floor(minQuality - 0.5), std::ceil(maxQuality + 0.5), false);

  // The legend goes above the plot area, two curves to a row, so that it covers no point.
  constexpr double kLegendLine = 18.0;
  constexpr double kLegendColumn = 300.0;
  const auto legendRows = static_cast<double>((curves.size() + 1) / 2);
  // Three curves need two legend rows, so the plot area starts at 60 and frameSvg makes the
  // picture 36 taller.
  const double top = kTop + kLegendLine * legendRows;
  const double plotWidth = kWidth - kLeft - kRight;
  const double plotHeight = kHeight - kTop - kBottom;
  // A rate's position is the log of rate over lowRate as a share of the whole log range, so
  // lowRate maps to the left edge and highRate to the right.
  auto px = [&](double rate) { return kLeft + std::log(rate / lowRate) / std::log(highRate / lowRate) * plotWidth; };
  auto py = [&](double quality) { return top + (1.0 - y.fraction(quality)) * plotHeight; };

  std::vector<Tick> xTicks;
  for (double tick : logarithmicTicks(lowRate, highRate)) xTicks.push_back({px(tick), format("%g", tick)});
  std::string svg = frameSvg(xTicks, linearTicks(y, py), "bits per pixel (logarithmic scale)", top);

  for (std::size_t c = 0; c < curves.size(); ++c) {
    const PlotCurve& curve = curves[c];
    // A single point gets only its marker; the line is drawn before the markers so they lie on top
    // of it.
    if (lines[c].size() >= 2) {
      svg += format("<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"2\" points=\"", curve.colour.c_str());
      for (const auto& [p, label] : lines[c]) svg += format("%.1f,%.1f ", px(p.rate), py(p.psnr));
      svg += "\"/>\n";
    }
    for (const auto& [p, label] : lines[c]) {
      svg += markerStart(curve.marker, px(p.rate), py(p.psnr), curve.colour);
      // This gives a tooltip such as "name, label: 0.250 bpp, 31.20 dB", with the comma only when
      // there is a label.
      svg += format("<title>%s%s%s: %.3f bpp, %.2f dB</title>", curve.name.c_str(), label.empty() ? "" : ", ",
                    label.c_str(), p.rate, p.psnr);
      svg += std::string(markerEnd(curve.marker)) + "\n";
    }
  }

  for (std::size_t c = 0; c < curves.size(); ++c) {
    const PlotCurve& curve = curves[c];
    // Even-numbered curves take the left legend column and odd ones the column 300 to the right;
    // each pair is a row 18 lower, starting at 12.
    const double x = kLeft + kLegendColumn * static_cast<double>(c % 2);
    const double lineY = kTop / 2 + kLegendLine * static_cast<double>(c / 2);
    svg += format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"/>", x, lineY,
                  x + 26, lineY, curve.colour.c_str());
    // The marker sits at the middle of the 26-unit sample line, and the name begins 8 past the
    // line's end.
    svg += markerStart(curve.marker, x + 13, lineY, curve.colour) + markerEnd(curve.marker);
    svg += format("<text x=\"%.1f\" y=\"%.1f\">%s</text>\n", x + 34, lineY + 4, curve.name.c_str());
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace filamorph::evaluation
