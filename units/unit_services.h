// The few services of other modules that units, shots and their tests need (object pool, level
// settings, physics look-ups, floating texts), in one place so each is switched over once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/common.h"

namespace orvan {

class Unit;

namespace unitsvc {

// Object pool: take a copy of a template (returned after activeDuration seconds when > 0),
// give one back, prepare copies in advance.
SceneObject Spawn(SceneObject tmpl, Vec3 pos, Quat rot, float activeDuration = -1);
void Unspawn(SceneObject obj);
void Prepare(SceneObject tmpl, int count);

// The level's "re-target after every attack" setting.
bool ResetTargetAfterShoot();

// Live units whose colliders touch the sphere (no distance test), each once, in query order.
void OverlapUnits(Vec3 pos, float radius, LayerSet mask, std::vector<Unit*>& out);
// Whether a tower other than `self` and `target` stands on the straight line between them.
bool TowerOnLine(const Unit& self, const Unit& target);

// Floating numbers over units; the interface sets the sink.
using TextSink = std::function<void(Vec3 pos, const std::string& text, Color color, float scale)>;
void SetTextSink(TextSink sink);
void ShowText(Vec3 pos, const std::string& text, Color color, float scale);

}  // namespace unitsvc
}  // namespace orvan
