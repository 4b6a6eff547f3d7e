#ifndef FILAMORPH_EVALUATION_HTMLPAGE_H
#define FILAMORPH_EVALUATION_HTMLPAGE_H
// What the evaluation's self-contained HTML pages share: their head and
// style, text made safe, the builds line, and writing a page whole.

#include <functional>
#include <string>
#include <vector>

#include "base/Status.h"

namespace filamorph::evaluation {

std::string escapeHtml(const std::string& text);

// The document up to and including the heading title, with the shared style.
std::string pageStart(const std::string& title);
inline constexpr const char* kPageEnd = "</body>\n</html>\n";

// Which programs measured the images, each named once in sorted order
// ("Measured with filamorph ..."), since results gathered on many machines
// may come from several; empty for none.
std::string buildsParagraph(std::vector<std::string> builds);

// heading and the messages, one to a line, in the notes' style; nothing
// when there are none.
std::string notesParagraph(const std::string& heading, const std::vector<std::string>& messages);

// The page that make() returns, written through a temporary file, so that a
// failure (InputOutput, also when make throws) leaves whatever was at page untouched.
Status writePage(const std::string& page, const std::function<std::string()>& make);

}  // namespace filamorph::evaluation

#endif  // FILAMORPH_EVALUATION_HTMLPAGE_H
