/*
 * Checks that integer preferences kept in an SQLite file outlast closing, a second process and a
 * crash, and that damaged or unusable files end in a working store with one warning. The store is
 * a single one per process, reached through static calls, so the fixture points it at a new
 * temporary folder for each test and resets it afterwards. The first access after Close opens the
 * file again, which the tests use to read back from disk. The binary also starts itself as a child
 * process, steered by an environment variable that is examined before main.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/prefs.h"

namespace fs = std::filesystem;
using plat::LogCapture;
using plat::LogLevel;
using plat::Preferences;

extern char** environ;

namespace {

// Second-process helper: when this binary is started with ORVAN_PREFS_CHILD=<mode>:<file>,
// it does that one job on the store before any test runs and exits.
//   read  : exit 0 when the keys the parent wrote are there
//   crash : write a key and die without closing the store
[[maybe_unused]] const bool g_childRan = [] {
  const char* job = std::getenv("ORVAN_PREFS_CHILD");
  if (!job) return false;
  std::string s(job);
  // The split is at the first colon, so a file path that contains colons itself stays whole.
  auto colon = s.find(':');
  std::string mode = s.substr(0, colon), file = s.substr(colon + 1);
  plat::Log::SetQuiet(true);
  Preferences::SetPath(file);
  if (mode == "read") {
    // These numbers must match what the parent test writes before it starts the child. A mismatch
    // ends in exit code 3, an unknown mode in 4.
    bool ok = Preferences::GetInt("Orvan_UnlockedPerkCount", -1) == 2 &&
              Preferences::GetInt("Orvan_UnlockedPerk_ID_1", -1) == 9 && !Preferences::HasKey("gone");
    Preferences::SetInt("from_child", 41);
    // `_Exit` skips destructors and exit handlers, so the store has to be closed by hand for a
    // clean end.
    Preferences::Close();
    std::_Exit(ok ? 0 : 3);
  }
  if (mode == "crash") {
    Preferences::SetInt("written_before_crash", 77);
    std::abort();
  }
  std::_Exit(4);
}();

// Returns the child's exit code, 128 plus the signal number if a signal killed it, or -1 if it
// could not be started. Blocks until the child has ended.
int RunChild(const std::string& job) {
  std::string var = "ORVAN_PREFS_CHILD=" + job;
  std::vector<char*> env;
  // The child gets a copy of this environment plus the job. There can be no second entry of that
  // name, since a process that has the variable set exits before it gets here. `var` must stay
  // alive until the spawn, as `env` holds only pointers.
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(var.data());
  env.push_back(nullptr);
  char self[] = "/proc/self/exe";
  char* argv[] = {self, nullptr};
  pid_t pid;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, env.data()) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Small database files made with the sqlite3 tool, beside this test.
fs::path Fixture(const char* name) { return fs::path(__FILE__).parent_path() / "fixtures" / name; }

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The bytes of a database file that this SQL builds.
std::string DatabaseOf(const fs::path& scratch, const char* sql) {
  // Starts from an empty database, because tables left by an earlier build would make the CREATE
  // statements fail.
  fs::remove(scratch);
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(scratch.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  // The connection is closed before the file is read, so that the bytes are those of a finished
  // database.
  sqlite3_close(db);
  std::string bytes = ReadBytes(scratch);
  fs::remove(scratch);
  return bytes;
}

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array rather than a
    // pointer to a literal.
    char tmpl[] = "/tmp/orvan-prefs-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // Neither `data` nor `orvan` exists yet. The first write has to create both, and the tests
    // that want a file there beforehand make the folders themselves.
    file_ = dir_ / "data" / "orvan" / "prefs.sqlite";
    Preferences::SetPath(file_.string());
  }
  void TearDown() override {
    Preferences::SetPath("");
    // With an error code, remove_all reports a failed cleanup there instead of throwing out of
    // TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Names every file in the store's folder (what a corrupt file was moved to, leftovers).
  std::vector<std::string> FolderListing() const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(file_.parent_path())) names.push_back(e.path().filename().string());
    // Directory iteration has no set order, so the names are sorted to make them comparable.
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_, file_;
};

TEST_F(PrefsTest, MissingFileGivesDefaultsSilentlyAndIsCreatedOnFirstWrite) {
  LogCapture log;
  EXPECT_EQ(Preferences::GetInt("Orvan_UnlockedPerkCount"), 0);
  EXPECT_EQ(Preferences::GetInt("Orvan_UnlockedPerkCount", 7), 7);
  EXPECT_FALSE(Preferences::HasKey("Orvan_UnlockedPerkCount"));
  // Deleting a key that isn't there counts as reading here: it must not create the file or its
  // folders either.
  Preferences::DeleteKey("Orvan_UnlockedPerkCount");
  EXPECT_FALSE(fs::exists(file_.parent_path())) << "reading must not create anything";

  Preferences::SetInt("Orvan_UnlockedPerkCount", 1);
  EXPECT_TRUE(fs::exists(file_));
  EXPECT_FALSE(Preferences::InMemoryOnly());
  EXPECT_EQ(log.Lines().size(), 0u);
}

TEST_F(PrefsTest, ValuesSurviveCloseAndReopen) {
  // Keys are case-sensitive and kept byte for byte; values cover the whole int range.
  const std::vector<std::pair<std::string, int>> cases = {
      {"Orvan_UnlockedPerkCount", 2}, {"Orvan_UnlockedPerk_ID_0", 5},   {"orvan_unlockedperkcount", -3},
      {"min", INT_MIN},                {"max", INT_MAX},                   {"it's'); DROP TABLE prefs; --", 11},
      {"", 12},                        {std::string("nul\0inside", 10), 13}, {"\xc3\xa9t\xc3\xa9", 14},
  };
  LogCapture log;
  for (auto& [k, v] : cases) Preferences::SetInt(k, v);
  Preferences::SetInt("Orvan_UnlockedPerk_ID_0", 6);  // overwrite
  Preferences::SetInt("gone", 1);
  Preferences::DeleteKey("gone");
  Preferences::Close();

  // Reading after Close opens the file anew, so these values come from disk. This key was
  // overwritten with 6, which is why the loop skips it.
  EXPECT_EQ(Preferences::GetInt("Orvan_UnlockedPerk_ID_0"), 6);
  for (auto& [k, v] : cases) {
    if (k == "Orvan_UnlockedPerk_ID_0") continue;
    EXPECT_TRUE(Preferences::HasKey(k)) << k;
    EXPECT_EQ(Preferences::GetInt(k, 999), v) << k;
  }
  EXPECT_FALSE(Preferences::HasKey("gone"));
  // The stored key begins with these three letters, followed by a zero byte. Finding `nul` would
  // mean that keys are cut at the first zero.
  EXPECT_FALSE(Preferences::HasKey(std::string("nul")));
  EXPECT_EQ(log.Lines().size(), 0u);
}

TEST_F(PrefsTest, AnotherProcessReadsWhatWasWrittenAndWritesBack) {
  Preferences::SetInt("Orvan_UnlockedPerkCount", 2);
  Preferences::SetInt("Orvan_UnlockedPerk_ID_0", 4);
  Preferences::SetInt("Orvan_UnlockedPerk_ID_1", 9);
  Preferences::SetInt("gone", 1);
  Preferences::DeleteKey("gone");
  // Still open here: the child must see committed writes without this process closing.
  EXPECT_EQ(RunChild("read:" + file_.string()), 0);
  // Closing first makes the next read open the file again and find what the child wrote.
  Preferences::Close();
  EXPECT_EQ(Preferences::GetInt("from_child"), 41);
}

TEST_F(PrefsTest, WriteSurvivesAProcessThatDiesWithoutClosing) {
  Preferences::SetInt("before", 1);
  Preferences::Close();
  // The status 128 + SIGABRT shows that the child reached its abort, which comes after its write.
  // Any other way of ending gives a different number.
  EXPECT_EQ(RunChild("crash:" + file_.string()), 128 + SIGABRT);
  LogCapture log;
  EXPECT_EQ(Preferences::GetInt("written_before_crash"), 77);
  EXPECT_EQ(Preferences::GetInt("before"), 1);
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

// A damaged file: one warning naming the file, the problem and where the file went; defaults;
// the original bytes kept aside; a fresh store that works.
TEST_F(PrefsTest, DamagedFileIsMovedAsideAndAFreshStoreStarts) {
  struct Case {
    const char* name;
    std::string (*make)(const fs::path& file);
    const char* problem;
    const char* sql = nullptr;  // builds the file instead of `make`
  };
  // Files that pass the integrity check but would make the store's own statements run forever
  // or take all memory: only the table the store makes is read.
  constexpr const char* kTable = "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);";
  const std::string endless = "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r)";
  const std::string view = "CREATE VIEW prefs(key, value) AS " + endless + " SELECT 'k' || n, n FROM r";
  const std::string trigger = kTable + std::string("CREATE TRIGGER t AFTER INSERT ON prefs BEGIN SELECT count(*) FROM (") +
                              endless + " SELECT n FROM r); END";
  // The index is cheap to create while the table is empty, but each inserted row would need a 900
  // MB key.
  const std::string index = kTable + std::string("CREATE INDEX big ON prefs(zeroblob(900000000))");
  // Fills the `make` slot of the cases that have SQL and is not called for them. The strings above
  // must outlive `cases`, which keeps only their `c_str()` pointers.
  auto built = [](const fs::path&) { return std::string(); };
  const Case cases[] = {
      {"a view named prefs over an endless query", built, "not a preferences store (its view 'prefs' is not the store's own)",
       view.c_str()},
      {"a trigger on the table that runs forever", built, "its trigger 't' is not the store's own", trigger.c_str()},
      {"an index that makes every write huge", built, "its index 'big' is not the store's own", index.c_str()},
      {"a table prefs of other columns", built, "its table 'prefs' is not the store's own",
       "CREATE TABLE prefs(name TEXT, points INTEGER)"},
      {"garbage bytes",
       [](const fs::path&) { return std::string("this is not a database at all\n\x01\x02\x03 just bytes"); },
       "not a database"},
      {"a database of something else",
       [](const fs::path&) { return ReadBytes(Fixture("other_schema.sqlite")); },
       "not a preferences store"},
      // A key changed in its row but not in the key index: a write through the index would
      // change the other key's row (found by fuzzing).
      {"a store whose key index is out of step with its rows",
       [](const fs::path&) { return ReadBytes(Fixture("index_out_of_step.sqlite")); },
       "integrity check failed"},
      {"a store whose table page was overwritten",
       [](const fs::path& file) {
         Preferences::SetInt("a", 1);
         Preferences::Close();
         std::string bytes = ReadBytes(file);
         EXPECT_GE(bytes.size(), 8192u);
         // The first 4096 bytes stay as they were, so the file still opens as a database and the
         // damage shows only when its contents are checked. The size check above makes sure that
         // there is something after them to overwrite.
         for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5 ^ (i * 31));
         return bytes;
       },
       "integrity check failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(file_.parent_path());
    fs::create_directories(file_.parent_path());
    std::string original = c.sql ? DatabaseOf(file_.string() + ".build", c.sql) : c.make(file_);
    WriteBytes(file_, original);
    // The name ending in 1 is taken, so the damaged file must go to the one ending in 2, and the
    // older copy must keep its contents.
    WriteBytes(file_.string() + ".corrupt-1", "an older damaged copy");

    // Capture starts after the file is built, since one of the cases uses the store itself to make
    // it. The single warning then belongs to opening the damaged file.
    LogCapture log;
    EXPECT_EQ(Preferences::GetInt("a", 5), 5);
    EXPECT_FALSE(Preferences::HasKey("a"));
    ASSERT_EQ(log.Count(LogLevel::Warning), 1);
    const std::string& w = log.Lines()[0].text;
    std::string aside = file_.string() + ".corrupt-2";
    EXPECT_NE(w.find(file_.string()), std::string::npos) << w;
    EXPECT_NE(w.find(aside), std::string::npos) << w;
    EXPECT_NE(w.find(c.problem), std::string::npos) << w;
    EXPECT_EQ(ReadBytes(aside), original);
    EXPECT_EQ(ReadBytes(file_.string() + ".corrupt-1"), "an older damaged copy");

    // The replacement must be a real file: the value is read back after a Close, and reopening
    // adds no second warning.
    Preferences::SetInt("a", 8);
    Preferences::Close();
    EXPECT_EQ(Preferences::GetInt("a"), 8);
    EXPECT_FALSE(Preferences::InMemoryOnly());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    Preferences::Close();
  }
}

TEST_F(PrefsTest, EntriesThatAreNotIntsAreSkippedWithOneWarning) {
  fs::create_directories(file_.parent_path());
  fs::copy_file(Fixture("odd_values.sqlite"), file_);
  LogCapture log;
  EXPECT_EQ(Preferences::GetInt("Orvan_UnlockedPerkCount"), 2);
  EXPECT_EQ(Preferences::GetInt("Orvan_UnlockedPerk_ID_0"), 5);
  EXPECT_EQ(Preferences::GetInt("Orvan_UnlockedPerk_ID_1", -1), -1);  // stored as text
  EXPECT_EQ(Preferences::GetInt("Huge", -1), -1);                       // beyond 32 bits
  EXPECT_EQ(Preferences::GetInt("Half", -1), -1);                       // a real number
  ASSERT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_NE(log.Lines()[0].text.find(file_.string()), std::string::npos);
  // The text, the oversized number and the fraction share one warning that gives their count,
  // instead of one each.
  EXPECT_NE(log.Lines()[0].text.find("3 entries"), std::string::npos) << log.Lines()[0].text;
  // The file itself is kept and stays writable.
  Preferences::SetInt("Orvan_UnlockedPerk_ID_1", 7);
  Preferences::Close();
  EXPECT_EQ(Preferences::GetInt("Orvan_UnlockedPerk_ID_1"), 7);
  Preferences::Close();
  // The file was not moved aside and has no copy beside it, unlike a damaged one.
  EXPECT_EQ(FolderListing(), std::vector<std::string>{"prefs.sqlite"});
}

// A store that cannot use its file keeps working in memory for the run, after one warning.
TEST_F(PrefsTest, UnusableLocationFallsBackToMemory) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& file);
    const char* mentions;  // "" = the file itself
  };
  const Case cases[] = {
      {"the file is a folder", [](const fs::path& f) { fs::create_directories(f); }, ""},
      {"the folder cannot be made (a file is in the way)",
       [](const fs::path& f) {
         // Makes `data` and then puts a plain file where the folder `orvan` belongs, so the store
         // can't create its folder.
         fs::create_directories(f.parent_path().parent_path());
         WriteBytes(f.parent_path(), "in the way");
       },
       "orvan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "data");
    c.make(file_);
    LogCapture log;
    EXPECT_EQ(Preferences::GetInt("k", 3), 3);
    Preferences::SetInt("k", 4);
    Preferences::SetInt("j", 5);
    Preferences::DeleteKey("j");
    EXPECT_EQ(Preferences::GetInt("k"), 4);
    EXPECT_FALSE(Preferences::HasKey("j"));
    EXPECT_TRUE(Preferences::InMemoryOnly());
    // Six calls have used the store by now, yet the failed opening is reported once.
    ASSERT_EQ(log.Count(LogLevel::Warning), 1);
    std::string expected = *c.mentions ? (dir_ / "data" / c.mentions).string() : file_.string();
    EXPECT_NE(log.Lines()[0].text.find(expected), std::string::npos) << log.Lines()[0].text;
    EXPECT_NE(log.Lines()[0].text.find("this run only"), std::string::npos);
    // Ends the memory store, so that the next case tries to open its file afresh.
    Preferences::Close();
  }
  // The folder in the way was left as it was.
  EXPECT_EQ(ReadBytes(file_.parent_path()), "in the way");
}

TEST(PrefsPath, FollowsXdgThenHome) {
  // Copies the value into a string, because the pointer from getenv may no longer be valid after
  // the setenv calls below.
  auto saved = [](const char* n) -> std::optional<std::string> {
    const char* v = std::getenv(n);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
  // An empty path removes the override left by an earlier SetPath, so Path follows the
  // environment. It must look again on each call, as the variables change between the checks.
  Preferences::SetPath("");

  setenv("XDG_DATA_HOME", "/x/data", 1);
  setenv("HOME", "/home/p", 1);
  EXPECT_EQ(Preferences::Path(), "/x/data/orvan/prefs.sqlite");
  setenv("XDG_DATA_HOME", "relative/data", 1);  // not absolute: ignored
  EXPECT_EQ(Preferences::Path(), "/home/p/.local/share/orvan/prefs.sqlite");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(Preferences::Path(), "/home/p/.local/share/orvan/prefs.sqlite");
  unsetenv("HOME");
  // With neither variable set there is no place to derive a path from, and the result is empty.
  EXPECT_EQ(Preferences::Path(), "");
  Preferences::SetPath("/tmp/some/where.sqlite");
  EXPECT_EQ(Preferences::Path(), "/tmp/some/where.sqlite");
  Preferences::SetPath("");

  // Both variables are unset at this point, so one that did not exist before the test needs no
  // restoring.
  if (xdg) setenv("XDG_DATA_HOME", xdg->c_str(), 1);
  if (home) setenv("HOME", home->c_str(), 1);
}

}  // namespace
