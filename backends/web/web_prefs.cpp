// The preference store in the browser: the same calls as the desktop's SQLite file
// (platform/prefs.h), kept in the page's localStorage under "orvan/" + key. Reads come from a
// copy taken at the first access; every write goes through at once. When the page may not use
// storage (a private window, storage switched off) the values live for the visit only.
#include <emscripten.h>

#include <charconv>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "platform/log.h"
#include "platform/prefs.h"

// "key\tvalue\n" for every stored key of the game, or null when storage is refused.
EM_JS(char*, orvan_prefs_read_all, (), {
  try {
    var out = "";
    for (var i = 0; i < localStorage.length; ++i) {
      var k = localStorage.key(i);
      if (k.startsWith("orvan/")) out += k.substring(6) + "\t" + localStorage.getItem(k) + "\n";
    }
    var size = lengthBytesUTF8(out) + 1;
    var p = _malloc(size);
    stringToUTF8(out, p, size);
    return p;
  } catch (e) {
    return 0;
  }
});
EM_JS(int, orvan_prefs_write, (const char* key, int value), {
  try {
    localStorage.setItem("orvan/" + UTF8ToString(key), String(value));
    return 1;
  } catch (e) {
    return 0;
  }
});
EM_JS(int, orvan_prefs_remove, (const char* key), {
  try {
    localStorage.removeItem("orvan/" + UTF8ToString(key));
    return 1;
  } catch (e) {
    return 0;
  }
});

namespace plat {

namespace {

struct Store {
  bool loaded = false;
  bool memory = false;      // asked for (UseMemory): never touches the page's storage
  bool unusable = false;    // the page refused storage this visit
  std::map<std::string, int, std::less<>> values;
};

Store& TheStore() {
  static Store s;
  return s;
}

void EnsureLoaded() {
  Store& s = TheStore();
  if (s.loaded) return;
  s.loaded = true;
  if (s.memory) return;
  char* all = orvan_prefs_read_all();
  if (!all) {
    s.unusable = true;
    Log::Warning("preferences: the page may not use the browser's storage; progress is kept for this visit only");
    return;
  }
  std::string_view text(all);
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    std::string_view key = line.substr(0, tab), value = line.substr(tab + 1);
    int v = 0;
    auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    // Another page of the same site may have written anything there: only whole numbers count.
    if (ec != std::errc() || ptr != value.data() + value.size()) {
      Log::Warning("preferences: the stored value of \"" + std::string(key) + "\" is not a whole number and is ignored");
      continue;
    }
    s.values[std::string(key)] = v;
  }
  std::free(all);
}

bool Persistent() {
  const Store& s = TheStore();
  return !s.memory && !s.unusable;
}

}  // namespace

int Preferences::GetInt(const std::string& key, int defaultValue) {
  EnsureLoaded();
  auto it = TheStore().values.find(key);
  return it == TheStore().values.end() ? defaultValue : it->second;
}

void Preferences::SetInt(const std::string& key, int value) {
  EnsureLoaded();
  TheStore().values[key] = value;
  if (Persistent() && !orvan_prefs_write(key.c_str(), value)) {
    TheStore().unusable = true;
    Log::Warning("preferences: the browser refused to store \"" + key + "\"; progress is kept for this visit only");
  }
}

void Preferences::DeleteKey(const std::string& key) {
  EnsureLoaded();
  TheStore().values.erase(key);
  if (Persistent()) orvan_prefs_remove(key.c_str());
}

bool Preferences::HasKey(const std::string& key) {
  EnsureLoaded();
  return TheStore().values.count(key) != 0;
}

// The page has one store: a path means the page's storage again.
void Preferences::SetPath(const std::string&) {
  Store& s = TheStore();
  s = Store{};
}

void Preferences::UseMemory() {
  Store& s = TheStore();
  s = Store{};
  s.memory = true;
  s.loaded = true;
}

std::string Preferences::Path() { return "localStorage"; }

void Preferences::Close() {}  // every write has gone through already

bool Preferences::InMemoryOnly() {
  EnsureLoaded();
  return !Persistent();
}

}  // namespace plat
