/*
 * Leaves a short text file when a fatal signal arrives, then lets that signal end the program.
 * Install prepares the folder and the text in fixed buffers and sets the handlers. OnFatalSignal
 * joins those buffers with the signal's name and the time, using only stack memory and system
 * calls. A crash before the first Install leaves no note.
 */
#include "platform/crash_note.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/log.h"

namespace plat {
namespace {

// Filled in beforehand: the handler may only copy bytes and make system calls.
char g_dir[4096];
char g_about[4096];
bool g_installed = false;
constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL};

size_t Append(char* buf, size_t at, size_t cap, const char* text) {
  while (*text && at + 1 < cap) buf[at++] = *text++;
  buf[at] = '\0';
  return at;
}

// Digits come out lowest first, so they are gathered backwards and copied in reverse: 305 is
// gathered as 5, 0, 3. The do loop makes 0 print as one digit.
size_t AppendNumber(char* buf, size_t at, size_t cap, unsigned long long v) {
  char digits[24];
  int n = 0;
  do digits[n++] = static_cast<char>('0' + v % 10);
  while ((v /= 10) && n < 24);
  while (n > 0 && at + 1 < cap) buf[at++] = digits[--n];
  buf[at] = '\0';
  return at;
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGABRT: return "SIGABRT (aborted)";
    case SIGFPE: return "SIGFPE (arithmetic fault)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGILL: return "SIGILL (illegal instruction)";
  }
  return "a fatal signal";
}

void OnFatalSignal(int sig) {
  char path[4200];
  unsigned long long now = static_cast<unsigned long long>(time(nullptr));
  size_t n = Append(path, 0, sizeof path, g_dir);
  n = Append(path, n, sizeof path, "/crash-");
  n = AppendNumber(path, n, sizeof path, now);
  Append(path, n, sizeof path, ".txt");
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    char text[8400];
    size_t t = Append(text, 0, sizeof text, "Orvan stopped on ");
    t = Append(text, t, sizeof text, SignalName(sig));
    t = Append(text, t, sizeof text, " at ");
    t = AppendNumber(text, t, sizeof text, now);
    t = Append(text, t, sizeof text, " (seconds since 1970, UTC).\n");
    t = Append(text, t, sizeof text, g_about);
    ssize_t w = write(fd, text, t);
    (void)w;
    close(fd);
    static const char msg[] = "orvan: crashed; a crash note was written to ";
    w = write(STDERR_FILENO, msg, sizeof msg - 1);
    w = write(STDERR_FILENO, path, strlen(path));
    w = write(STDERR_FILENO, "\n", 1);
  }
  // The signal is blocked while its handler runs, so the raise stays pending and takes effect,
  // with the default action, once the handler returns. The parent process then sees the real
  // signal as the cause of death.
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void CrashNote::Install(const std::string& dir, const std::string& about) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::string text = about;
  if (!text.empty() && text.back() != '\n') text += '\n';
  if (!Log::FilePath().empty()) text += "log: " + Log::FilePath() + "\n";
  // strncpy fills the rest with zeros and the last byte is never written, so a shorter text leaves
  // no tail of a longer one and both buffers stay terminated.
  std::strncpy(g_dir, dir.c_str(), sizeof g_dir - 1);
  std::strncpy(g_about, text.c_str(), sizeof g_about - 1);
  if (g_installed) return;
  struct sigaction sa {};
  sa.sa_handler = OnFatalSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  for (int s : kSignals) sigaction(s, &sa, nullptr);
  g_installed = true;
}

void CrashNote::Uninstall() {
  if (!g_installed) return;
  for (int s : kSignals) signal(s, SIG_DFL);
  g_installed = false;
}

}  // namespace plat
