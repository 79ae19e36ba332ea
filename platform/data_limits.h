// The largest data the game accepts, in terms a level designer can check a file against. The
// loader refuses anything beyond them with a message that names the limit (the creeps in play
// are counted by the game as it runs); nothing in a level, template or catalogue can make the
// game run out of stack, memory or time instead.
#pragma once

namespace plat::limits {

// Lists and objects inside one another in one data file: {"a": [[1]]} nests three deep.
inline constexpr int kDeepestNesting = 64;
// Objects inside objects ("children" of "children"), counting the children a prefab brings.
inline constexpr int kDeepestHierarchy = 32;
// Templates that need one another to load: a level's tower, its upgrade, the upgrade's shot...
inline constexpr int kLongestTemplateChain = 32;
// Distance from the centre of a level (0, 0, 0) to its farthest object, along any axis.
inline constexpr float kFarthestPlace = 1'000'000;
// Cells of one build platform: its width times its depth in cells of the build grid.
inline constexpr long long kLargestPlatformCells = 250'000;  // 500 x 500
// Creeps released at one moment: what one creep leaves behind when destroyed.
inline constexpr int kMostCreepsSpawnedAtOnce = 100;
// Creeps on the field together: a sub-wave holds its next creep back until there is room, and
// creeps that split into more creeps stop splitting there. Room for the biggest waves a level
// may hold (the stress level's 20,000 at once) and the creeps they split into.
inline constexpr int kMostCreepsAlive = 25'000;
// Creeps of one generated wave (the wave generator's unit count is cut there).
inline constexpr int kMostCreepsInAWave = 10'000;
// Particles of one emitter: alive at once, and emitted in one second.
inline constexpr int kMostParticles = 10'000;
// Characters of a name: object names, ids and tags, resource paths and scene names.
inline constexpr int kLongestName = 200;
// Bytes of one data file.
inline constexpr long long kLargestFile = 16LL << 20;  // 16 MB

}  // namespace plat::limits
