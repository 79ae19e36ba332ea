// Writing JSON text by hand where a whole document would be too much: one-line records such as
// the event trace and its payloads.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The JSON string literal of `s`: quotes and backslashes escaped, control characters as \u00XX.
inline std::string JsonQuote(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 0xf];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace plat
