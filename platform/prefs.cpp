#include "platform/prefs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fmt/core.h>
#include <limits>
#include <optional>
#include <unordered_map>

#include "platform/dirs.h"
#include "platform/log.h"

namespace fs = std::filesystem;

namespace plat {
namespace {

// Closed: nothing read yet. Absent: no file yet, it is made by the first write.
// Open: file open and read. Memory: the file cannot be used this run; values live in the cache.
enum class State { Closed, Absent, Open, Memory };

struct Store {
  State state = State::Closed;
  std::optional<std::string> pathOverride;
  bool memoryOnly = false;  // asked for: no file at all, no warning
  std::string path;  // the file in use while not Closed
  std::unordered_map<std::string, int> cache;
  sqlite3* db = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* rollback = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* remove = nullptr;
  bool atexitRegistered = false;
  long steps = 0;  // progress calls of the statement running now
};

// No statement of the store needs more than a few thousand steps on a store of any size a game
// writes; one that runs on (a file built to make it) is stopped and counts as a read error.
constexpr long kMaxProgressCalls = 10'000;  // of 1,000 steps each
int StopRunaway(void* store) { return ++static_cast<Store*>(store)->steps > kMaxProgressCalls ? 1 : 0; }

Store& TheStore() {
  static Store s;
  return s;
}

void FinalizeAndClose(Store& s) {
  for (sqlite3_stmt** st : {&s.begin, &s.commit, &s.rollback, &s.upsert, &s.remove}) {
    sqlite3_finalize(*st);
    *st = nullptr;
  }
  if (s.db) sqlite3_close(s.db);  // checkpoints the write-ahead log into the file
  s.db = nullptr;
}

// Gives up on the file for this run; what is in the cache stays readable.
void FallBackToMemory(Store& s) {
  FinalizeAndClose(s);
  s.state = State::Memory;
}

std::string DbError(sqlite3* db, int rc) { return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc); }

bool Exec(sqlite3* db, const char* sql, std::string& err) {
  char* msg = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
  if (rc == SQLITE_OK) return true;
  err = msg ? msg : sqlite3_errstr(rc);
  sqlite3_free(msg);
  return false;
}

bool IsCorruptionCode(int rc) {
  rc &= 0xff;
  return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT || rc == SQLITE_FORMAT;
}

enum class LoadResult { Ok, Corrupt, Unreadable };

// The one statement that makes the store's table; a file whose table was made otherwise is not
// the game's store.
constexpr const char* kTableSql = "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)";

// A file can make any statement run forever or take any memory (a view, a trigger, an index
// over an expression); the store reads only a table it made itself. Empty when `prefs` is that
// table, and nothing else in the file is attached to it; otherwise what is wrong.
std::string ForeignSchema(sqlite3* db, int& rc) {
  sqlite3_stmt* st = nullptr;
  rc = sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_master WHERE lower(tbl_name) = 'prefs'", -1, &st, nullptr);
  if (rc != SQLITE_OK) return DbError(db, rc);
  std::string problem;
  bool table = false;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    auto text = [&](int col) {
      const unsigned char* t = sqlite3_column_text(st, col);
      return std::string(t ? reinterpret_cast<const char*>(t) : "");
    };
    std::string type = text(0), name = text(1), sql = text(2);
    if (type == "table" && name == "prefs" && sql == kTableSql) table = true;
    else if (type == "index" && name == "sqlite_autoindex_prefs_1" && sqlite3_column_type(st, 2) == SQLITE_NULL) continue;
    else if (problem.empty()) problem = fmt::format("its {} '{}' is not the store's own", type, name);
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return DbError(db, rc);
  rc = SQLITE_OK;
  if (problem.empty() && !table) problem = "it has no table 'prefs'";
  return problem;
}

// Reads every row into the cache. A file that is not a database, fails its integrity check or
// lacks our table counts as corrupt; an empty database gets the table.
LoadResult LoadRows(Store& s, std::string& problem) {
  sqlite3_stmt* st = nullptr;
  // The full check, not the quick one: a key index that no longer matches its rows passes the
  // quick check, and a write through it would then change another key's row.
  int rc = sqlite3_prepare_v2(s.db, "PRAGMA integrity_check", -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      const unsigned char* txt = sqlite3_column_text(st, 0);
      std::string res = txt ? reinterpret_cast<const char*>(txt) : "";
      if (res != "ok") {
        // The report is several lines; keep the log line on one line and short.
        std::replace(res.begin(), res.end(), '\n', ' ');
        if (res.size() > 160) res = res.substr(0, 160) + "...";
        problem = "integrity check failed: " + res;
        sqlite3_finalize(st);
        return LoadResult::Corrupt;
      }
      rc = SQLITE_OK;
    }
  }
  if (rc != SQLITE_OK && rc != SQLITE_DONE) {
    problem = DbError(s.db, rc);
    sqlite3_finalize(st);
    return IsCorruptionCode(rc) ? LoadResult::Corrupt : LoadResult::Unreadable;
  }
  sqlite3_finalize(st);

  int tables = 0;
  rc = sqlite3_prepare_v2(s.db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
  if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) tables = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW) {
    problem = DbError(s.db, rc);
    return IsCorruptionCode(rc) ? LoadResult::Corrupt : LoadResult::Unreadable;
  }
  if (tables == 0 && !sqlite3_db_readonly(s.db, "main")) {
    if (!Exec(s.db, kTableSql, problem)) return LoadResult::Unreadable;
  }

  if (std::string foreign = ForeignSchema(s.db, rc); !foreign.empty()) {
    problem = fmt::format("not a preferences store ({})", foreign);
    if (rc != SQLITE_OK) return IsCorruptionCode(rc) ? LoadResult::Corrupt : LoadResult::Unreadable;
    return tables > 0 ? LoadResult::Corrupt : LoadResult::Unreadable;
  }
  rc = sqlite3_prepare_v2(s.db, "SELECT key, value, typeof(value) FROM prefs", -1, &st, nullptr);
  if (rc != SQLITE_OK) {
    problem = fmt::format("not a preferences store ({})", DbError(s.db, rc));
    return IsCorruptionCode(rc) || tables > 0 ? LoadResult::Corrupt : LoadResult::Unreadable;
  }
  int skipped = 0;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    auto* k = static_cast<const char*>(sqlite3_column_blob(st, 0));
    int klen = sqlite3_column_bytes(st, 0);
    sqlite3_int64 v = sqlite3_column_int64(st, 1);
    std::string_view type = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
    if (type != "integer" || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
      ++skipped;
      continue;
    }
    s.cache[std::string(k ? k : "", klen)] = static_cast<int>(v);
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    problem = DbError(s.db, rc);
    s.cache.clear();
    return IsCorruptionCode(rc) ? LoadResult::Corrupt : LoadResult::Unreadable;
  }
  if (skipped > 0)
    Log::Warning(fmt::format("preferences file {}: ignored {} entr{} whose value is not a 32-bit integer", s.path,
                             skipped, skipped == 1 ? "y" : "ies"));
  return LoadResult::Ok;
}

bool PrepareWrites(Store& s, std::string& err) {
  struct {
    sqlite3_stmt** st;
    const char* sql;
  } list[] = {
      {&s.begin, "BEGIN IMMEDIATE"},
      {&s.commit, "COMMIT"},
      {&s.rollback, "ROLLBACK"},
      {&s.upsert, "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
      {&s.remove, "DELETE FROM prefs WHERE key = ?1"},
  };
  for (auto& e : list) {
    int rc = sqlite3_prepare_v3(s.db, e.sql, -1, SQLITE_PREPARE_PERSISTENT, e.st, nullptr);
    if (rc != SQLITE_OK) {
      err = DbError(s.db, rc);
      return false;
    }
  }
  return true;
}

// Renames the file (and any journal beside it, which must never be replayed onto a fresh
// store) to the first free "<file>.corrupt-N". Returns the new name, or "" with err set.
std::string MoveAside(const std::string& path, std::string& err) {
  std::error_code ec;
  for (int n = 1; n < 1000; ++n) {
    std::string aside = fmt::format("{}.corrupt-{}", path, n);
    if (fs::exists(aside, ec) || fs::exists(aside + "-wal", ec)) continue;
    fs::rename(path, aside, ec);
    if (ec) {
      err = ec.message();
      return "";
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      if (fs::exists(path + suffix, ec)) {
        fs::rename(path + suffix, aside + suffix, ec);
        if (ec) fs::remove(path + suffix, ec);
      }
    }
    return aside;
  }
  err = "too many earlier corrupt copies beside it";
  return "";
}

// Opens the file (creating it when `create`), sets it up and reads it. On failure says why in
// one warning and leaves the store in memory, or (corrupt file) moved aside and Absent.
void OpenFile(Store& s, bool create) {
  int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(s.path.c_str(), &s.db, flags, nullptr);
  if (rc != SQLITE_OK) {
    Log::Warning(fmt::format("cannot open preferences file {}: {}; using defaults, changes are kept for this run only",
                             s.path, DbError(s.db, rc)));
    FallBackToMemory(s);
    return;
  }
  sqlite3_extended_result_codes(s.db, 1);
  sqlite3_busy_timeout(s.db, 2000);  // another copy of the game may be writing
  sqlite3_progress_handler(s.db, 1000, StopRunaway, &s);
  s.steps = 0;

  std::string problem;
  LoadResult res = LoadRows(s, problem);
  if (res == LoadResult::Corrupt) {
    FinalizeAndClose(s);
    std::string err;
    std::string aside = MoveAside(s.path, err);
    if (aside.empty()) {
      Log::Warning(fmt::format("preferences file {} is damaged ({}) and could not be moved aside ({}); using "
                               "defaults, changes are kept for this run only",
                               s.path, problem, err));
      s.state = State::Memory;
    } else {
      Log::Warning(fmt::format("preferences file {} is damaged ({}); moved it to {} and started a fresh store",
                               s.path, problem, aside));
      s.state = State::Absent;
    }
    return;
  }
  if (res == LoadResult::Unreadable) {
    Log::Warning(fmt::format("cannot read preferences file {}: {}; using defaults, changes are kept for this run only",
                             s.path, problem));
    FallBackToMemory(s);
    return;
  }
  if (sqlite3_db_readonly(s.db, "main")) {
    Log::Warning(fmt::format("preferences file {} is read-only; changes are kept for this run only", s.path));
    FallBackToMemory(s);
    return;
  }
  // The log keeps each commit small and atomic; a crash loses at most the last commit, never
  // the file.
  std::string err;
  if (!Exec(s.db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", err) || !PrepareWrites(s, err)) {
    Log::Warning(fmt::format("cannot write preferences file {}: {}; changes are kept for this run only", s.path, err));
    FallBackToMemory(s);
    return;
  }
  s.state = State::Open;
}

void EnsureLoaded() {
  Store& s = TheStore();
  if (s.state != State::Closed) return;
  if (!s.atexitRegistered) {
    s.atexitRegistered = true;
    std::atexit([] { Preferences::Close(); });
  }
  s.cache.clear();
  if (s.memoryOnly) {
    s.path.clear();
    s.state = State::Memory;
    return;
  }
  s.path = Preferences::Path();
  if (s.path.empty()) {
    Log::Warning("no preferences location (neither XDG_DATA_HOME nor HOME is set); changes are kept for this run only");
    s.state = State::Memory;
    return;
  }
  std::error_code ec;
  fs::file_status st = fs::status(s.path, ec);
  if (st.type() == fs::file_type::not_found) {
    s.state = State::Absent;
    return;
  }
  if (ec || st.type() != fs::file_type::regular) {
    Log::Warning(fmt::format("cannot read preferences file {}: {}; using defaults, changes are kept for this run only",
                             s.path, ec ? ec.message() : std::string("not a regular file")));
    s.state = State::Memory;
    return;
  }
  OpenFile(s, false);
}

// Makes sure there is an open file to write to; false when the store is in memory only.
bool EnsureWritable() {
  Store& s = TheStore();
  EnsureLoaded();
  if (s.state == State::Absent) {
    std::error_code ec;
    fs::path dir = fs::path(s.path).parent_path();
    if (!dir.empty()) fs::create_directories(dir, ec);
    if (ec) {
      Log::Warning(fmt::format("cannot create the preferences folder {}: {}; changes are kept for this run only",
                               dir.string(), ec.message()));
      s.state = State::Memory;
      return false;
    }
    auto kept = std::move(s.cache);  // values written before the file existed (normally none)
    s.cache.clear();
    OpenFile(s, true);
    for (auto& [k, v] : kept) s.cache.insert_or_assign(k, v);
    if (s.state == State::Absent) {
      // A file appeared meanwhile and was damaged; it has been moved aside: start afresh.
      OpenFile(s, true);
    }
  }
  return s.state == State::Open;
}

// Runs one prepared write in its own transaction; on failure warns and goes to memory only.
void WriteThrough(sqlite3_stmt* st, const std::string& key) {
  Store& s = TheStore();
  s.steps = 0;
  int rc = sqlite3_step(s.begin);
  sqlite3_reset(s.begin);
  if (rc == SQLITE_DONE) {
    rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc == SQLITE_DONE) {
      rc = sqlite3_step(s.commit);
      sqlite3_reset(s.commit);
      if (rc == SQLITE_DONE) return;
    }
    sqlite3_step(s.rollback);
    sqlite3_reset(s.rollback);
  }
  Log::Warning(fmt::format("cannot save preference '{}' to {}: {}; changes are kept for this run only", key, s.path,
                           DbError(s.db, rc)));
  FallBackToMemory(s);
}

}  // namespace

int Preferences::GetInt(const std::string& key, int defaultValue) {
  EnsureLoaded();
  auto& c = TheStore().cache;
  auto it = c.find(key);
  return it == c.end() ? defaultValue : it->second;
}

bool Preferences::HasKey(const std::string& key) {
  EnsureLoaded();
  return TheStore().cache.contains(key);
}

void Preferences::SetInt(const std::string& key, int value) {
  Store& s = TheStore();
  EnsureLoaded();
  auto it = s.cache.find(key);
  if (it != s.cache.end() && it->second == value && s.state == State::Open) return;
  s.cache.insert_or_assign(key, value);
  if (!EnsureWritable()) return;
  sqlite3_bind_text(s.upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(s.upsert, 2, value);
  WriteThrough(s.upsert, key);
}

void Preferences::DeleteKey(const std::string& key) {
  Store& s = TheStore();
  EnsureLoaded();
  if (s.cache.erase(key) == 0) return;
  if (s.state != State::Open) return;  // Absent: nothing stored yet; Memory: nothing to persist
  sqlite3_bind_text(s.remove, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  WriteThrough(s.remove, key);
}

void Preferences::SetPath(const std::string& file) {
  Close();
  TheStore().memoryOnly = false;
  if (file.empty())
    TheStore().pathOverride.reset();
  else
    TheStore().pathOverride = file;
}

std::string Preferences::Path() {
  if (TheStore().pathOverride) return *TheStore().pathOverride;
  std::string dir = Dirs::DataHome();
  return dir.empty() ? "" : (fs::path(dir) / "prefs.sqlite").string();
}

void Preferences::Close() {
  Store& s = TheStore();
  FinalizeAndClose(s);
  s.cache.clear();
  s.state = State::Closed;
}

void Preferences::UseMemory() {
  Close();
  TheStore().memoryOnly = true;
}

bool Preferences::InMemoryOnly() {
  EnsureLoaded();
  return TheStore().state == State::Memory;
}

}  // namespace plat
