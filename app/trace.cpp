/*
 * Writes game events to a file as JSON lines. GameTrace::Open hooks one callback into the hub and
 * another into SubPath::onPathChangedE; both pass a name and payload to EventTrace::Write, which
 * stamps them with the engine's clock. The callbacks capture `this`, so Close unhooks them before
 * it closes the file.
 */
#include "app/trace.h"

#include <fmt/format.h>

#include "core/orvan.h"
#include "paths/path_td.h"
#include "paths/platform_td.h"
#include "paths/sub_path.h"
#include "platform/engine.h"
#include "platform/json_text.h"

namespace orvan::app {

using plat::JsonQuote;

bool EventTrace::Open(const std::string& path, std::string& error) {
  Close();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    error = fmt::format("{}: cannot write the event file", path);
    return false;
  }
  failed_ = false;
  lines_ = 0;
  return true;
}

// The event name is quoted here but the payload goes in as it stands, so it must already be JSON.
// Time 1.5, frame 90, event x and no payload give {"t":1.500,"frame":90,"event":"x","data":{}}.
std::string EventTrace::Line(double time, unsigned long long frame, std::string_view event, std::string_view payload) {
  // Millisecond resolution is finer than a frame, and fixed digits keep files comparable.
  return fmt::format("{{\"t\":{:.3f},\"frame\":{},\"event\":{},\"data\":{}}}\n", time, frame, JsonQuote(event),
                     payload.empty() ? std::string_view("{}") : payload);
}

void EventTrace::Write(std::string_view event, std::string_view payload) {
  if (!file_) return;
  // Every event of a frame carries the frame's time, those of its fixed steps too.
  std::string line = Line(plat::Time::frameTimeAsDouble(), plat::Time::frameCount(), event, payload);
  // A short write only sets the flag that Close reports; the line still counts.
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) failed_ = true;
  ++lines_;
}

bool EventTrace::Close() {
  if (!file_) return !failed_;
  // Buffered output may reach the disk only now, so a late write error shows up here.
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

bool GameTrace::Open(const std::string& path, std::string& error) {
  Close();
  // Hooks go in only once the file is open, so a failed Open leaves none behind.
  if (!file_.Open(path, error)) return false;
  hooked_ = true;
  Orvan::SetTrace([this](std::string_view ev, const std::string& payload) { file_.Write(ev, payload); });
  // Route changes across platforms travel on their own event, not on the hub.
  routes_ = SubPath::onPathChangedE.Subscribe([this](SubPath* sp) {
    if (!sp) return;
    float length = 0;
    for (size_t i = 1; i < sp->path.size(); ++i) length += Vec3::Distance(sp->path[i - 1], sp->path[i]);
    PlatformTD* pf = sp->parentPlatform.get();
    PathTD* path = sp->parentPath.get();
    file_.Write("onPathChangedE",
                fmt::format("{{\"platform\":{},\"path\":{},\"wp\":{},\"points\":{},\"length\":{:.3f}}}",
                            JsonQuote(pf ? pf->gameObject().name() : ""), JsonQuote(path ? path->gameObject().name() : ""),
                            sp->wpIDPlatform, sp->path.size(), length));
  });
  return true;
}

bool GameTrace::Close() {
  if (hooked_) {
    Orvan::SetTrace(nullptr);
    routes_.End();
    hooked_ = false;
  }
  return file_.Close();
}

}  // namespace orvan::app
