/*
 * Builds the shared pieces of standalone HTML pages and writes a finished page to disk. pageStart
 * opens a document with the embedded style, and kPageEnd closes it. The paragraph helpers return
 * an empty string when they have nothing to show, so callers can append them unconditionally. All
 * outside text passes through escapeHtml. writePage generates the whole page before touching the
 * file system and puts it in place through a ReplacingFile.
 */
#include "evaluation/HtmlPage.h"

#include <algorithm>
#include <exception>
#include <fstream>

#include "base/FileReplace.h"

namespace filamorph::evaluation {
namespace {

// Embedded in every page's head, so a page needs no separate stylesheet; the jpeg class marks JPEG
// columns and error marks failed rows.
constexpr const char* kStyle = R"(
body { font-family: system-ui, sans-serif; margin: 24px 32px; color: #222; background: #f6f6f4; }
h1 { font-size: 22px; margin: 0 0 4px; }
h2 { font-size: 18px; margin: 0 0 12px; }
p.lead { color: #555; margin: 0 0 18px; }
table { border-collapse: collapse; background: #fff; font-size: 13px; }
th, td { padding: 4px 10px; border-bottom: 1px solid #e2e2e2; text-align: right; white-space: nowrap; }
th { background: #eceae4; font-weight: 600; }
td:first-child, th:first-child { text-align: left; }
th.jpeg, td.jpeg { background: #eef3fa; }
td.error { color: #a40000; text-align: left; }
section { background: #fff; border: 1px solid #ddd; border-radius: 6px; padding: 16px 20px; margin: 22px 0; }
.pictures { display: flex; flex-wrap: wrap; gap: 14px; }
figure { margin: 0; width: 200px; }
figure img { width: 200px; image-rendering: pixelated; border: 1px solid #ccc; background: #000; display: block; }
figcaption { font-size: 12px; color: #444; margin-top: 4px; line-height: 1.35; }
figcaption b { color: #222; }
.plot { margin-top: 18px; }
.notes { font-size: 12px; color: #7a4b00; }
)";

}  // namespace

// Replaces the four characters that can open a tag, start an entity or end a double-quoted
// attribute; single quotes pass unchanged. For example, a<b & "c" becomes a&lt;b &amp;
// &quot;c&quot;.
std::string escapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string pageStart(const std::string& title) {
  // The title appears both in the head's title and as the h1, escaped in each place.
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + escapeHtml(title) +
         "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<h1>" + escapeHtml(title) + "</h1>\n";
}

std::string buildsParagraph(std::vector<std::string> builds) {
  // Sorting before unique removes every duplicate, not only adjacent ones. builds is taken by
  // value, so the caller's list is left as it was.
  std::sort(builds.begin(), builds.end());
  builds.erase(std::unique(builds.begin(), builds.end()), builds.end());
  if (builds.empty()) return "";
  std::string line = "<p class=\"lead\">Measured with filamorph ";
  // Comparing addresses rather than strings finds the last element, so {b, a, a} yields "Measured
  // with filamorph a, b.".
  for (const std::string& build : builds) line += escapeHtml(build) + (&build == &builds.back() ? "" : ", ");
  return line + ".</p>\n";
}

std::string notesParagraph(const std::string& heading, const std::vector<std::string>& messages) {
  if (messages.empty()) return "";
  std::string html = "<p class=\"notes\">" + escapeHtml(heading);
  // Each message follows a line break, so the messages stand one per line beneath the heading.
  for (const std::string& message : messages) html += "<br>" + escapeHtml(message);
  return html + "</p>\n";
}

Status writePage(const std::string& page, const std::function<std::string()>& make) {
  std::string html;
  try {
    // The page is made before any file is created, so a throwing make() leaves no temporary file
    // and page unchanged.
    html = make();
  } catch (const std::exception& error) {
    return Status::failure(ErrorKind::InputOutput, "cannot make the report: " + std::string(error.what()));
  }
  ReplacingFile file(page);
  // An empty temporary path means no temporary file could be made next to page.
  if (file.temporaryPath().empty())
    return Status::failure(ErrorKind::InputOutput, "cannot create a file in the folder of " + page);
  std::ofstream stream(file.temporaryPath(), std::ios::binary | std::ios::trunc);
  stream.write(html.data(), static_cast<std::streamsize>(html.size()));
  stream.close();
  // Checked after close, so a failed final flush also counts as a failed write, and commit runs
  // only when every byte went out.
  if (!stream) return Status::failure(ErrorKind::InputOutput, "cannot write " + page);
  // The existing page is replaced only here; the status of commit is the result.
  return file.commit();
}

}  // namespace filamorph::evaluation
