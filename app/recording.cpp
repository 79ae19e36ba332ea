/*
 * Turns a played session into a JSON file and back, and reports whether the program and data at
 * hand are the ones it was played with. Digests stand in for the executable, the level file and
 * the JSON resources: they are stored as text in the recording, and RecordingMismatches computes
 * them afresh and compares. Save and Load mirror each other around one JSON object, in which the
 * input script keeps its own "events" beside the header fields. A mismatch is only described to
 * the caller, while a malformed file makes Load return nothing.
 */
#include "app/recording.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/sim.h"
#include "platform/resources.h"

namespace orvan::app {

namespace {

using nlohmann::json;

// FNV-1a, 64 bits: enough to tell files apart, and the same on every machine.
struct Digest {
  // Carried from one Add to the next, so pieces added in turn digest as one joined stream.
  // Changing the value changes every digest and makes existing recordings report mismatches.
  uint64_t h = 1469598103934665603ull;
  void Add(const char* p, size_t n) {
    // Plain char may be signed: without the cast a byte of 0x80 or more would be sign-extended,
    // flip the upper bits too, and digest differently from platform to platform.
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
  }
  void Add(const std::string& s) { Add(s.data(), s.size()); }
  // Padded to 16 digits, so a digest is never empty and LevelDigest can use the empty string for a
  // file it cannot open.
  std::string Hex() const { return fmt::format("{:016x}", h); }
};

bool AddFile(Digest& d, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<char> buf(1 << 16);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    // The last read usually falls short and fails the stream, but gcount still tells what arrived:
    // 70000 bytes come as 65536 and then 4464.
    d.Add(buf.data(), static_cast<size_t>(in.gcount()));
  }
  return true;
}

// Load accepts this number alone, so raising it shuts out files written before.
constexpr int kFormat = 1;

}  // namespace

// The executable is read once, on the first call, through Linux's /proc link; the reference stays
// valid because the string is static.
const std::string& BuildId() {
  static const std::string id = [] {
    Digest d;
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !AddFile(d, exe.string())) return std::string("unknown");
    return d.Hex();
  }();
  return id;
}

std::string LevelDigest(const std::string& level) {
  Digest d;
  return AddFile(d, LevelFile(level)) ? d.Hex() : std::string();
}

std::string DataDigest() {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code ec;
  fs::path root = fs::path(plat::Resources::AssetRoot()) / "Resources";
  // With the error_code overloads a missing folder ends the walk instead of throwing, which leaves
  // the digest of no files.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path().string());
  // Directory order is unspecified; unsorted, the same files could give different digests on two
  // machines.
  std::sort(files.begin(), files.end());
  Digest d;
  for (const std::string& f : files) {
    // The path counts as well as the content, so renaming a file changes the digest. It is taken
    // relative to the root, so the place where the assets are installed does not matter.
    d.Add(fs::relative(f, root).generic_string());
    d.Add("\n", 1);
    AddFile(d, f);
  }
  return d.Hex();
}

std::vector<std::string> RecordingMismatches(const Recording& r) {
  std::vector<std::string> out;
  if (r.build != BuildId())
    out.push_back(fmt::format("the recording was made by another build of the game ({}, this one is {}): the replay "
                              "may differ from the session",
                              r.build, BuildId()));
  // An unreadable level gets its own message, since comparing its empty digest would wrongly
  // report a change.
  std::string level = LevelDigest(r.level);
  if (level.empty())
    out.push_back(fmt::format("the level {} cannot be read", r.level));
  else if (level != r.levelDigest)
    out.push_back(fmt::format("the level {} has changed since the recording: the replay may differ from the session",
                              r.level));
  if (DataDigest() != r.dataDigest)
    out.push_back("the game's templates and catalogues have changed since the recording: the replay may differ from "
                  "the session");
  return out;
}

// The last entry at or before `frame` wins, so `screens` has to be in frame order. With entries at
// 0 and 120, frame 119 gets the first and 120 the second; before the first entry the ScreenSize
// defaults apply.
Recording::ScreenSize Recording::ScreenAt(long frame) const {
  ScreenSize s;
  for (const ScreenSize& x : screens)
    if (x.frame <= frame) s = x;
  return s;
}

bool Recording::Save(const std::string& file, std::string& why) const {
  json j = input.ToJson();
  json out = json::object();
  out["recording"] = kFormat;
  out["build"] = build;
  out["level"] = level;
  out["levelDigest"] = levelDigest;
  out["dataDigest"] = dataDigest;
  out["seed"] = seed;
  out["bot"] = bot;
  json screensJ = json::array();
  for (const ScreenSize& s : screens)
    screensJ.push_back({{"frame", s.frame}, {"width", s.width}, {"height", s.height}, {"scale", s.scale}});
  out["screens"] = std::move(screensJ);
  // Runs of equal frame times: [[seconds, frames], ...]. A float widened to double and written
  // with 17 digits reads back to the same float.
  json times = json::array();
  // Half, half and a quarter of a second become [[0.5, 2], [0.25, 1]]. A run counts at least one
  // frame, so `i` always moves on.
  for (size_t i = 0; i < frameTimes.size();) {
    size_t n = 1;
    while (i + n < frameTimes.size() && frameTimes[i + n] == frameTimes[i]) ++n;
    times.push_back(json::array({static_cast<double>(frameTimes[i]), n}));
    i += n;
  }
  out["frameTimes"] = std::move(times);
  if (!actions.empty()) out["actions"] = actions;
  out["events"] = std::move(j["events"]);
  std::ofstream f(file, std::ios::binary);
  if (!f) {
    why = fmt::format("{}: cannot write the recording", file);
    return false;
  }
  // One event a line keeps a long session readable and diffable.
  f << "{";
  bool first = true;
  for (auto& [k, v] : out.items()) {
    f << (first ? "\n  " : ",\n  ") << json(k).dump() << ": ";
    first = false;
    if (k == "events" || k == "frameTimes") {
      f << "[";
      for (size_t i = 0; i < v.size(); ++i) f << (i ? ",\n    " : "\n    ") << v[i].dump();
      f << (v.empty() ? "]" : "\n  ]");
    } else {
      f << v.dump();
    }
  }
  f << "\n}\n";
  // Buffered output may fail only when it reaches the disk, so the stream is flushed before it is
  // tested.
  f.flush();
  if (!f) {
    why = fmt::format("{}: writing the recording failed", file);
    return false;
  }
  return true;
}

// A file that cannot be opened, parsed or recognised returns at once; later problems are gathered
// so that one attempt lists them together.
std::optional<Recording> Recording::Load(const std::string& file, std::vector<std::string>& problems) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    problems.push_back(fmt::format("{}: cannot open the recording", file));
    return std::nullopt;
  }
  json j = json::parse(in, nullptr, false);
  if (j.is_discarded()) {
    problems.push_back(fmt::format("{}: not valid JSON", file));
    return std::nullopt;
  }
  // The caller's list may already hold entries, so success is judged by growth, not by emptiness.
  size_t before = problems.size();
  auto bad = [&](const std::string& m) { problems.push_back(fmt::format("{}: {}", file, m)); };
  if (!j.is_object() || !j.contains("recording")) {
    bad("not a recorded session (no \"recording\"; record one with orvan play LEVEL --record FILE)");
    return std::nullopt;
  }
  Recording r;
  if (!j["recording"].is_number_integer() || j["recording"].get<int>() != kFormat)
    bad(fmt::format("\"recording\" must be {}, the format this game writes", kFormat));
  auto text = [&](const char* k, std::string& to, bool required) {
    if (!j.contains(k)) {
      if (required) bad(fmt::format("missing \"{}\"", k));
    } else if (!j[k].is_string()) {
      bad(fmt::format("\"{}\" must be a text", k));
    } else {
      to = j[k].get<std::string>();
    }
  };
  text("build", r.build, true);
  text("level", r.level, true);
  text("levelDigest", r.levelDigest, true);
  text("dataDigest", r.dataDigest, true);
  text("bot", r.bot, false);
  text("actions", r.actions, false);
  // A missing or non-text level has been reported above; this catches only one present but empty.
  if (r.level.empty() && j.contains("level") && j["level"].is_string()) bad("\"level\" is empty");
  // The parser stores whole numbers from 0 as unsigned, so -1 and 1.0 are both refused here.
  if (!j.contains("seed") || !j["seed"].is_number_unsigned())
    bad("\"seed\" must be a whole number from 0");
  else
    r.seed = j["seed"].get<uint64_t>();
  if (j.contains("screens")) {
    const json& s = j["screens"];
    for (size_t i = 0; s.is_array() && i < s.size(); ++i) {
      const json& x = s[i];
      // A missing key yields null, which fails the type test instead of throwing. The order
      // matters: value() needs an object, and the sizes are read only once known to be integers.
      bool ok = x.is_object() && x.value("frame", json()).is_number_integer() && x.value("width", json()).is_number_integer() &&
                x.value("height", json()).is_number_integer() && x.value("scale", json()).is_number() &&
                x["width"].get<int>() > 0 && x["height"].get<int>() > 0;
      if (!ok) {
        bad(fmt::format("screens[{}]: must be {{\"frame\", \"width\", \"height\", \"scale\"}} with a size above 0", i));
        continue;
      }
      r.screens.push_back({x["frame"].get<long>(), x["width"].get<int>(), x["height"].get<int>(), x["scale"].get<float>()});
    }
    if (!s.is_array()) bad("\"screens\" must be a list");
  }
  if (!j.contains("frameTimes") || !j["frameTimes"].is_array()) {
    bad("missing \"frameTimes\" (a list of [seconds, frames])");
  } else {
    const json& t = j["frameTimes"];
    for (size_t i = 0; i < t.size(); ++i) {
      const json& x = t[i];
      // Types are tested before values, because get throws on a wrong type. The count is capped
      // before the insert below expands it: [0.5, 2] becomes two entries of 0.5, and a count of 0
      // adds none.
      if (!x.is_array() || x.size() != 2 || !x[0].is_number() || !x[1].is_number_unsigned() ||
          !(x[0].get<double>() > 0) || x[0].get<double>() > 1 || x[1].get<uint64_t>() > 100000000) {
        bad(fmt::format("frameTimes[{}]: must be [seconds above 0 up to 1, frames]", i));
        continue;
      }
      r.frameTimes.insert(r.frameTimes.end(), x[1].get<size_t>(), x[0].get<float>());
    }
  }
  std::vector<std::string> scriptProblems;
  // The script reader takes its part from the same object. What it reports counts as a problem
  // too, even if it returned a script.
  if (auto s = plat::InputScript::FromJson(j, file, &scriptProblems)) r.input = std::move(*s);
  problems.insert(problems.end(), scriptProblems.begin(), scriptProblems.end());
  if (problems.size() != before) return std::nullopt;
  return r;
}

}  // namespace orvan::app
