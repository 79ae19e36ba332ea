/*
 * Sends each log line to stderr, an optional log file, an optional sink and the live captures, all
 * through Log::Write. These targets are globals shared by the Log calls and LogCapture. Quiet mode
 * silences stderr alone; the file, the sink and the captures still get the line. A LogCapture
 * registers its own address and turns quiet mode on for as long as it lives.
 */
#include "platform/log.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

namespace plat {

// Defined with the scene objects; gives the name shown as a log line's context.
std::string LogContextName(ObjId obj);

namespace {
Log::Sink g_sink;
bool g_quiet = false;
std::vector<LogCapture*> g_captures;
std::FILE* g_file = nullptr;
std::string g_filePath;
const char* LevelName(LogLevel l) {
  switch (l) {
    case LogLevel::Message: return "";
    case LogLevel::Warning: return "warning: ";
    case LogLevel::Error: return "error: ";
  }
  return "";
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text, ObjId ctx) {
  LogLine line{level, std::string(text), ctx ? LogContextName(ctx) : std::string()};
  if (!g_quiet) {
    if (line.context.empty())
      std::fprintf(stderr, "%s%s\n", LevelName(level), line.text.c_str());
    else
      std::fprintf(stderr, "%s%s (%s)\n", LevelName(level), line.text.c_str(), line.context.c_str());
  }
  if (g_file) {
    if (line.context.empty())
      std::fprintf(g_file, "%s%s\n", LevelName(level), line.text.c_str());
    else
      std::fprintf(g_file, "%s%s (%s)\n", LevelName(level), line.text.c_str(), line.context.c_str());
    std::fflush(g_file);  // what led up to a crash must be on disk
  }
  if (g_sink) g_sink(line);
  // Nested captures each get their own copy, so an inner one does not hide lines from the outer.
  for (LogCapture* c : g_captures) const_cast<std::vector<LogLine>&>(c->Lines()).push_back(line);
}

void Log::Message(std::string_view text, ObjId ctx) { Write(LogLevel::Message, text, ctx); }
void Log::Warning(std::string_view text, ObjId ctx) { Write(LogLevel::Warning, text, ctx); }
void Log::Error(std::string_view text, ObjId ctx) { Write(LogLevel::Error, text, ctx); }
void Log::SetSink(Sink sink) { g_sink = std::move(sink); }
void Log::SetQuiet(bool quiet) { g_quiet = quiet; }
bool Log::Quiet() { return g_quiet; }

bool Log::OpenFile(const std::string& path, std::string& why) {
  namespace fs = std::filesystem;
  // Closing first also clears the path, so after a failed open FilePath() is empty and Write skips
  // the file.
  CloseFile();
  std::error_code ec;
  fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  // Keeps one older log: "run.log" becomes "run.log.1", replacing an earlier "run.log.1", before
  // "w" starts an empty file.
  if (fs::exists(p, ec)) fs::rename(p, path + ".1", ec);
  g_file = std::fopen(path.c_str(), "w");
  if (!g_file) {
    why = "cannot write the log file " + path + ": " + std::generic_category().message(errno);
    return false;
  }
  g_filePath = path;
  return true;
}

void Log::CloseFile() {
  if (g_file) std::fclose(g_file);
  g_file = nullptr;
  g_filePath.clear();
}

const std::string& Log::FilePath() { return g_filePath; }

LogCapture::LogCapture() : wasQuiet_(g_quiet) {
  g_quiet = true;
  g_captures.push_back(this);
}
LogCapture::~LogCapture() {
  std::erase(g_captures, this);
  // Puts back the value saved at construction, so nested captures must end in reverse order.
  g_quiet = wasQuiet_;
}
// Counts lines, not occurrences: a line holding the needle twice adds 1, and an empty needle
// matches each line.
int LogCapture::Count(std::string_view needle) const {
  int n = 0;
  for (auto& l : lines_)
    if (l.text.find(needle) != std::string::npos) ++n;
  return n;
}
int LogCapture::Count(LogLevel level) const {
  int n = 0;
  for (auto& l : lines_)
    if (l.level == level) ++n;
  return n;
}

}  // namespace plat
