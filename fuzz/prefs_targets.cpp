// Targets for the preferences store: whatever file it finds at start, it reads what it can,
// keeps every write it acknowledges, and never hangs or crashes.
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_common.h"
#include "fuzz/targets.h"
#include "platform/prefs.h"

namespace orvan::fuzz {

namespace {

namespace fs = std::filesystem;

std::string StoreDir() { return PrivateDir() + "/store"; }
std::string StoreFile() { return StoreDir() + "/prefs.sqlite"; }

void FreshFolder() {
  std::error_code ec;
  fs::remove_all(StoreDir(), ec);
  fs::create_directories(StoreDir(), ec);
}

// What the game does with its store: reads, writes, deletes, and reads again after a restart.
void UseStore() {
  using plat::Preferences;
  Preferences::SetPath(StoreFile());
  (void)Preferences::GetInt("Orvan_UnlockedPerkCount", -1);
  (void)Preferences::HasKey("Orvan_UnlockedPerk_ID_0");
  Preferences::SetInt("Orvan_UnlockedPerkCount", 3);
  Preferences::SetInt("fuzz_key", 41);
  Preferences::DeleteKey("fuzz_key");
  if (Preferences::GetInt("Orvan_UnlockedPerkCount", -1) != 3) Fail("a value just written reads back wrong");
  if (Preferences::HasKey("fuzz_key")) Fail("a value just deleted is still there");
  bool memoryOnly = Preferences::InMemoryOnly();
  Preferences::Close();
  // A restart reads what was acknowledged (unless the store said it keeps values for this run only).
  int again = Preferences::GetInt("Orvan_UnlockedPerkCount", -1);
  if (!memoryOnly && again != 3) Fail("a write the store kept in its file is lost after a restart");
  Preferences::Close();
}

// Stops a statement of the building SQL that runs too long (the store must cope with what the
// SQL leaves behind, not the builder with endless SQL).
int Budget(void* steps) { return ++*static_cast<long*>(steps) > 2000 ? 1 : 0; }

// The building SQL touches this one file: no other databases, no folders of its choosing.
int Authorise(void*, int action, const char* a, const char*, const char*, const char*) {
  if (action == SQLITE_ATTACH || action == SQLITE_DETACH) return SQLITE_DENY;
  if (action == SQLITE_PRAGMA && a) {
    std::string p = a;
    for (char& c : p) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (p == "temp_store_directory" || p == "data_store_directory") return SQLITE_DENY;
  }
  return SQLITE_OK;
}

}  // namespace

int PrefsBytes(const uint8_t* data, size_t size) {
  ResetWorld();
  FreshFolder();
  {
    std::ofstream f(StoreFile(), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  UseStore();
  return 0;
}

int PrefsSql(const uint8_t* data, size_t size) {
  ResetWorld();
  FreshFolder();
  std::string sql(reinterpret_cast<const char*>(data), size);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(StoreFile().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
    sqlite3_set_authorizer(db, Authorise, nullptr);
    long steps = 0;
    sqlite3_progress_handler(db, 1000, Budget, &steps);
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }
  sqlite3_close_v2(db);
  UseStore();
  return 0;
}

}  // namespace orvan::fuzz
