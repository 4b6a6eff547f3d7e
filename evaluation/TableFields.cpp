/*
 * Turns single values into table text: numbers with fixed decimals, non-finite ones as words, and
 * text as a CSV field.
 */
#include "evaluation/TableFields.h"

#include <cmath>

#include "base/TextFormat.h"

namespace filamorph::evaluation {

std::string decimal(double value, int decimals) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return format("%.*f", decimals, value);
}

std::string csvField(const std::string& text) {
  // Text with no comma, quote or line break is returned unchanged. Any other text is wrapped in
  // quotes with each quote doubled, so a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace filamorph::evaluation
