// The orvan command line: the windowed client (`orvan`, `orvan play`), the headless simulator,
// the lab, the level list, the data checker and the player's perks and settings, on whatever
// streams the caller gives.
#include "app/command.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <algorithm>
#include <sstream>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/bot.h"
#include "app/lab.h"
#include "app/levels.h"
#include "app/play.h"
#include "app/perks_command.h"
#include "app/settings_cmd.h"
#include "app/schema.h"
#include "app/sim.h"
#include "app/version.h"
#include "platform/resources.h"

namespace orvan::app {

namespace {

// Returned for arguments that do not parse, for a command a sandboxed caller may not run and for
// bad perks arguments. Failures after that point, such as an empty level list or schemas that
// cannot be written, give 1 instead, so a script can tell a mistyped command from one that failed.
constexpr int kUsageError = 2;
// The sim, lab and perks lines are spelled out again inside kUsage, so an option added here has to
// be added there too.
constexpr const char* kSimUsage =
    "usage: orvan sim LEVEL|FILE [--seed N] [--bot NAME] [--max-time SECONDS] [--events FILE] [--script FILE] [--result-json FILE] [--prefs FILE]\n";
constexpr const char* kLabUsage =
    "usage: orvan lab LEVEL|FILE... [--seeds 1-200] [--bots none,novice,auto] [--jobs N] [--out DIR]\n";
constexpr const char* kPerksUsage = "usage: orvan perks [list | buy ID | clear] [--prefs FILE]\n";
constexpr const char* kUsage =
    "usage: orvan sim LEVEL|FILE [--seed N] [--bot NAME] [--max-time SECONDS] [--events FILE] [--script FILE] [--result-json FILE] [--prefs FILE]\n"
    "       orvan lab LEVEL|FILE... [--seeds 1-200] [--bots none,novice,auto] [--jobs N] [--out DIR]\n"
    "       orvan perks [list | buy ID | clear] [--prefs FILE]\n"
    "       orvan levels\n"
    "       orvan check PATH...\n"
    "       orvan schema [--out DIR]\n"
    "       orvan play LEVEL [--seed N] [--bot NAME] [--script FILE] [--actions FILE] [--frames N] [--screenshot OUT.png]\n"
    "                        [--record FILE] [--events FILE]\n"
    "       orvan replay FILE [--events FILE] [--window] [--hidden]\n"
    "       orvan settings [--set NAME=VALUE]... [--reset]\n";

// An empty list counts as a failure, not as an empty result, and the message names the folder so
// that a wrong asset root is easy to spot.
int ListLevelsCommand(std::FILE* out, std::FILE* err) {
  auto levels = ListLevels();
  if (levels.empty()) {
    std::fprintf(err, "no levels found under %s/scenes\n", plat::Resources::AssetRoot().c_str());
    return 1;
  }
  for (auto& l : levels) {
    // Trailing newlines and spaces are cut from a copy, so that no blank rows appear between
    // levels. Line breaks inside the description stay.
    std::string desc = l.description;
    while (!desc.empty() && (desc.back() == '\n' || desc.back() == ' ')) desc.pop_back();
    // A name longer than 26 characters is not cut; it pushes its description to the right.
    std::fprintf(out, "%-26s %s\n", l.name.c_str(), desc.c_str());
  }
  return 0;
}

// Takes each path through two stages: the resource check looks at the file, and when that finds
// nothing CheckLevelPlayable looks at the level. A bad path does not stop the ones after it. The
// result is 1 when at least one path has a problem; warnings alone leave it 0.
int CheckCommand(const std::vector<std::string>& paths, std::FILE* out, std::FILE* err) {
  int bad = 0;
  for (const std::string& p : paths) {
    std::vector<plat::Problem> problems = plat::Resources::Check(p);
    std::vector<std::string> lines;
    for (auto& pr : problems) lines.push_back(pr.ToString());
    // A well-formed level may still be unplayable (no waves, no controller...), or work
    // otherwise than meant (warnings, which leave the file ok).
    std::vector<std::string> warnings;
    // The second stage runs just for files that came through the first. Its problems land in the
    // same `lines`, so the test below covers both stages, and a file with problems prints those
    // without its warnings.
    if (lines.empty()) lines = CheckLevelPlayable(p, &warnings);
    if (lines.empty()) {
      for (auto& w : warnings) std::fprintf(out, "%s\n", plat::PrintableText(w).c_str());
      if (warnings.empty()) std::fprintf(out, "%s: ok\n", plat::PrintableText(p).c_str());
      else std::fprintf(out, "%s: ok, with %zu warning%s\n", plat::PrintableText(p).c_str(), warnings.size(), warnings.size() == 1 ? "" : "s");
      continue;
    }
    // Counts files, not problems: a file with three problems prints three lines here and adds one
    // to the count.
    ++bad;
    for (auto& l : lines) std::fprintf(out, "%s\n", plat::PrintableText(l).c_str());
  }
  if (bad) std::fprintf(err, "%d of %zu file(s) have problems\n", bad, paths.size());
  return bad ? 1 : 0;
}

}  // namespace

// Works in three steps: declare the subcommands with their options, parse, then run the one that
// was named. CLI11 keeps references to the variables bound to options and fills them during
// app.parse, so the option structs and strings below are locals of this function and must stay
// alive until then. The sandbox test comes after parsing and before the first command is run.
int RunCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err, const CommandLimits& limits) {
  CLI::App app{"Orvan, a tower-defence game. Without a window the game runs headless:"};
  // Zero subcommands are allowed because a bare `orvan` is valid: it falls through to the demo
  // menu at the end of this function.
  app.require_subcommand(0, 1);
  app.set_version_flag("--version", fmt::format("orvan {} (commit {})", kVersion, kCommit),
                       "print the version and the commit it was built from");
  app.footer(
      "Examples:\n  orvan sim Orvan_Demo_Maze --bot auto --seed 3\n  orvan sim my_level.json --events trace.jsonl\n"
      "  orvan lab Orvan_Demo_Maze Orvan_Demo_FixedPath --seeds 1-50\n"
      "  orvan check assets/scenes/Orvan_Demo_Maze.json\n");

  SimOptions sim;
  // One list of names serves the --bot check of sim, the --bots check of lab and, with one name
  // added, the --bot check of play, so a bot added to Bots() is known to all three.
  std::vector<std::string> botNames;
  std::string botHelp = "who plays:";
  for (auto& b : Bots()) {
    botNames.push_back(b.name);
    botHelp += " " + b.name + " (" + b.summary + ");";
  }
  CLI::App* simCmd = app.add_subcommand("sim", "run a level headless at full speed and print its wave table");
  simCmd->add_option("level", sim.level, "scene name (see `orvan levels`) or path of a level file")->required();
  simCmd->add_option("--seed", sim.seed, "random seed, a whole number from 0 (default 1)")
      ->check(CLI::Validator(
          [](std::string& s) -> std::string {
            // Nineteen digits is the longest length that fits an unsigned 64-bit number whatever
            // the digits are: 9999999999999999999 is below 18446744073709551615. A sign, a space
            // or a decimal point fails the digit test.
            if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos)
              return "the seed must be a whole number from 0 to 9999999999999999999, not \"" + s + "\"";
            // For a CLI11 validator an empty string means the value is accepted; other text
            // becomes the error message. The validators below follow the same rule.
            return "";
          },
          "N"));
  simCmd->add_option("--bot", sim.bot, botHelp)->check(CLI::IsMember(botNames));
  simCmd->add_option("--max-time", sim.maxTime, "stop after this many seconds of game time (default 3600)")
      ->check(CLI::Validator(
          [](std::string& s) -> std::string {
            char* end = nullptr;
            double v = std::strtod(s.c_str(), &end);
            // The empty test is needed because strtod leaves `end` on the terminating zero of an
            // empty string, which would look fully read. Writing !(v > 0) instead of v <= 0 also
            // turns away "nan", and "inf" fails the upper limit. "60s" fails because `end` stops
            // at the s.
            if (s.empty() || *end != '\0' || !(v > 0) || v > 1e7)
              return "the time limit must be a number of seconds above 0 (at most 1e7), not \"" + s + "\"";
            return "";
          },
          "SECONDS"));
  simCmd->add_option("--events", sim.eventsFile, "write every game event to this file as JSON Lines");
  simCmd->add_option("--script", sim.script,
                     "perform the timed player actions of this file (one a line: TIME ACTION ARGS; see the README); "
                     "without --bot no bot plays");
  simCmd->add_option("--result-json", sim.resultJson,
                     "write the run's record (per wave life, resources and leaks; towers by type) as one JSON line to "
                     "this file; - writes it to stdout in place of the wave table");
  simCmd->add_flag("--log", sim.log, "show the game's log lines on stderr");
  simCmd->add_option("--prefs", sim.prefsFile,
                     "read and store bought perks in this preferences file (default: a store in memory, so the "
                     "player's own progress is left alone)");

  PerksOptions perks;
  std::vector<std::string> perkArgs;
  CLI::App* perksCmd = app.add_subcommand("perks", "list, buy or clear the stored perks (the player's own progress)");
  // The action and its ID arrive together as zero to two words in one vector; they are told apart
  // and checked after parsing, where the perks command is run.
  perksCmd->add_option("action", perkArgs, "list (default), buy ID, or clear")->expected(0, 2);
  perksCmd->add_option("--prefs", perks.prefsFile, "another preferences file instead of the player's own");

  LabOptions lab;
  // Kept as text so that the defaults and what the user types take the same route: both are split
  // into lab.seeds and lab.bots after parsing.
  std::string labSeeds = "1-200", labBots = "none,novice,auto";
  CLI::App* labCmd = app.add_subcommand(
      "lab", "play levels again and again: every level x bot x seed, one simulation per core, results as JSON Lines");
  labCmd->add_option("levels", lab.levels, "scene names or level files")->required();
  labCmd->add_option("--seeds", labSeeds, "seeds to play, ranges and lists such as 1-200 or 1-10,42 (default 1-200)")
      ->check(CLI::Validator(
          [](std::string& s) -> std::string {
            // This parse is for the error message alone and its seeds are dropped. Doing it here
            // makes a bad list a usage error, before the lab touches a file.
            std::vector<uint64_t> seeds;
            std::string why;
            return ParseSeedList(s, seeds, why) ? "" : why;
          },
          "LIST"));
  labCmd->add_option("--bots", labBots, "comma-separated bots (default none,novice,auto)")
      ->check(CLI::Validator(
          [&botNames](std::string& s) -> std::string {
            // Each name is checked by itself, so "none,foo" is refused with a message about foo. A
            // name given twice passes here and is dropped when lab.bots is filled.
            std::vector<std::string> names = CLI::detail::split(s, ',');
            if (names.empty()) return "name at least one bot";
            for (const std::string& n : names)
              if (std::find(botNames.begin(), botNames.end(), n) == botNames.end())
                return "unknown bot \"" + n + "\" (bots: " + CLI::detail::join(botNames, ", ") + ")";
            return "";
          },
          "LIST"));
  // Zero cannot be typed; it is left for RunLab, which takes a job count that is not positive as
  // one per core.
  labCmd->add_option("--jobs", lab.jobs, "simulations at once (default: one per core)")->check(CLI::Range(1, 4096));
  labCmd->add_option("--out", lab.out, "folder for the results (default lab-results)");
  labCmd->add_option("--max-time", lab.maxTime, "stop each run after this many seconds of game time (default 3600)")
      ->check(CLI::Range(1e-3, 1e7));

  CLI::App* levelsCmd = app.add_subcommand("levels", "list the levels");

  std::string schemaDir = "schemas";
  CLI::App* schemaCmd = app.add_subcommand(
      "schema", "write JSON Schemas of level scenes and of templates and catalogues, for editors to check them");
  schemaCmd->add_option("--out", schemaDir, "folder for scene.schema.json and template.schema.json (default schemas)");

  std::vector<std::string> checkPaths;
  CLI::App* checkCmd = app.add_subcommand("check", "validate level and catalogue files; prints every problem");
  checkCmd->add_option("paths", checkPaths, "files, scene names or resource paths")->required();

  PlayOptions play;
  CLI::App* playCmd = app.add_subcommand("play", "play a level in a window");
  playCmd->add_option("level", play.level, "scene name (see `orvan levels`) or path of a level file")->required();
  playCmd->add_option("--seed", play.seed, "random seed, a whole number from 0 (default 1)");
  // In a window "player" means nobody but the player: the interface's spawn button starts the waves.
  std::vector<std::string> playBots = botNames;
  // Added to a copy of the names, so sim and lab go on refusing "player".
  playBots.push_back("player");
  playCmd->add_option("--bot", play.bot, botHelp + " (in a window also player: no bot)")->check(CLI::IsMember(playBots));
  playCmd->add_option("--script", play.script, "replay this input script (the headless script format)");
  playCmd->add_option("--frames", play.frames, "stop after this many frames of 1/60 s")->check(CLI::Range(1L, 100000000L));
  playCmd->add_option("--screenshot", play.screenshot, "write the last frame to this PNG file");
  playCmd->add_option("--compare", play.compare, "compare the screenshot with this PNG (exit 4 when it differs)");
  playCmd->add_option("--tolerance", play.tolerance, "allowed difference per colour channel for --compare (default 8)")
      ->check(CLI::Range(0, 255));
  playCmd->add_flag("--hidden", play.hidden, "no visible window (tests)");
  playCmd->add_option_function<std::string>("--size", [&](const std::string& v) {
    int w = 0, h = 0;
    // Runs while app.parse is at work, so the exception thrown here ends in the ParseError handler
    // below like other bad options. Width and height are stored together after both pass: 32x640
    // is refused and changes neither.
    if (std::sscanf(v.c_str(), "%dx%d", &w, &h) != 2 || w < 64 || h < 64 || w > 8192 || h > 8192)
      throw CLI::ValidationError("--size", "expected WIDTHxHEIGHT, for example 360x640");
    play.width = w;
    play.height = h;
  }, "window size in pixels, WIDTHxHEIGHT (default 1280x720)");
  playCmd->add_flag("--gles", play.gles, "use an OpenGL ES 3.0 context");
  playCmd->add_flag("--stats", play.stats, "print frame timing and draw calls at the end");
  playCmd->add_flag("--log", play.log, "show the game's log lines on stderr");
  playCmd->add_option("--record", play.record,
                      "record the session (seed, level, build, every frame's input and frame time) to this file "
                      "for orvan replay");
  playCmd->add_option("--events", play.events, "write every game event to this file as JSON Lines");
  playCmd->add_option("--actions", play.actions, "perform the timed player actions of this file (as orvan sim --script)");

  ReplayOptions replay;
  CLI::App* replayCmd = app.add_subcommand("replay", "play a recorded session back (headless unless --window)");
  replayCmd->add_option("file", replay.file, "a recording made with orvan play LEVEL --record FILE")->required();
  replayCmd->add_option("--events", replay.events, "write every game event to this file as JSON Lines");
  replayCmd->add_flag("--window", replay.window, "play it back in a window");
  replayCmd->add_flag("--hidden", replay.hidden, "with --window: no visible window (tests)");
  replayCmd->add_flag("--log", replay.log, "show the game's log lines on stderr");

  SettingsOptions settings;
  CLI::App* settingsCmd = app.add_subcommand(
      "settings", "show the settings and where the game keeps its files; change or reset them");
  settingsCmd->add_option("--set", settings.set,
                          "NAME=VALUE, repeatable: music-volume, sound-volume (0-100), fullscreen (on/off), palette "
                          "(standard, deuteranopia, protanopia, tritanopia), key.ACTION and key.ACTION.2 (a key name "
                          "or none) for cancel, reload, previous-weapon, next-weapon, fire, camera-left, camera-right, "
                          "camera-forward, camera-back");
  settingsCmd->add_flag("--reset", settings.reset, "forget every setting (before any --set); perks are kept");

  // Help goes to `out` and messages to `err`, whatever streams they are.
  auto helpExit = [&](const CLI::Error& e) {
    // CLI11 writes to C++ streams while the caller gives C ones, so its text is collected here
    // first and then passed on.
    std::ostringstream o, r;
    int rc = app.exit(e, o, r);
    std::fputs(o.str().c_str(), out);
    std::fputs(r.str().c_str(), err);
    return rc;
  };
  try {
    // From here on the bound variables hold the user's values. Help and version requests arrive as
    // exceptions too, of types derived from ParseError, so their handlers must stand before the
    // general one or `--help` would be reported as an error.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return helpExit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return helpExit(e);
  } catch (const CLI::CallForVersion& e) {
    return helpExit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(err, "orvan: %s\n", e.what());
    // A subcommand counts as parsed from the moment its name is met, even when one of its options
    // then fails, so `orvan sim --seed x` gets the sim usage. The full list remains for errors
    // before a command is recognised, such as an unknown name.
    const char* usage = kUsage;
    if (simCmd->parsed()) usage = kSimUsage;
    if (labCmd->parsed()) usage = kLabUsage;
    if (checkCmd->parsed()) usage = "usage: orvan check PATH...\n";
    if (levelsCmd->parsed()) usage = "usage: orvan levels\n";
    if (perksCmd->parsed()) usage = kPerksUsage;
    if (settingsCmd->parsed()) usage = "usage: orvan settings [--set NAME=VALUE]... [--reset]\n";
    if (schemaCmd->parsed()) usage = "usage: orvan schema [--out DIR]\n";
    if (replayCmd->parsed()) usage = "usage: orvan replay FILE [--events FILE] [--window] [--hidden]\n";
    if (playCmd->parsed())
      usage = "usage: orvan play LEVEL [--seed N] [--bot NAME] [--script FILE] [--actions FILE] [--frames N] "
              "[--screenshot OUT.png] [--record FILE] [--events FILE]\n";
    std::fprintf(err, "%s(orvan --help, orvan sim --help for more)\n", usage);
    return kUsageError;
  }

  // A sandboxed caller (the command-line fuzzer) runs only what reads data and prints.
  if (limits.sandbox && !*simCmd && !*levelsCmd && !*checkCmd) {
    // A bare `orvan` is refused here as well, since none of the three commands was named;
    // otherwise it would go on to open the menu window.
    std::fprintf(err, "orvan: only sim, levels and check run here\n");
    return kUsageError;
  }

  if (*simCmd) {
    // The count tells a --bot that was typed from the default value. A script alone is played with
    // "idle", so that no bot interferes with its actions; `--script FILE --bot auto` keeps both.
    if (!sim.script.empty() && simCmd->count("--bot") == 0) sim.bot = "idle";
    // The cap can shorten a run but not lengthen it: with a cap of 60, a request for 3600 becomes
    // 60 and one for 30 stays 30.
    if (limits.maxGameSeconds > 0) sim.maxTime = std::min(sim.maxTime, limits.maxGameSeconds);
    // Redirects a trace that was asked for; without --events the caller's file name does not start
    // one.
    if (!limits.eventsFile.empty() && !sim.eventsFile.empty()) sim.eventsFile = limits.eventsFile;
    // Drops a file named with --prefs, so the run falls back to the store in memory that the
    // option's help describes.
    if (limits.sandbox) sim.prefsFile.clear();
    return RunSim(sim, out, err);
  }
  if (*labCmd) {
    std::string why;
    // The result can go unchecked: the text is either the default or has already passed this same
    // function in the validator.
    ParseSeedList(labSeeds, lab.seeds, why);
    // Repeated names are dropped with the first order kept: "auto,none,auto" gives auto, none.
    // RunLab names its result files by level and bot, so a repeated bot would open one file twice.
    for (const std::string& b : CLI::detail::split(labBots, ','))
      if (std::find(lab.bots.begin(), lab.bots.end(), b) == lab.bots.end()) lab.bots.push_back(b);
    // The lab starts this same program again for each run, so it needs a path that can be
    // executed.
    lab.self = SelfExecutable(argv[0]);
    return RunLab(lab, out, err);
  }
  if (*levelsCmd) return ListLevelsCommand(out, err);
  if (*perksCmd) {
    bool ok = true;
    if (!perkArgs.empty()) perks.action = perkArgs[0];
    if (perks.action == "buy") {
      char* end = nullptr;
      // Without exactly two words the id is -1 and `end` stays null, which the next line tests
      // before reading through it.
      long id = perkArgs.size() == 2 ? std::strtol(perkArgs[1].c_str(), &end, 10) : -1;
      // "12x" leaves `end` on the x and is refused; an empty ID needs its own test, because `end`
      // then points at the terminating zero. The upper limit keeps the conversion to int below in
      // range, and also catches the huge value strtol gives on overflow.
      ok = perkArgs.size() == 2 && end && *end == '\0' && !perkArgs[1].empty() && id >= 0 && id <= 1000000000;
      perks.perkID = static_cast<int>(id);
    } else {
      // An extra word is refused, as in `list 5`. With no words at all the action keeps the
      // default from PerksOptions.
      ok = (perks.action == "list" || perks.action == "clear") && perkArgs.size() <= 1;
    }
    if (!ok) {
      std::fprintf(err, "orvan perks: expected list, buy ID (a perk id from `orvan perks list`) or clear\n%s",
                   kPerksUsage);
      return kUsageError;
    }
    return RunPerksCommand(perks, out, err);
  }
  if (*schemaCmd) {
    std::string why;
    // Gives 1 rather than the usage code: the arguments were fine, the writing was not.
    if (!WriteSchemas(schemaDir, why)) {
      std::fprintf(err, "%s\n", why.c_str());
      return 1;
    }
    std::fprintf(out, "%s/scene.schema.json\n%s/template.schema.json\n", schemaDir.c_str(), schemaDir.c_str());
    return 0;
  }
  if (*checkCmd) return CheckCommand(checkPaths, out, err);
  if (*playCmd) return RunPlay(play, out, err);
  if (*replayCmd) return RunReplay(replay, out, err);
  if (*settingsCmd) return RunSettings(settings, out, err);
  // No command: the demo menu in a window.
  PlayOptions boot;
  // These values do not pass through the parser's checks, so the level name has to match a scene
  // exactly as written. The bot "player" leaves the play to whoever is at the window.
  boot.level = "menu/Orvan_DemoMenu";
  boot.bot = "player";
  return RunPlay(boot, out, err);
}

}  // namespace orvan::app
