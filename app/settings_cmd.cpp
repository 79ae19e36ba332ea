/*
 * Runs one settings command in a fixed order: reset, load, apply the changes, save, then list the
 * settings and file locations. The listing therefore shows the values after the changes, and a bad
 * item returns 2 before anything is listed.
 */
#include "app/settings_cmd.h"

#include <fmt/format.h>

#include "platform/dirs.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/settings.h"

namespace orvan::app {

int RunSettings(const SettingsOptions& o, std::FILE* out, std::FILE* err) {
  if (o.reset) plat::Settings::Reset();
  plat::Settings s = plat::Settings::Load();
  if (!o.set.empty()) {
    // Items go into a copy that is saved only once the whole list is accepted, so a bad third item
    // also drops the first two.
    plat::Settings changed = s;
    for (const std::string& item : o.set) {
      // Only the first '=' splits, so "a = b=c" gives the name "a" and the value "b=c" after
      // trimming.
      size_t eq = item.find('=');
      std::string why;
      if (eq == std::string::npos) {
        std::fprintf(err, "orvan settings: --set takes NAME=VALUE, not \"%s\"\n", item.c_str());
        return 2;
      }
      auto trim = [](std::string t) {
        while (!t.empty() && t.back() == ' ') t.pop_back();
        while (!t.empty() && t.front() == ' ') t.erase(t.begin());
        return t;
      };
      if (!changed.Set(trim(item.substr(0, eq)), trim(item.substr(eq + 1)), why)) {
        std::fprintf(err, "orvan settings: %s\n", why.c_str());
        return 2;
      }
    }
    changed.Save();
    s = changed;
  }
  for (auto& [name, value] : s.Describe()) std::fprintf(out, "%-22s %s\n", name.c_str(), value.c_str());
  // Puts a note in place of an empty path so its row is not left blank.
  auto place = [](const std::string& p) { return p.empty() ? std::string("(none: HOME is not set)") : p; };
  std::fprintf(out, "\nsettings and perks     %s%s\n", place(plat::Preferences::Path()).c_str(),
               plat::Preferences::InMemoryOnly() ? " (cannot be used: kept for this run only)" : "");
  std::fprintf(out, "log and crash notes    %s\n", place(plat::Dirs::StateHome()).c_str());
  std::fprintf(out, "caches                 %s\n", place(plat::Dirs::CacheHome()).c_str());
  std::fprintf(out, "assets                 %s\n", plat::Resources::AssetRoot().c_str());
  return 0;
}

}  // namespace orvan::app
