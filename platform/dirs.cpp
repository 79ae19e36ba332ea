/*
 * Works out the game's folders from environment variables and from where the running program lies.
 * A lookup that finds nothing usable returns "" and none of them creates a folder.
 */
#include "platform/dirs.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace plat {
namespace {

std::string Home(const char* xdgVar, const char* fallbackUnderHome) {
  const char* xdg = std::getenv(xdgVar);
  if (xdg && xdg[0] == '/') return (fs::path(xdg) / "orvan").string();
  const char* home = std::getenv("HOME");
  if (home && home[0]) return (fs::path(home) / fallbackUnderHome / "orvan").string();
  return "";
}

}  // namespace

std::string Dirs::DataHome() { return Home("XDG_DATA_HOME", ".local/share"); }
std::string Dirs::ConfigHome() { return Home("XDG_CONFIG_HOME", ".config"); }
std::string Dirs::StateHome() { return Home("XDG_STATE_HOME", ".local/state"); }
std::string Dirs::CacheHome() { return Home("XDG_CACHE_HOME", ".cache"); }

std::string Dirs::ProgramDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return "";
  return exe.parent_path().string();
}

std::string Dirs::InstalledAssetDir() {
  std::string bin = ProgramDir();
  if (bin.empty()) return "";
#ifdef ORVAN_INSTALLED_ASSETS
  // Joining with an absolute path drops `bin` altogether; a relative one is taken from the
  // program's folder.
  fs::path dir = fs::path(bin) / ORVAN_INSTALLED_ASSETS;
#else
  fs::path dir = fs::path(bin) / ".." / "share" / "orvan" / "assets";
#endif
  std::error_code ec;
  // The ".." is folded away by text alone: /usr/bin/../share/orvan/assets becomes
  // /usr/share/orvan/assets. An error while looking counts as no folder.
  return fs::is_directory(dir / "scenes", ec) ? dir.lexically_normal().string() : "";
}

}  // namespace plat
