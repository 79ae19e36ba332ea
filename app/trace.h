// The event trace of a simulated run: every event raised on the hub (and every change of a
// route across a platform) as one JSON line with game time, frame, event name and payload.
// Numbers are written with fixed formatting so the same run gives the same bytes.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace orvan::app {

class EventTrace {
 public:
  EventTrace() = default;
  EventTrace(const EventTrace&) = delete;
  EventTrace& operator=(const EventTrace&) = delete;
  ~EventTrace() { Close(); }

  // Opens (truncates) the file; on failure returns false with the reason in `error`.
  bool Open(const std::string& path, std::string& error);
  bool IsOpen() const { return file_ != nullptr; }
  // One line at the current game time and frame. `payload` is a JSON object text.
  void Write(std::string_view event, std::string_view payload);
  // Flushes and closes; returns false when a write failed along the way.
  bool Close();
  long lines() const { return lines_; }

  // Formats a line without writing it (tests of the format).
  static std::string Line(double time, unsigned long long frame, std::string_view event, std::string_view payload);

 private:
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  long lines_ = 0;
};

// The trace of the game in play: opens the file and hooks every hub event and route change into
// it until closed. One at a time.
class GameTrace {
 public:
  GameTrace() = default;
  GameTrace(const GameTrace&) = delete;
  GameTrace& operator=(const GameTrace&) = delete;
  ~GameTrace() { Close(); }
  // False with the reason when the file cannot be written.
  bool Open(const std::string& path, std::string& error);
  bool IsOpen() const { return file_.IsOpen(); }
  // Unhooks and closes; false when a write failed along the way.
  bool Close();

 private:
  EventTrace file_;
  plat::Subscription routes_;
  bool hooked_ = false;
};

}  // namespace orvan::app
