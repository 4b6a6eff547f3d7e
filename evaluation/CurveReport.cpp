/*
 * Builds the HTML curve report as one string. It holds a lead paragraph spelling out the settings,
 * the builds, and a comparison table with a row per image and a mean row. Then each measured image
 * gets a section with an SVG plot of all four coders, its target table and its messages. Rows link
 * to sections through the anchor curves-<index>, where index is the image's position in results;
 * imageSection gets the same index, so links stay right when failed images are skipped.
 */
#include "evaluation/CurveReport.h"

#include <cinttypes>
#include <cmath>
#include <filesystem>
#include <optional>

#include "base/TextFormat.h"
#include "evaluation/CurveComparison.h"
#include "evaluation/HtmlPage.h"
#include "evaluation/RatePlot.h"

namespace filamorph::evaluation {
namespace {

// A coder's legend name, plot colour and marker. One look per coder keeps the table headings and
// the plot legend in step.
struct CoderLook {
  const char* name;
  const char* colour;
  PlotCurve::Marker marker;
};

CoderLook lookOf(CurveCoder coder) {
  switch (coder) {
    case CurveCoder::Default:
      return {"Filamorph, default encoder", "#c0392b", PlotCurve::Marker::Circle};
    case CurveCoder::Optimised:
      return {"Filamorph, optimising encoder", "#1e8449", PlotCurve::Marker::Triangle};
    case CurveCoder::Jpeg:
      return {"JPEG (libjpeg-turbo)", "#2563a8", PlotCurve::Marker::Square};
    case CurveCoder::Jpeg2000:
      return {"JPEG 2000 (OpenJPEG)", "#8e44ad", PlotCurve::Marker::Diamond};
  }
  return {"", "#000", PlotCurve::Marker::Circle};
}

std::string pointLabel(const CurvePoint& point) {
  switch (point.coder) {
    case CurveCoder::Default:
      return "--keep " + point.setting;
    case CurveCoder::Jpeg:
      return "quality " + point.setting;
    case CurveCoder::Optimised:
    case CurveCoder::Jpeg2000:
      break;
  }
  return "target " + point.setting + " bpp";
}

// Signed with two decimals, so -8.5 becomes "-8.50"; an empty value shows "n/a".
std::string percentCell(const std::optional<double>& value) {
  return value ? format("<td>%+.2f</td>", *value) : std::string("<td>n/a</td>");
}
std::string decibelCell(const std::optional<double>& value) {
  return value ? format("<td>%+.2f</td>", *value) : std::string("<td>n/a</td>");
}

// Only the file name is shown; the full name goes into the title attribute.
std::string imageName(const ImageCurves& r) {
  return escapeHtml(std::filesystem::path(r.name).filename().string());
}

std::string comparisonTable(const std::vector<ImageCurves>& results) {
  // Two header rows: the image heading spans both, and each compared coder spans its three figure
  // columns.
  std::string html = "<table>\n<tr><th rowspan=\"2\">image</th>";
  for (CurveCoder coder : kComparedCoders) {
    html += format("<th colspan=\"3\">against %s</th>", lookOf(coder).name);
  }
  html += "</tr>\n<tr>";
  for (std::size_t i = 0; i < kComparedCoders.size(); ++i) {
    html += "<th>&Delta; rate %</th><th>&Delta; PSNR dB</th><th>common PSNR dB</th>";
  }
  html += "</tr>\n";
  for (std::size_t index = 0; index < results.size(); ++index) {
    const ImageCurves& r = results[index];
    if (!r.ok()) {
      // A failed image's error spans all 3 × 3 figure columns. The row has no link, since no
      // section is written for that image.
      html += "<tr><td title=\"" + escapeHtml(r.name) + "\">" + imageName(r) + "</td><td class=\"error\" colspan=\"" +
              std::to_string(3 * kComparedCoders.size()) + "\">" + escapeHtml(r.error) + "</td></tr>\n";
      continue;
    }
    html += "<tr><td><a href=\"#curves-" + std::to_string(index) + "\" title=\"" + escapeHtml(r.name) + "\">" +
            imageName(r) + "</a></td>";
    for (const CurveComparison& c : compareOptimised(r)) {
      html += percentCell(c.rate ? std::optional(c.rate->percent) : std::nullopt);
      html += decibelCell(c.psnr ? std::optional(c.psnr->decibels) : std::nullopt);
      // The common PSNR range comes from the delta rate figure. With no delta rate the cell reads
      // "no common range", even if a delta PSNR exists.
      html += c.rate ? format("<td>%.2f&ndash;%.2f</td>", c.rate->lowPsnr, c.rate->highPsnr)
                     : std::string("<td>no common range</td>");
    }
    html += "</tr>\n";
  }
  html += "<tr><th>mean</th>";
  for (const MeanComparison& m : meanComparisons(results)) {
    html += percentCell(m.ratePercent) + decibelCell(m.psnrDecibels) +
            format("<td>over %d image%s</td>", m.rateImages, m.rateImages == 1 ? "" : "s");
  }
  return html + "</tr>\n</table>\n";
}

std::string pointCells(const CurvePoint& point) {
  return format("<td>%" PRIu64 "</td><td>%.3f</td><td>%.2f</td>", point.bytes, point.bitsPerPixel, point.psnr);
}

// The optimising encoder and JPEG 2000 at each target.
std::string targetTable(const ImageCurves& r) {
  std::string html =
      "<table>\n<tr><th>target bpp</th><th>coder</th><th>target bytes</th><th>bytes</th><th>bpp</th>"
      "<th>PSNR dB</th><th>exact PSNR dB</th></tr>\n";
  // The outer loop runs over the coder, so all optimised rows come before the JPEG 2000 rows, each
  // in stored order.
  for (CurveCoder coder : {CurveCoder::Optimised, CurveCoder::Jpeg2000}) {
    for (const CurvePoint& point : r.points) {
      if (point.coder != coder) continue;
      html +=
          "<tr><td>" + escapeHtml(point.setting) + "</td><td>" + curveCoderName(coder) + "</td>" +
          format("<td>%" PRIu64 "</td>", point.targetBytes) + pointCells(point) +
          (std::isnan(point.exactPsnr) ? std::string("<td>&ndash;</td>") : format("<td>%.2f</td>", point.exactPsnr)) +
          "</tr>\n";
    }
  }
  return html + "</table>\n";
}

std::string imageSection(const ImageCurves& r, std::size_t index) {
  std::string html = "<section id=\"curves-" + std::to_string(index) + "\">\n<h2>" + escapeHtml(r.name) +
                     format(" <small>(%" PRId32 " &times; %" PRId32 ")</small></h2>\n", r.width, r.height);
  std::vector<PlotCurve> curves;
  // Every coder gets a curve, empty if it has no points. Points and labels are pushed together, so
  // their indices match.
  for (CurveCoder coder : kCurveCoders) {
    const CoderLook look = lookOf(coder);
    PlotCurve curve{look.name, look.colour, look.marker, {}, {}};
    for (const CurvePoint& point : r.points) {
      if (point.coder != coder) continue;
      curve.points.push_back({point.bitsPerPixel, point.psnr});
      curve.labels.push_back(pointLabel(point));
    }
    curves.push_back(std::move(curve));
  }
  html += "<div class=\"plot\">\n" + curvePlotSvg(curves) + "</div>\n" + targetTable(r);
  return html + notesParagraph("Messages:", r.messages) + "</section>\n";
}

}  // namespace

std::string curveReportHtml(const std::vector<ImageCurves>& results, const CurveSettings& settings) {
  std::string html = pageStart("Filamorph rate-distortion curves");
  html += "<p class=\"lead\">Each image coded by the default encoder at --keep ";
  // Each ladder label is followed by a comma, so the weights continue the same list.
  for (const ContourChoice& choice : standardRateChoices(settings.choice)) html += choice.label() + ", ";
  html +=
      format("weights %g, %g, %g; by the optimising encoder at the targets ",
             static_cast<double>(settings.choice.lengthWeight), static_cast<double>(settings.choice.curvatureWeight),
             static_cast<double>(settings.choice.contrastWeight));
  // Comparing the element's address with the last element's drops the comma after the final
  // target, even when values repeat.
  for (double target : settings.targets)
    html += format("%g%s", target, &target == &settings.targets.back() ? "" : ", ");
  html +=
      " bits per pixel; by baseline gray JPEG (libjpeg-turbo) at every quality up to past the others' rates; "
      "and by JPEG 2000 (OpenJPEG, irreversible 9/7, one layer) as the largest codestream within each target. "
      "Codec files are decoded in fresh objects and rebuilt by the converged fill-in";
  html += settings.exactSolver ? " (and by the exact sweeps, in the exact PSNR column)" : "";
  html +=
      "; PSNR against the gray plane that Open Image imports. Bjontegaard figures of the optimising encoder "
      "against each coder: the mean rate difference at equal PSNR over the common PSNR range, and the mean PSNR "
      "difference at equal rate over the common range of log rates (monotone cubic interpolation over the "
      "logarithm of the rate, each curve reduced to the points no other of its points beats).</p>\n";
  std::vector<std::string> builds;
  for (const ImageCurves& r : results) builds.push_back(r.build);
  html += buildsParagraph(builds) + comparisonTable(results);
  for (std::size_t i = 0; i < results.size(); ++i) {
    // Failed images get no section; they appear only in the table, with their error.
    if (results[i].ok()) html += imageSection(results[i], i);
  }
  return html + kPageEnd;
}

Status writeCurveReport(const std::string& page, const std::vector<ImageCurves>& results,
                        const CurveSettings& settings) {
  // The page is generated inside writePage through the callback.
  return writePage(page, [&] { return curveReportHtml(results, settings); });
}

}  // namespace filamorph::evaluation
