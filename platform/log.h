// Log lines (message, warning, error) with an optional context object, and a capture hook
// so tests and tools can read what the game reported.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object_id.h"

namespace plat {

enum class LogLevel { Message = 0, Warning = 1, Error = 2 };

struct LogLine {
  LogLevel level;
  std::string text;
  std::string context;  // name of the context object, empty when none
};

class Log {
 public:
  static void Message(std::string_view text, ObjId ctx = {});
  static void Warning(std::string_view text, ObjId ctx = {});
  static void Error(std::string_view text, ObjId ctx = {});
  static void Write(LogLevel level, std::string_view text, ObjId ctx = {});

  // Lines go to stderr unless quiet; a sink, when set, receives every line as well.
  using Sink = std::function<void(const LogLine&)>;
  static void SetSink(Sink sink);
  static void SetQuiet(bool quiet);
  static bool Quiet();

  // Every line also goes to this file, quiet or not (the windowed game's log in the state
  // home). An earlier file of that name is kept as "<file>.1". False, with why, when it cannot
  // be written; the log then goes on without a file.
  static bool OpenFile(const std::string& path, std::string& why);
  static void CloseFile();
  static const std::string& FilePath();  // "" when no file is open
};

// Collects every log line while alive (tests: "was this warning written, and only once?").
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<LogLine>& Lines() const { return lines_; }
  int Count(std::string_view needle) const;
  int Count(LogLevel level) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<LogLine> lines_;
  bool wasQuiet_;
};

}  // namespace plat
