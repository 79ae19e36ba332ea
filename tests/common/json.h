// Test fixtures write their JSON as raw literals; the parts a test varies are $name placeholders:
//
//   Json(R"({"name": "$name", "layer": $layer})", {{"name", "Cannon"}, {"layer", 29}})
//
// Text values go in as they are (the quotes around a string stay in the literal); numbers are
// written the way the game's data files write them. A placeholder without a value is an error.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace orvtest {

struct JsonValue {
  std::string text;
  JsonValue(const char* s) : text(s) {}         // NOLINT: values convert freely
  JsonValue(std::string s) : text(std::move(s)) {}  // NOLINT
  JsonValue(std::string_view s) : text(s) {}    // NOLINT
  JsonValue(int v) : text(std::to_string(v)) {}  // NOLINT
  JsonValue(size_t v) : text(std::to_string(v)) {}  // NOLINT
  JsonValue(float v) : text(fmt::format("{}", v)) {}  // NOLINT
  JsonValue(bool v) : text(v ? "true" : "false") {}  // NOLINT
};

inline std::string Json(std::string_view text, std::initializer_list<std::pair<std::string_view, JsonValue>> values = {}) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '$') {
      out += text[i];
      continue;
    }
    size_t j = i + 1;
    while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
    std::string_view key = text.substr(i + 1, j - i - 1);
    bool found = false;
    for (auto& [k, v] : values)
      if (k == key) {
        out += v.text;
        found = true;
        break;
      }
    if (!found) ADD_FAILURE() << "Json: no value for $" << key << " in " << text;
    i = j - 1;
  }
  return out;
}

// Items joined with commas, for the lists inside a fixture.
inline std::string JoinJson(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out;
}

}  // namespace orvtest
