/*
 * Builds the evaluation's HTML report: a lead paragraph naming the coding settings and rate-curve
 * choices, a summary table with one row per image, and a section of figures and a rate plot for
 * each image that succeeded and has pictures. reportHtml assembles the page in that order, and
 * writeReport passes it to writePage as a callback. Rows link to sections through the anchor
 * "image-" plus the image's position in results, which summaryTable and reportHtml both take from
 * the same vector. Failed images get a row carrying their error and no section.
 */
#include "evaluation/Report.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/TextFormat.h"
#include "evaluation/HtmlPage.h"
#include "evaluation/PngEncoding.h"
#include "evaluation/RatePlot.h"

namespace filamorph::evaluation {
namespace {

// Differences are multiplied by 4 and then clamped, so a difference of 10 levels shows as 40, and
// any difference of 64 or more saturates at 255.
constexpr int kDifferenceGain = 4;

// A lossless reconstruction has infinite PSNR, and it is shown as the infinity entity rather than
// as a number.
std::string decibels(double value) {
  return std::isinf(value) ? "&infin;" : format("%.2f", value);
}
// A NaN SSIM is shown as "n/a"; any other value gets four decimals.
std::string similarity(double value) {
  return std::isnan(value) ? "n/a" : format("%.4f", value);
}

// The picture is embedded as a PNG data URI. The caption's title and detail go in as HTML, which
// is why callers can pass markup such as <br> and entities in them.
std::string figure(const Plane<uint8_t>& picture, const std::string& title, const std::string& detail) {
  return "<figure><img alt=\"" + escapeHtml(title) + "\" src=\"" + pngDataUri(picture) + "\"><figcaption><b>" + title +
         "</b><br>" + detail + "</figcaption></figure>\n";
}

// The header has 20 columns, so an error row's cell spans the 19 that follow the name.
std::string summaryTable(const std::vector<ImageEvaluation>& results) {
  std::string html =
      "<table>\n<tr><th>image</th><th>size</th><th>keep</th><th>bytes</th><th>bpp</th><th>contours</th>"
      "<th>points</th><th>PSNR dB</th><th>SSIM</th><th>sweeps</th><th class=\"jpeg\">JPEG q</th>"
      "<th class=\"jpeg\">bytes</th><th class=\"jpeg\">bpp</th><th class=\"jpeg\">PSNR dB</th>"
      "<th class=\"jpeg\">SSIM</th><th>time s</th><th>converged PSNR dB</th><th>converged SSIM</th>"
      "<th>CG steps</th><th>converged s</th></tr>\n";
  for (const ImageEvaluation& r : results) {
    if (!r.ok()) {
      html += "<tr><td title=\"" + escapeHtml(r.name) + "\">" + escapeHtml(std::filesystem::path(r.name).filename().string()) +
              "</td><td class=\"error\" colspan=\"19\">" + escapeHtml(r.error) + "</td></tr>\n";
      continue;
    }
    const StageTimes& t = r.times;
    // The total sums the seven stage times in milliseconds and converts them to seconds. The
    // converged reconstruction is left out of it and has its own last column.
    const double seconds =
        (t.import + t.detection + t.tracing + t.model + t.writing + t.reading + t.reconstruction) / 1000.0;
    // The anchor index is the row's position in results, found by pointer difference. It equals
    // the index reportHtml passes to imageSection, so failed rows in between do not shift the
    // links.
    html += "<tr><td><a href=\"#image-" + std::to_string(&r - results.data()) + "\" title=\"" + escapeHtml(r.name) + "\">" +
            escapeHtml(std::filesystem::path(r.name).filename().string()) + "</a></td>";
    html += format("<td>%" PRId32 "&times;%" PRId32 "</td><td>%s</td><td>%" PRIu64 "</td><td>%.3f</td><td>%" PRId64
                   "</td><td>%" PRId64 "</td>",
                   r.width, r.height, r.codec.keep.c_str(), r.codec.bytes, r.codec.bitsPerPixel, r.codec.contours,
                   r.codec.points);
    html += "<td>" + decibels(r.codec.psnr) + "</td><td>" + similarity(r.codec.ssim) + "</td>";
    html += format("<td>%" PRId32 "</td><td class=\"jpeg\">%d</td><td class=\"jpeg\">%" PRIu64
                   "</td><td class=\"jpeg\">%.3f</td>",
                   r.codec.sweeps, r.jpeg.quality, r.jpeg.bytes, r.jpeg.bitsPerPixel);
    html += "<td class=\"jpeg\">" + decibels(r.jpeg.psnr) + "</td><td class=\"jpeg\">" + similarity(r.jpeg.ssim) +
            "</td>" + format("<td>%.2f</td>", seconds);
    html +=
        "<td>" + decibels(r.codec.convergedPsnr) + "</td><td>" + similarity(r.codec.convergedSsim) + "</td>" +
        format("<td>%" PRId32 "</td><td>%.3f</td></tr>\n", r.codec.convergedSteps, t.convergedReconstruction / 1000.0);
  }
  return html + "</table>\n";
}

// Precondition: r.pictures is non-null. reportHtml checks ok() and pictures before calling this.
std::string imageSection(const ImageEvaluation& r, std::size_t index) {
  const ReportPictures& p = *r.pictures;
  std::string html = "<section id=\"image-" + std::to_string(index) + "\">\n<h2>" + escapeHtml(r.name) +
                     format(" <small>(%" PRId32 " &times; %" PRId32 ")</small></h2>\n", r.width, r.height);
  html += "<div class=\"pictures\">\n";
  html += figure(p.original, "Original", "gray plane as Open Image imports it");
  html += figure(p.edges, "Edge map", "after Detect Contours");
  html += figure(p.model, "Model",
                 format("depth plane as the model view shows it; %" PRId64 " contours, %" PRId64 " points in the file",
                        r.codec.contours, r.codec.points));
  html += figure(
      p.reconstruction, "Reconstruction",
      format("--keep %s: %" PRIu64 " bytes, %.3f bpp<br>", r.codec.keep.c_str(), r.codec.bytes, r.codec.bitsPerPixel) +
          "PSNR " + decibels(r.codec.psnr) + " dB, SSIM " + similarity(r.codec.ssim));
  // The difference picture is computed here from the reconstruction and the original; it is not
  // stored with the other pictures.
  html += figure(amplifiedDifference(p.reconstruction, p.original, kDifferenceGain), "Difference",
                 format("|reconstruction &minus; original| &times; %d", kDifferenceGain));
  html +=
      figure(p.jpeg, "JPEG at matched size",
             format("quality %d: %" PRIu64 " bytes, %.3f bpp<br>", r.jpeg.quality, r.jpeg.bytes, r.jpeg.bitsPerPixel) +
                 "PSNR " + decibels(r.jpeg.psnr) + " dB, SSIM " + similarity(r.jpeg.ssim));
  // The plot rings the measured codec point and its size-matched JPEG among the rate curves.
  html += "</div>\n<div class=\"plot\">\n" + ratePlotSvg(r.rateCurve, r.jpegCurve, r.codec, r.jpeg) + "</div>\n";
  return html + notesParagraph("Codec messages:", r.messages) + "</section>\n";
}

}  // namespace

// Each output pixel is |a - b| × gain, computed in int so that the uint8 subtraction cannot wrap,
// then clamped to 255. For example, 100 and 90 with gain 4 give 40. The result has a's size, and b
// is read at the same flat index.
Plane<uint8_t> amplifiedDifference(const Plane<uint8_t>& a, const Plane<uint8_t>& b, int gain) {
  Plane<uint8_t> difference;
  difference.allocate(a.rows(), a.cols());
  for (std::size_t i = 0; i < difference.size(); ++i) {
    const int amplified = std::abs(static_cast<int>(a.data()[i]) - static_cast<int>(b.data()[i])) * gain;
    difference.data()[i] = static_cast<uint8_t>(std::min(amplified, 255));
  }
  return difference;
}

std::string reportHtml(const std::vector<ImageEvaluation>& results, const EvaluationSettings& settings) {
  std::string html = pageStart("Filamorph evaluation");
  html += format(
      "<p class=\"lead\">Each image coded with --keep %s (weights %g, %g, %g), decoded in fresh objects "
      "and reconstructed; measured against the gray plane that Open Image imports. JPEG: baseline gray "
      "(libjpeg-turbo) at the quality whose file size is closest. Rate curves: --keep ",
      settings.choice.label().c_str(), static_cast<double>(settings.choice.lengthWeight),
      static_cast<double>(settings.choice.curvatureWeight), static_cast<double>(settings.choice.contrastWeight));
  // The labels are joined with ", ", and the last one, found by comparing its address with back(),
  // ends with a period. If there are no rate choices, the sentence ends at "--keep ".
  for (const ContourChoice& choice : settings.rateChoices) {
    html += choice.label() + (&choice == &settings.rateChoices.back() ? "." : ", ");
  }
  // Build strings are gathered from every result, failed ones included.
  std::vector<std::string> builds;
  for (const ImageEvaluation& r : results) builds.push_back(r.build);
  html += "</p>\n" + buildsParagraph(builds) + summaryTable(results);
  for (std::size_t i = 0; i < results.size(); ++i) {
    // Images that failed or have no pictures get no section.
    if (results[i].ok() && results[i].pictures) html += imageSection(results[i], i);
  }
  return html + kPageEnd;
}

Status writeReport(const std::string& page, const std::vector<ImageEvaluation>& results,
                   const EvaluationSettings& settings) {
  // The HTML is built inside writePage's callback, and the status returned is writePage's own.
  return writePage(page, [&] { return reportHtml(results, settings); });
}

}  // namespace filamorph::evaluation
