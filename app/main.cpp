// The orvan command: the headless simulator, the level list and the data checker; the demo
// menu and `play` need the windowed client.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/bot.h"
#include "app/levels.h"
#include "app/perks_command.h"
#include "app/sim.h"
#include "platform/resources.h"

namespace {

using namespace orvan::app;

constexpr int kUsageError = 2;
constexpr const char* kSimUsage =
    "usage: orvan sim LEVEL|FILE [--seed N] [--bot NAME] [--max-time SECONDS] [--events FILE] [--prefs FILE]\n";
constexpr const char* kPerksUsage = "usage: orvan perks [list | buy ID | clear] [--prefs FILE]\n";
constexpr const char* kUsage =
    "usage: orvan sim LEVEL|FILE [--seed N] [--bot NAME] [--max-time SECONDS] [--events FILE] [--prefs FILE]\n"
    "       orvan perks [list | buy ID | clear] [--prefs FILE]\n"
    "       orvan levels\n"
    "       orvan check PATH...\n"
    "       orvan play LEVEL\n";

int ListLevelsCommand() {
  auto levels = ListLevels();
  if (levels.empty()) {
    std::fprintf(stderr, "no levels found under %s/scenes\n", plat::Resources::AssetRoot().c_str());
    return 1;
  }
  for (auto& l : levels) {
    std::string desc = l.description;
    while (!desc.empty() && (desc.back() == '\n' || desc.back() == ' ')) desc.pop_back();
    std::printf("%-26s %s\n", l.name.c_str(), desc.c_str());
  }
  return 0;
}

int CheckCommand(const std::vector<std::string>& paths) {
  int bad = 0;
  for (const std::string& p : paths) {
    std::vector<plat::Problem> problems = plat::Resources::Check(p);
    std::vector<std::string> lines;
    for (auto& pr : problems) lines.push_back(pr.ToString());
    // A well-formed level may still be unplayable (no waves, no controller...).
    if (lines.empty()) lines = CheckLevelPlayable(p);
    if (lines.empty()) {
      std::printf("%s: ok\n", p.c_str());
      continue;
    }
    ++bad;
    for (auto& l : lines) std::printf("%s\n", l.c_str());
  }
  if (bad) std::fprintf(stderr, "%d of %zu file(s) have problems\n", bad, paths.size());
  return bad ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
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
  simCmd->add_option("--prefs", sim.prefsFile,
                     "read and store bought perks in this preferences file (default: a store in memory, so the "
                     "player's own progress is left alone)");

  PerksOptions perks;
  std::vector<std::string> perkArgs;
  CLI::App* perksCmd = app.add_subcommand("perks", "list, buy or clear the stored perks (the player's own progress)");
  perksCmd->add_option("action", perkArgs, "list (default), buy ID, or clear")->expected(0, 2);
  perksCmd->add_option("--prefs", perks.prefsFile, "another preferences file instead of the player's own");

  CLI::App* levelsCmd = app.add_subcommand("levels", "list the levels");

  std::vector<std::string> checkPaths;
  CLI::App* checkCmd = app.add_subcommand("check", "validate level and catalogue files; prints every problem");
  checkCmd->add_option("paths", checkPaths, "files, scene names or resource paths")->required();

  std::string playLevel;
  CLI::App* playCmd = app.add_subcommand("play", "play a level in a window");
  playCmd->add_option("level", playLevel, "scene name")->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "orvan: %s\n", e.what());
    const char* usage = kUsage;
    if (simCmd->parsed()) usage = kSimUsage;
    if (checkCmd->parsed()) usage = "usage: orvan check PATH...\n";
    if (levelsCmd->parsed()) usage = "usage: orvan levels\n";
    if (perksCmd->parsed()) usage = kPerksUsage;
    if (playCmd->parsed()) usage = "usage: orvan play LEVEL\n";
    std::fprintf(stderr, "%s(orvan --help, orvan sim --help for more)\n", usage);
    return kUsageError;
  }

  if (*simCmd) return RunSim(sim, stdout, stderr);
  if (*levelsCmd) return ListLevelsCommand();
  if (*perksCmd) {
    bool ok = true;
    if (!perkArgs.empty()) perks.action = perkArgs[0];
    if (perks.action == "buy") {
      char* end = nullptr;
      long id = perkArgs.size() == 2 ? std::strtol(perkArgs[1].c_str(), &end, 10) : -1;
      ok = perkArgs.size() == 2 && end && *end == '\0' && !perkArgs[1].empty() && id >= 0 && id <= 1000000000;
      perks.perkID = static_cast<int>(id);
    } else {
      ok = (perks.action == "list" || perks.action == "clear") && perkArgs.size() <= 1;
    }
    if (!ok) {
      std::fprintf(stderr, "orvan perks: expected list, buy ID (a perk id from `orvan perks list`) or clear\n%s",
                   kPerksUsage);
      return kUsageError;
    }
    return RunPerksCommand(perks, stdout, stderr);
  }
  if (*checkCmd) return CheckCommand(checkPaths);
  if (*playCmd) {
    std::fprintf(stderr,
                 "orvan play: this build has no windowed client yet, so levels cannot be played in a window.\n"
                 "Watch a bot play it instead: orvan sim %s --bot auto\n",
                 playLevel.c_str());
    return 1;
  }
  // No command: the demo menu needs a window; explain what works without one.
  std::printf("This build of orvan has no windowed client, so the demo menu cannot open.\n\n%s", app.help().c_str());
  return 0;
}
