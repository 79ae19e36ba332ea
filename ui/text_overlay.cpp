/*
 * Making a floating text record scatters its position and raises it to the listeners from inside
 * the constructor. Handlers receive a reference to that record, so one that needs it later has to
 * copy it.
 */
#include "ui/text_overlay.h"

#include <utility>

namespace orvan {

namespace {
Signal<const TextOverlay&> textOverlaySignal;

// Nobody to draw it (headless play): the record is not announced.
void Announce(const TextOverlay& t) {
  if (textOverlaySignal.HandlerCount() > 0) textOverlaySignal.Raise(t);
}
}  // namespace

Sink<const TextOverlay&>& TextOverlay::onTextOverlayE = textOverlaySignal;

ORV_ON_ENGINE_RESET("floating text handlers", [] { textOverlaySignal.Clear(); });

Vec3 TextOverlay::GetScatterPos() {
  // Separate statements fix the order of the draws.
  const float x = Random::Range(-0.75f, 0.75f);
  const float y = Random::Range(-0.75f, 0.75f);
  const float z = Random::Range(-0.75f, 0.75f);
  return {x, y, z};
}

TextOverlay::TextOverlay(Vec3 p, std::string m, float s) : pos(p + GetScatterPos()), msg(std::move(m)), scale(s) {
  Announce(*this);
}

TextOverlay::TextOverlay(Vec3 p, std::string m, Color col, float s)
    : pos(p + GetScatterPos()), msg(std::move(m)), scale(s), color(col), useColor(true) {
  // Comes last, when the members are set, so handlers see the final position and colour.
  Announce(*this);
}

}  // namespace orvan
