// Folders a test process writes its files into, under the system's temporary folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include <unistd.h>

namespace orvtest {

// A folder of this process's own, named by `prefix` and the process id: emptied when first used
// (process ids come round again, and an earlier process's files must not be taken for this
// one's) and removed when the process that made it ends, unless ORVAN_KEEP_TEST_FILES is set,
// to look at what a failing test left. A forked child never removes its parent's folders.
class ScratchDirs {
 public:
  static std::filesystem::path Get(const std::string& prefix) {
    static ScratchDirs dirs;
    auto it = dirs.made_.find(prefix);
    if (it != dirs.made_.end()) return it->second;
    std::filesystem::path d = std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::remove_all(d, ec);
    std::filesystem::create_directories(d);
    return dirs.made_[prefix] = d;
  }
  ~ScratchDirs() {
    if (::getpid() != owner_ || std::getenv("ORVAN_KEEP_TEST_FILES")) return;
    std::error_code ec;
    for (const auto& [prefix, d] : made_) std::filesystem::remove_all(d, ec);
  }

 private:
  pid_t owner_ = ::getpid();
  std::map<std::string, std::filesystem::path> made_;
};

inline std::filesystem::path ScratchDir(const std::string& prefix) { return ScratchDirs::Get(prefix); }

}  // namespace orvtest
