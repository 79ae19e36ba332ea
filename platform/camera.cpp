/*
 * Converts between world space and screen pixels, for perspective and orthographic views, and
 * picks the main camera among the active ones. The conversions pass through coordinates that run
 * from -1 to 1 across the screen. The perspective ones take their angle from FieldOfViewAt, so
 * points and rays agree on narrow screens too, and PullBackAt makes up in distance what the widest
 * angle cannot show.
 */
#include "platform/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/backend.h"

namespace plat {

ORV_REGISTER_COMPONENT(Camera);

namespace {
size_t IndexOn(const ObjectNode* n, const Component* c) {
  for (size_t i = 0; i < n->components.size(); ++i)
    if (n->components[i].get() == c) return i;
  // A component that is not found gets the count, which sorts behind every real index.
  return n->components.size();
}
}  // namespace

void Camera::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(fieldOfView);
  ORV_FIELD(nearClipPlane);
  ORV_FIELD(farClipPlane);
  ORV_FIELD(orthographic);
  ORV_FIELD(orthographicSize);
}

void Camera::OnEnable() { Presentation::CameraList().Add(this, listed_); }
void Camera::OnDisable() { Presentation::CameraList().Remove(listed_); }

Camera* Camera::main() {
  Camera* best = nullptr;
  uint32_t bestIndex = 0;
  for (Camera* c : Presentation::cameras()) {
    ObjectNode* n = c->node();
    if (!c->isActiveAndEnabled() || n->tag != "MainCamera") continue;
    // Object order, as a walk over the scene would meet them.
    if (!best || n->id.index < bestIndex || (best->node() == n && IndexOn(n, c) < IndexOn(n, best))) {
      best = c;
      bestIndex = n->id.index;
    }
  }
  return best;
}

float Camera::aspect() const {
  int h = Screen::height();
  // Without a height the ratio falls back to 16:9 instead of dividing by zero.
  return h > 0 ? static_cast<float>(Screen::width()) / static_cast<float>(h) : 16.0f / 9.0f;
}

namespace {
constexpr float kWide = 16.0f / 9.0f, kWidestDegrees = 100;
}  // namespace

float Camera::FieldOfViewAt(float a) const {
  // Written as !(a > 0) so that a NaN aspect also returns the plain field of view.
  if (!(a > 0) || a >= kWide || fieldOfView >= kWidestDegrees) return fieldOfView;
  // For 60 degrees at 4:3 the half-angle tangent grows from 0.577 to 0.770, which gives about 75
  // degrees. At 9:16 it would be about 122, so the limit of 100 applies.
  float t = std::tan(fieldOfView * 0.5f * kDeg2Rad) * kWide / a;
  return std::min(kWidestDegrees, 2 * std::atan(t) / kDeg2Rad);
}

float Camera::PullBackAt(float a) const {
  if (orthographic || !(a > 0) || a >= kWide || fieldOfView >= kWidestDegrees) return 1;
  // The tangent the view needs against the tangent it has: distance scales the view linearly.
  float wanted = std::tan(fieldOfView * 0.5f * kDeg2Rad) * kWide / a;
  // At 9:16 with 60 degrees, wanted is about 1.82 and has is tan 50, about 1.19, so the rig stands
  // 1.53 times as far away.
  float has = std::tan(FieldOfViewAt(a) * 0.5f * kDeg2Rad);
  return has > 0 && wanted > has ? wanted / has : 1;
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  SceneObject o = gameObject();
  Vec3 local = o.rotation().Inverse() * (world - o.position());
  float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  float nx, ny;
  if (orthographic) {
    nx = local.x / (orthographicSize * aspect());
    ny = local.y / orthographicSize;
  } else {
    float t = std::tan(FieldOfViewAt(aspect()) * 0.5f * kDeg2Rad);
    // A point in the camera's own plane would divide by zero. Points behind the camera keep their
    // negative depth and come out mirrored, so callers have to look at the returned z.
    float z = std::fabs(local.z) < 1e-6f ? 1e-6f : local.z;
    nx = local.x / (z * t * aspect());
    ny = local.y / (z * t);
  }
  return {(nx * 0.5f + 0.5f) * w, (ny * 0.5f + 0.5f) * h, local.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  SceneObject o = gameObject();
  float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  // On a screen 1280 wide, x = 960 becomes 0.5, halfway from the centre to the right edge.
  float nx = screen.x / w * 2 - 1, ny = screen.y / h * 2 - 1;
  Vec3 local;
  if (orthographic) {
    local = {nx * orthographicSize * aspect(), ny * orthographicSize, screen.z};
  } else {
    float t = std::tan(FieldOfViewAt(aspect()) * 0.5f * kDeg2Rad);
    local = {nx * t * aspect() * screen.z, ny * t * screen.z, screen.z};
  }
  return o.TransformPoint(local);
}

Ray Camera::ScreenPointToRay(Vec3 screen) const {
  SceneObject o = gameObject();
  float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  float nx = screen.x / w * 2 - 1, ny = screen.y / h * 2 - 1;
  Quat r = o.rotation();
  if (orthographic) {
    Vec3 local{nx * orthographicSize * aspect(), ny * orthographicSize, nearClipPlane};
    // Orthographic rays are parallel: the pixel moves the origin and leaves the direction alone.
    return {o.position() + r * local, r * Vec3::Forward()};
  }
  float t = std::tan(FieldOfViewAt(aspect()) * 0.5f * kDeg2Rad);
  // Normalising makes z smaller than 1 away from the centre. Dividing the near distance by that z
  // puts each origin at the same depth, nearClipPlane, whatever the pixel.
  Vec3 dirLocal = Vec3{nx * t * aspect(), ny * t, 1}.Normalized();
  Vec3 dir = r * dirLocal;
  // The ray starts on the near plane, like the view it is drawn from.
  float along = nearClipPlane / dirLocal.z;
  return {o.position() + dir * along, dir};
}

}  // namespace plat
