/*
 * Plays each combination of level, bot and seed as a separate `sim` process and gathers the
 * one-line JSON records into one file per level and bot. RunLab first loads the levels in this
 * process and opens the result files, then keeps a limited number of workers going, reads their
 * pipes under poll and hands each ended worker to `finish`. A RunSet holds back records that
 * arrive early, so its file stays in seed order. A stop signal just sets a flag; the loop sees it,
 * ends the remaining workers and keeps what was finished. The seeds, bots and executable path must
 * be filled in before RunLab is called.
 */
#include "app/lab.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/level_check.h"
#include "app/sim.h"
#include "backends/headless/headless.h"
#include "core/common.h"
#include "platform/log.h"

extern char** environ;

namespace orvan::app {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// This type is what the language lets a signal handler write. Besides the handler, RunLab sets it
// when a worker was itself ended by SIGINT or SIGTERM, and clears it before installing the
// handler.
volatile std::sig_atomic_t g_stop = 0;
void OnStopSignal(int) { g_stop = 1; }

// The run records of one level played by one bot, written in seed order as runs finish.
struct RunSet {
  std::string level, bot, file;
  fs::path path;
  // Closed by RunLab, not by a destructor, so moving a RunSet into the vector leaves the file
  // open.
  std::FILE* f = nullptr;
  // An empty optional means the run has not finished. A written line becomes an empty string
  // inside a filled optional, so it still counts as finished.
  std::vector<std::optional<std::string>> lines;  // by seed index
  size_t next = 0;                                // first seed index not yet written
  int written = 0;
  int won = 0, lost = 0, other = 0, failed = 0;
  // The life left in won games and the wave in which lost games ended, kept whole because the
  // final table shows medians.
  std::vector<int> lifeWon, lostIn;
  bool writeFailed = false;

  // Stores the record, then writes as far as there is no gap. If index 2 finishes first, nothing
  // is written; index 0 then writes itself; index 1 writes 1 and 2. Each index must be given once.
  void Put(size_t i, std::string line) {
    lines[i] = std::move(line);
    while (next < lines.size() && lines[next]) WriteLine(next++);
    // Makes the finished part readable while the lab is still running, and keeps it should the
    // process be killed.
    if (f) std::fflush(f);
  }
  // What finished out of order (an interrupted lab): written after the ordered part.
  void Flush() {
    // Starts at the first unwritten index, so nothing is written twice. Indices that never
    // finished are skipped, which leaves gaps in the seeds of the file.
    for (size_t i = next; i < lines.size(); ++i)
      if (lines[i]) WriteLine(i);
    next = lines.size();
    if (f && std::fflush(f) != 0) writeFailed = true;
  }
  void WriteLine(size_t i) {
    if (!f) return;
    const std::string& l = *lines[i];
    if (std::fwrite(l.data(), 1, l.size(), f) != l.size() || std::fputc('\n', f) == EOF) writeFailed = true;
    ++written;
    // Gives the text's memory back once it is written, as a lab may have millions of runs. The
    // optional itself stays filled.
    lines[i]->clear();
    lines[i]->shrink_to_fit();
  }
};

// Both are indices: `set` into RunLab's list of sets, `seedIndex` into the seeds and so into
// RunSet::lines.
struct Job {
  size_t set;
  size_t seedIndex;
};

// One child process with the read ends of its two output pipes. A descriptor of -1 means that pipe
// has ended; when both have, the child is ready to be waited for.
struct Worker {
  pid_t pid = -1;
  Job job{};
  int outFd = -1, errFd = -1;
  std::string out, err;
};

// Makes a name fit for a result file: "maps/my map.v2.json" gives "my_map_v2". Different levels
// can end up with the same stem, which RunLab settles with a number.
std::string FileStem(const std::string& level) {
  std::string stem = fs::path(level).stem().string();
  // The cast matters: isalnum is undefined for the negative values a plain char can have with
  // bytes beyond ASCII.
  for (char& c : stem)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') c = '_';
  return stem.empty() ? "level" : stem;
}

// Loads the level once with the log silenced, so that a broken level is reported one time here and
// not once by each worker. Problems go to `err`, and the log setting is put back on the way out.
bool LevelPlayable(const std::string& level, std::FILE* err) {
  bool quiet = Log::Quiet();
  Log::SetQuiet(true);
  bool ok = false;
  {
    // Lives in its own block, so the backend is gone before the log setting is restored.
    HeadlessBackend backend(1.0f / 60.0f);
    if (LoadLevel(level, err)) {
      std::vector<std::string> problems = CheckLoadedLevel(level);
      for (auto& p : problems) std::fprintf(err, "%s\n", p.c_str());
      ok = problems.empty();
    }
  }
  Log::SetQuiet(quiet);
  return ok;
}

// Two units at most: 45 gives "45s", 125 gives "2m05s" and 7260 gives "2h01m". The test s != s
// catches NaN.
std::string Duration(double s) {
  if (s < 0 || s != s) return "?";
  if (s < 90) return fmt::format("{:.0f}s", s);
  if (s < 5400) return fmt::format("{}m{:02d}s", static_cast<int>(s) / 60, static_cast<int>(s) % 60);
  return fmt::format("{}h{:02d}m", static_cast<int>(s) / 3600, static_cast<int>(s) / 60 % 60);
}

// Takes a copy because it sorts. An empty list gives -1, which the table prints as "-"; 1, 2, 3, 4
// gives 2.5.
double Median(std::vector<int> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Fills the worker only on success. On failure `why` holds the reason and the pipe ends opened
// here are closed again, so the caller has nothing to clean up.
bool SpawnWorker(const std::string& self, const std::vector<std::string>& args, Worker& w, std::string& why) {
  int outP[2], errP[2];
  // Close-on-exec keeps these descriptors out of workers started later. Otherwise another worker
  // would hold a write end open, and this pipe would not end when its own worker does. The copies
  // that dup2 makes in the child lose the flag, so its stdout and stderr survive.
  if (pipe2(outP, O_CLOEXEC) != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (pipe2(errP, O_CLOEXEC) != 0) {
    why = std::strerror(errno);
    close(outP[0]);
    close(outP[1]);
    return false;
  }
  // The worker writes blocking; only this end waits for nothing.
  fcntl(outP[0], F_SETFL, fcntl(outP[0], F_GETFL) | O_NONBLOCK);
  fcntl(errP[0], F_SETFL, fcntl(errP[0], F_GETFL) | O_NONBLOCK);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, outP[1], 1);
  posix_spawn_file_actions_adddup2(&fa, errP[1], 2);
  // The pointers lead into `self` and `args`, which outlive the call; the list must end with a
  // null pointer.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(self.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns the error number instead of setting errno, and it does not search PATH, so
  // `self` has to be a real path.
  int rc = posix_spawn(&pid, self.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent must let go of the write ends: while it held them, reading would never reach the
  // end and the worker would never count as finished.
  close(outP[1]);
  close(errP[1]);
  if (rc != 0) {
    why = fmt::format("{}: {}", self, std::strerror(rc));
    close(outP[0]);
    close(errP[0]);
    return false;
  }
  w.pid = pid;
  w.outFd = outP[0];
  w.errFd = errP[0];
  w.out.clear();
  w.err.clear();
  return true;
}

// Reads what is there; closes the descriptor at its end.
void Drain(int& fd, std::string& into) {
  char buf[65536];
  // Reads until the pipe is empty for now, which leaves the descriptor open for the next poll, or
  // until its end or an error, which closes it and sets the caller's variable to -1.
  while (fd >= 0) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    close(fd);
    fd = -1;
  }
}

// The seeds as ranges again: "1-200", "1-10,42".
std::string SeedRanges(const std::vector<uint64_t>& seeds) {
  // Joins neighbours that rise by one and keeps the given order: 1, 2, 3, 10 gives "1-3,10", while
  // 3, 2, 1 stays "3,2,1".
  std::string out;
  for (size_t i = 0; i < seeds.size();) {
    size_t j = i;
    while (j + 1 < seeds.size() && seeds[j + 1] == seeds[j] + 1) ++j;
    if (!out.empty()) out += ",";
    out += j == i ? std::to_string(seeds[i]) : fmt::format("{}-{}", seeds[i], seeds[j]);
    i = j + 1;
  }
  return out;
}

void WriteManifest(const fs::path& dir, const LabOptions& opt, const std::vector<RunSet>& sets, const std::string& state,
                   int done, int failed, int jobs, double wall) {
  using J = nlohmann::ordered_json;
  J j = J::object();
  j["state"] = state;  // "running", "complete", "interrupted"
  j["levels"] = opt.levels;
  j["bots"] = opt.bots;
  j["seeds"] = SeedRanges(opt.seeds);
  // The runs planned, not those finished: two levels, three bots and 200 seeds give 1200.
  j["runs"] = sets.size() * opt.seeds.size();
  j["done"] = done;
  j["failed"] = failed;
  j["jobs"] = jobs;
  j["cores"] = CoreCount();
  j["wallSeconds"] = std::round(wall * 100) / 100;
  J s = J::array();
  for (const RunSet& r : sets) s.push_back({{"level", r.level}, {"bot", r.bot}, {"file", r.file}, {"written", r.written}});
  j["sets"] = std::move(s);
  // Written beside the final file and renamed over it, so a reader finds either the old manifest
  // or the whole new one. If a step fails, lab.json stays as it was and the lab goes on.
  fs::path tmp = dir / "lab.json.tmp";
  if (std::FILE* f = std::fopen(tmp.c_str(), "wb")) {
    std::string text = j.dump(2) + "\n";
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The close comes first in the expression so that it happens even after a failed write.
    // Buffered text may reach the disk just then, so its result counts too.
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (ok) fs::rename(tmp, dir / "lab.json", ec);
  }
}

}  // namespace

// Accepts numbers and ranges separated by commas and keeps the order in which seeds first appear:
// "5,1-3,2" gives 5, 1, 2, 3. On failure `seeds` may already hold the earlier parts, so callers
// should use it only after a true result.
bool ParseSeedList(const std::string& text, std::vector<uint64_t>& seeds, std::string& error) {
  seeds.clear();
  std::set<uint64_t> seen;
  // The limit of 19 digits keeps the value within 64 bits, so stoull cannot throw.
  auto number = [](const std::string& s, uint64_t& v) {
    if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    v = std::stoull(s);
    return true;
  };
  size_t start = 0;
  // Equality is let through on purpose: after a trailing comma, as in "1,", one more empty part is
  // read and refused. Empty text is refused the same way.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t dash = part.find('-');
    uint64_t a, b;
    bool ok = dash == std::string::npos ? number(part, a) && (b = a, true)
                                        : number(part.substr(0, dash), a) && number(part.substr(dash + 1), b);
    // `ok` is tested first because a and b are not set when a number was bad. "10-1" fails here;
    // "1-2-3" fails earlier, as its second part is "2-3".
    if (!ok || b < a) {
      error = fmt::format("seeds are whole numbers and ranges such as 1-200 or 1-10,20, not \"{}\"", text);
      return false;
    }
    // Checked before the range is expanded, so a huge range costs neither time nor memory. As b -
    // a is one less than the length, "1-10000000" just passes. The first test also keeps the sum
    // in the second from overflowing.
    if (b - a >= 10000000 || seeds.size() + (b - a) >= 10000000) {
      error = fmt::format("at most 10000000 seeds at once, not \"{}\"", text);
      return false;
    }
    for (uint64_t s = a;; ++s) {
      if (seen.insert(s).second) seeds.push_back(s);
      if (s == b) break;
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

// Asks for the cores this process may use before those the machine has, so a lab confined to four
// cores starts four workers. Never gives less than 1.
int CoreCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

// The link in /proc gives the full path even when the program was found through PATH and argv[0]
// is a bare name, which posix_spawn could not start.
std::string SelfExecutable(const char* argv0) {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && !p.empty()) return p.string();
  return argv0 ? argv0 : "orvan";
}

// A lost game is a good run; a run fails when its process does or its record cannot be read. The
// result is 1 for a setup, writing or starting error or a failed run, and 130 after an
// interruption.
int RunLab(const LabOptions& opt, std::FILE* out, std::FILE* err) {
  const auto t0 = Clock::now();
  for (const std::string& level : opt.levels)
    if (!LevelPlayable(level, err)) {
      // Comes before the folder and files are touched, so a mistyped level leaves earlier results
      // intact.
      std::fprintf(err, "orvan lab: %s cannot be played; nothing was run\n", level.c_str());
      return 1;
    }

  fs::path dir(opt.out);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir)) {
    std::fprintf(err, "%s: cannot make the results folder\n", opt.out.c_str());
    return 1;
  }

  std::vector<RunSet> sets;
  std::set<std::string> stems;
  for (const std::string& level : opt.levels) {
    std::string stem = FileStem(level);
    // Adds a number until the stem is unused: a/map.json and b/map.json give "map" and "map_2". A
    // level named twice gets two sets of files as well.
    for (int k = 2; !stems.insert(stem).second; ++k) stem = FileStem(level) + "_" + std::to_string(k);
    for (const std::string& bot : opt.bots) {
      RunSet s;
      s.level = level;
      s.bot = bot;
      s.file = stem + "." + bot + ".jsonl";
      s.path = dir / s.file;
      // One slot per seed, sized here because Put indexes it directly.
      s.lines.resize(opt.seeds.size());
      // Empties a results file of the same name left by an earlier lab.
      s.f = std::fopen(s.path.c_str(), "wb");
      if (!s.f) {
        std::fprintf(err, "%s: cannot write the results\n", s.path.c_str());
        for (RunSet& o : sets) std::fclose(o.f);
        return 1;
      }
      sets.push_back(std::move(s));
    }
  }

  // Seed after seed, every set at each: a lab stopped early still has every level and bot on
  // the same first seeds.
  std::vector<Job> jobs;
  for (size_t i = 0; i < opt.seeds.size(); ++i)
    for (size_t s = 0; s < sets.size(); ++s) jobs.push_back({s, i});
  const int total = static_cast<int>(jobs.size());
  // No more workers than runs: three runs on 16 cores give 3.
  const int workers = std::max(1, std::min(opt.jobs > 0 ? opt.jobs : CoreCount(), std::max(1, total)));
  WriteManifest(dir, opt, sets, "running", 0, 0, workers, 0);

  // Starts with no flags set. A signal makes poll return early with EINTR, and the loop then sees
  // g_stop.
  struct sigaction stop {}, oldInt {}, oldTerm {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  g_stop = 0;
  sigaction(SIGINT, &stop, &oldInt);
  sigaction(SIGTERM, &stop, &oldTerm);

  const bool tty = isatty(fileno(err));
  std::vector<Worker> running;
  size_t nextJob = 0;
  int done = 0, failed = 0;
  int lastShownTenth = 0, lastShownDone = 0;
  // Set a second back so that the first progress line is not held up by the 200 ms limit below.
  auto lastShown = Clock::now() - std::chrono::seconds(1);
  std::string spawnError;

  auto progress = [&](bool force) {
    auto now = Clock::now();
    double elapsed = std::chrono::duration<double>(now - t0).count();
    double rate = elapsed > 0 ? done / elapsed : 0;
    std::string line = fmt::format("lab: {}/{} runs  {:.1f} runs/s  {} left", done, total, rate,
                                   rate > 0 ? Duration((total - done) / rate) : std::string("?"));
    if (failed) line += fmt::format("  {} failed", failed);
    if (tty) {
      if (!force && now - lastShown < std::chrono::milliseconds(200)) return;
      // Returns to the start of the line and clears it, so a shorter text leaves no remains of a
      // longer one.
      std::fprintf(err, "\r\033[K%s", line.c_str());
    } else {
      // Without a terminal, a line at every tenth of the way.
      int tenth = total ? done * 10 / total : 10;
      // With 50 runs, 12 done is tenth 2, and the next line comes at 15. A forced call also prints
      // within a tenth, but not when the last line already showed the same count, so a complete
      // lab does not repeat its final line.
      if (tenth == lastShownTenth && (!force || lastShownDone == done)) return;
      lastShownTenth = tenth;
      lastShownDone = done;
      std::fprintf(err, "%s\n", line.c_str());
    }
    lastShown = now;
    std::fflush(err);
  };

  auto finish = [&](Worker& w, int status) {
    RunSet& set = sets[w.job.set];
    const uint64_t seed = opt.seeds[w.job.seedIndex];
    // Line ends at the end are removed; one left inside means the worker printed more than a
    // single record, which counts as a failure because the file holds one record per line.
    std::string line = w.out;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // With exceptions turned off, bad JSON gives a value that is not an object and fails the test
    // below.
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && j.is_object() && j.contains("result") &&
              line.find('\n') == std::string::npos;
    if (ok) {
      std::string result = j["result"].is_string() ? j["result"].get<std::string>() : "";
      if (result == "won") {
        ++set.won;
        // Looking up a missing key adds a null to `j`, which is no integer and so is passed over.
        // The text written to the file is `line`, which this does not change.
        if (j["life"].is_number_integer()) set.lifeWon.push_back(j["life"].get<int>());
      } else if (result == "lost") {
        ++set.lost;
        if (j["lostInWave"].is_number_integer()) set.lostIn.push_back(j["lostInWave"].get<int>());
      } else {
        ++set.other;
      }
    } else {
      ++failed;
      ++set.failed;
      std::string why = WIFEXITED(status) ? fmt::format("exit status {}", WEXITSTATUS(status))
                        : WIFSIGNALED(status) ? fmt::format("killed by signal {}", WTERMSIG(status))
                                              : std::string("ended");
      std::string msg = w.err;
      while (!msg.empty() && msg.back() == '\n') msg.pop_back();
      if (tty) std::fprintf(err, "\r\033[K");
      std::fprintf(err, "orvan lab: %s --bot %s --seed %llu failed (%s)%s%s\n", set.level.c_str(), set.bot.c_str(),
                   static_cast<unsigned long long>(seed), why.c_str(), msg.empty() ? "" : ":\n", msg.c_str());
      // A failed run gets a record too. Without one its slot would stay empty and Put would hold
      // back the later seeds of the set.
      nlohmann::ordered_json e = {{"level", set.level}, {"bot", set.bot}, {"seed", seed}, {"result", "error"},
                                  {"error", why},       {"stderr", msg}};
      line = e.dump();
    }
    set.Put(w.job.seedIndex, std::move(line));
    ++done;
  };

  while (!g_stop && (nextJob < jobs.size() || !running.empty())) {
    while (!g_stop && spawnError.empty() && nextJob < jobs.size() && static_cast<int>(running.size()) < workers) {
      const Job job = jobs[nextJob];
      const RunSet& set = sets[job.set];
      // The "-" makes sim write its record to stdout in place of the wave table, which is what
      // `finish` parses.
      std::vector<std::string> args = {"sim",   set.level,
                                       "--seed", std::to_string(opt.seeds[job.seedIndex]),
                                       "--bot",  set.bot,
                                       "--result-json", "-"};
      if (opt.maxTime > 0) {
        args.push_back("--max-time");
        args.push_back(fmt::format("{}", opt.maxTime));
      }
      Worker w;
      w.job = job;
      // A failed start leaves nextJob where it is and sets spawnError, which stops further starts
      // while the running workers finish.
      if (!SpawnWorker(opt.self, args, w, spawnError)) break;
      running.push_back(std::move(w));
      ++nextJob;
    }
    if (!spawnError.empty() && running.empty()) break;

    std::vector<pollfd> fds;
    for (Worker& w : running) {
      if (w.outFd >= 0) fds.push_back({w.outFd, POLLIN, 0});
      if (w.errFd >= 0) fds.push_back({w.errFd, POLLIN, 0});
    }
    // The timeout lets progress be shown while the workers are silent. After EINTR the events are
    // still zero, so nothing is read and the loop condition looks at g_stop.
    if (!fds.empty() && poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR) break;
    for (const pollfd& p : fds) {
      // A hang-up counts as well: reading is how Drain finds the end of a pipe that has no more
      // data.
      if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      for (Worker& w : running) {
        if (w.outFd == p.fd) Drain(w.outFd, w.out);
        else if (w.errFd == p.fd) Drain(w.errFd, w.err);
      }
    }
    for (size_t i = 0; i < running.size();) {
      Worker& w = running[i];
      // A worker is waited for once both pipes have ended, so its output is complete and the wait
      // should be short.
      if (w.outFd >= 0 || w.errFd >= 0) {
        ++i;
        continue;
      }
      int status = 0;
      while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
      }
      // A run stopped from outside (Ctrl-C reaches the whole process group) stops the lab;
      // it is not a failure of the level.
      if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGTERM))
        g_stop = 1;
      else
        finish(w, status);
      // The next worker moves into place i, so i does not advance. The reference `w` must not be
      // used after this.
      running.erase(running.begin() + static_cast<long>(i));
    }
    progress(false);
  }

  const bool interrupted = g_stop != 0;
  // Runs still going are stopped; what they would have said is lost, the rest is kept.
  for (Worker& w : running) kill(w.pid, SIGTERM);
  // Waits for the stopped workers so that none is left as a zombie; the signal handlers stay in
  // place until then.
  for (Worker& w : running) {
    int status = 0;
    while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (w.outFd >= 0) close(w.outFd);
    if (w.errFd >= 0) close(w.errFd);
  }
  running.clear();
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);

  bool writeFailed = false;
  for (RunSet& s : sets) {
    s.Flush();
    // Closing may be the first step to report a full disk, so its result is kept.
    if (std::fclose(s.f) != 0) s.writeFailed = true;
    s.f = nullptr;
    writeFailed = writeFailed || s.writeFailed;
  }
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  // "incomplete" is left for a lab that ended without a signal but with runs missing, for example
  // because a worker could not be started.
  WriteManifest(dir, opt, sets, interrupted ? "interrupted" : done == total ? "complete" : "incomplete", done, failed,
                workers, wall);
  progress(true);
  if (tty) std::fprintf(err, "\n");

  std::fprintf(out, "%-26s %-8s %5s %6s %6s %11s %12s\n", "level", "bot", "runs", "won", "lost", "life (won)",
               "lost in wave");
  for (const RunSet& s : sets) {
    int runs = s.won + s.lost + s.other + s.failed;
    // Leaves out sets with no finished run, which also keeps the percentages from dividing by
    // zero. Failed runs count in the total: 6 won of 10 with 1 failed shows 60.0%.
    if (!runs) continue;
    double lifeMedian = Median(s.lifeWon), waveMedian = Median(s.lostIn);
    std::fprintf(out, "%-26s %-8s %5d %5.1f%% %5.1f%% %11s %12s%s\n", FileStem(s.level).c_str(), s.bot.c_str(), runs,
                 100.0 * s.won / runs, 100.0 * s.lost / runs,
                 lifeMedian < 0 ? "-" : fmt::format("{:g}", lifeMedian).c_str(),
                 waveMedian < 0 ? "-" : fmt::format("{:g}", waveMedian).c_str(),
                 s.failed ? fmt::format("  ({} failed)", s.failed).c_str() : "");
  }
  std::fprintf(out, "%d runs in %.1f s on %d worker%s; results in %s (report: scripts/lab_report.py %s)\n", done,
               wall, workers, workers == 1 ? "" : "s", opt.out.c_str(), opt.out.c_str());
  std::fflush(out);

  if (writeFailed) {
    std::fprintf(err, "orvan lab: writing the results under %s failed\n", opt.out.c_str());
    return 1;
  }
  if (!spawnError.empty()) {
    std::fprintf(err, "orvan lab: cannot start a run: %s\n", spawnError.c_str());
    return 1;
  }
  if (interrupted) {
    std::fprintf(err, "orvan lab: interrupted; the %d of %d runs finished so far are kept in %s\n", done, total,
                 opt.out.c_str());
    // By shell custom 128 plus the number of SIGINT, 2; given after SIGTERM as well.
    return 130;
  }
  return failed ? 1 : 0;
}

}  // namespace orvan::app
