// The orvan command: the headless simulator, the level list and the data checker; the demo
// menu and `play` need the windowed client.
#include "app/command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/bot.h"
#include "app/levels.h"
#include "app/sim.h"
#include "platform/resources.h"

namespace orvan::app {

namespace {

constexpr int kUsageError = 2;
constexpr const char* kSimUsage =
    "usage: orvan sim LEVEL|FILE [--seed N] [--bot NAME] [--max-time SECONDS] [--events FILE]\n";
constexpr const char* kUsage =
    "usage: orvan sim LEVEL|FILE [--seed N] [--bot NAME] [--max-time SECONDS] [--events FILE]\n"
    "       orvan levels\n"
    "       orvan check PATH...\n"
    "       orvan play LEVEL\n";

int ListLevelsCommand(std::FILE* out, std::FILE* err) {
  auto levels = ListLevels();
  if (levels.empty()) {
    std::fprintf(err, "no levels found under %s/scenes\n", plat::Resources::AssetRoot().c_str());
    return 1;
  }
  for (auto& l : levels) {
    std::string desc = l.description;
    while (!desc.empty() && (desc.back() == '\n' || desc.back() == ' ')) desc.pop_back();
    std::fprintf(out, "%-26s %s\n", l.name.c_str(), desc.c_str());
  }
  return 0;
}

int CheckCommand(const std::vector<std::string>& paths, std::FILE* out, std::FILE* err) {
  int bad = 0;
  for (const std::string& p : paths) {
    std::vector<plat::Problem> problems = plat::Resources::Check(p);
    std::vector<std::string> lines;
    for (auto& pr : problems) lines.push_back(pr.ToString());
    // A well-formed level may still be unplayable (no waves, no controller...).
    if (lines.empty()) lines = CheckLevelPlayable(p);
    if (lines.empty()) {
      std::fprintf(out, "%s: ok\n", plat::PrintableText(p).c_str());
      continue;
    }
    ++bad;
    for (auto& l : lines) std::fprintf(out, "%s\n", plat::PrintableText(l).c_str());
  }
  if (bad) std::fprintf(err, "%d of %zu file(s) have problems\n", bad, paths.size());
  return bad ? 1 : 0;
}

}  // namespace

int RunCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err, const CommandLimits& limits) {
  CLI::App app{"Orvan, a tower-defence game. Without a window the game runs headless:"};
  app.require_subcommand(0, 1);
  app.footer(
      "Examples:\n  orvan sim Orvan_Demo_Maze --bot auto --seed 3\n  orvan sim my_level.json --events trace.jsonl\n"
      "  orvan check assets/scenes/Orvan_Demo_Maze.json\n");

  SimOptions sim;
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
            if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos)
              return "the seed must be a whole number from 0 to 9999999999999999999, not \"" + s + "\"";
            return "";
          },
          "N"));
  simCmd->add_option("--bot", sim.bot, botHelp)->check(CLI::IsMember(botNames));
  simCmd->add_option("--max-time", sim.maxTime, "stop after this many seconds of game time (default 3600)")
      ->check(CLI::Validator(
          [](std::string& s) -> std::string {
            char* end = nullptr;
            double v = std::strtod(s.c_str(), &end);
            if (s.empty() || *end != '\0' || !(v > 0) || v > 1e7)
              return "the time limit must be a number of seconds above 0 (at most 1e7), not \"" + s + "\"";
            return "";
          },
          "SECONDS"));
  simCmd->add_option("--events", sim.eventsFile, "write every game event to this file as JSON Lines");
  simCmd->add_flag("--log", sim.log, "show the game's log lines on stderr");

  CLI::App* levelsCmd = app.add_subcommand("levels", "list the levels");

  std::vector<std::string> checkPaths;
  CLI::App* checkCmd = app.add_subcommand("check", "validate level and catalogue files; prints every problem");
  checkCmd->add_option("paths", checkPaths, "files, scene names or resource paths")->required();

  std::string playLevel;
  CLI::App* playCmd = app.add_subcommand("play", "play a level in a window");
  playCmd->add_option("level", playLevel, "scene name")->required();

  // Help goes to `out` and messages to `err`, whatever streams they are.
  auto helpExit = [&](const CLI::Error& e) {
    std::ostringstream o, r;
    int rc = app.exit(e, o, r);
    std::fputs(o.str().c_str(), out);
    std::fputs(r.str().c_str(), err);
    return rc;
  };
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return helpExit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return helpExit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(err, "orvan: %s\n", e.what());
    const char* usage = kUsage;
    if (simCmd->parsed()) usage = kSimUsage;
    if (checkCmd->parsed()) usage = "usage: orvan check PATH...\n";
    if (levelsCmd->parsed()) usage = "usage: orvan levels\n";
    if (playCmd->parsed()) usage = "usage: orvan play LEVEL\n";
    std::fprintf(err, "%s(orvan --help, orvan sim --help for more)\n", usage);
    return kUsageError;
  }

  if (*simCmd) {
    if (limits.maxGameSeconds > 0) sim.maxTime = std::min(sim.maxTime, limits.maxGameSeconds);
    if (!limits.eventsFile.empty() && !sim.eventsFile.empty()) sim.eventsFile = limits.eventsFile;
    return RunSim(sim, out, err);
  }
  if (*levelsCmd) return ListLevelsCommand(out, err);
  if (*checkCmd) return CheckCommand(checkPaths, out, err);
  if (*playCmd) {
    std::fprintf(err,
                 "orvan play: this build has no windowed client yet, so levels cannot be played in a window.\n"
                 "Watch a bot play it instead: orvan sim %s --bot auto\n",
                 playLevel.c_str());
    return 1;
  }
  // No command: the demo menu needs a window; explain what works without one.
  std::fprintf(out, "This build of orvan has no windowed client, so the demo menu cannot open.\n\n%s", app.help().c_str());
  return 0;
}

}  // namespace orvan::app
