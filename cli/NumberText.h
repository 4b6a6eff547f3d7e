#ifndef FILAMORPH_CLI_NUMBERTEXT_H
#define FILAMORPH_CLI_NUMBERTEXT_H
// Numbers in option values, read whole: "12x" is no number, not 12.

#include <charconv>
#include <string_view>
#include <system_error>

namespace filamorph::cli {

template <typename T>
bool parseWhole(std::string_view text, T& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

}  // namespace filamorph::cli

#endif  // FILAMORPH_CLI_NUMBERTEXT_H
