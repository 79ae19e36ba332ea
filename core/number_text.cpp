#include "core/number_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace orvan {

std::string ShortestFixed(float value) {
  const float v = std::fabs(value);
  // From 2^24 on every float is a whole number, written with all its digits.
  if (v >= 16777216.0f) return fmt::format("{:.0f}", static_cast<double>(v));
  const std::string s = fmt::format("{}", v);  // shortest digits; small values as d.ddde-XX
  const size_t e = s.find('e');
  if (e == std::string::npos) return s;
  std::string digits;
  for (size_t i = 0; i < e; ++i)
    if (s[i] != '.') digits += s[i];
  const int exponent = std::stoi(s.substr(e + 1));  // negative here: below 2^24 only small values use it
  return "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
}

std::string FormatNumber(float value, int decimals) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  decimals = std::clamp(decimals, 0, 9);

  // The shortest decimal that reads back as the value, in plain notation (at most 39 digits
  // before the point, 45 after).
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
  const std::string text = ShortestFixed(value);
#else
  char buf[64];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
  const std::string text(buf, r.ptr);
#endif
  const size_t point = text.find('.');
  std::string whole = text.substr(0, point);
  std::string frac = point == std::string::npos ? std::string() : text.substr(point + 1);

  const size_t keep = static_cast<size_t>(decimals);
  const bool up = frac.size() > keep && frac[keep] >= '5';  // a half or more: away from zero
  frac.resize(keep, '0');
  std::string digits = whole + frac;
  if (up) {
    size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) digits.insert(digits.begin(), '1');
    else ++digits[i - 1];
  }

  std::string out;
  if (std::signbit(value) && digits.find_first_not_of('0') != std::string::npos) out += '-';
  out.append(digits, 0, digits.size() - keep);
  if (keep > 0) out.append(".").append(digits, digits.size() - keep, keep);
  return out;
}

}  // namespace orvan
