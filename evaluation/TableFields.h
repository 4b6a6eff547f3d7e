#ifndef FILAMORPH_EVALUATION_TABLEFIELDS_H
#define FILAMORPH_EVALUATION_TABLEFIELDS_H
// The fields of the evaluation's tables and CSV files: measures and names as text.

#include <string>

namespace filamorph::evaluation {

// A measure with a fixed number of decimals, or "inf", "-inf", "nan".
std::string decimal(double value, int decimals);

// The text as one CSV field: quoted (quotes doubled) when it holds a comma,
// a quote or a line break.
std::string csvField(const std::string& text);

}  // namespace filamorph::evaluation

#endif  // FILAMORPH_EVALUATION_TABLEFIELDS_H
