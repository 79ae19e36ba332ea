/*
 * Steers the level view with a rig that pans and turns and a camera that slides along the rig's
 * local z for zoom. Each frame Update applies touch, mouse, stick, key and screen edge input to
 * the rig, then places the camera, and last clamps the rig to the level. currentZoom is the wanted
 * z, negative behind the rig, and the upright-screen factor is multiplied in only when the camera
 * is placed. Blur fades run apart from this as a routine on the main camera.
 */
#include "support/camera_control.h"

#include <cmath>

#include "core/orvan.h"
#include "paths/build_manager.h"
#include "support/tower_selection.h"

namespace orvan {
ORV_REGISTER_COMPONENT(CameraControl);

namespace {
// Marks that there is no earlier finger position, so the first move of a drag is only recorded and
// causes no pan.
const Vec3 kNoTouch{9999, 9999, 9999};
Vec3 Flat(Vec2 p) { return {p.x, p.y, 0}; }
}  // namespace

void CameraControl::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(panSpeed);
  ORV_FIELD(zoomSpeed);
  ORV_FIELD(rotationSpeed);
  ORV_FIELD(enableMouseZoom);
  ORV_FIELD(enableMouseRotate);
  ORV_FIELD(enableMousePanning);
  ORV_FIELD(enableKeyPanning);
  ORV_FIELD(mousePanningZoneWidth);
  ORV_FIELD(enableTouchPan);
  ORV_FIELD(enableTouchZoom);
  ORV_FIELD(enableTouchRotate);
  ORV_FIELD(minPosX);
  ORV_FIELD(maxPosX);
  ORV_FIELD(minPosZ);
  ORV_FIELD(maxPosZ);
  ORV_FIELD(minZoomDistance);
  ORV_FIELD(maxZoomDistance);
  ORV_FIELD(minRotateAngle);
  ORV_FIELD(maxRotateAngle);
  ORV_FIELD(avoidClipping);
  ORV_FIELD(showGizmo);
  ORV_FIELD(stickTurnSpeed);
}

void CameraControl::Awake() {
  if (gameObject().IsAsset()) return;
  thisT = gameObject();
  instance = this;
  // Without a main camera both references stay empty: the rig still moves, but zoom placement and
  // blur are skipped.
  if (Camera* c = Camera::main()) {
    camT = c->gameObject();
    blurEffect = c;
  }
  // The controller's turning stick reads as these axes; they exist (at 0) without one.
  Input::State().Axis("Turn X", 0);
  Input::State().Axis("Turn Y", 0);
}

void CameraControl::OnEnable() { Listen(Orvan::onFPSModeE, [this](bool flag) { OnFPSMode(flag); }); }

void CameraControl::Start() {
  // The limits set in the level are narrowed to a pitch of 10 to 89 degrees and a distance of at
  // least 1, so the view never points straight down; a minimum of 0 becomes 10.
  minRotateAngle = std::max(10.0f, minRotateAngle);
  maxRotateAngle = std::min(89.0f, maxRotateAngle);
  minZoomDistance = std::max(1.0f, minZoomDistance);
  if (camT) {
    currentZoom = camT.localPosition().z;
    // A phone held upright starts from the farther stand at once rather than gliding out to it.
    if (float pull = PullBack(); pull != 1) {
      Vec3 lp = camT.localPosition();
      lp.z = currentZoom * pull;
      camT.SetLocalPosition(lp);
    }
  }
}

// Returns the factor by which the camera distance grows; 1 means no change and is also the answer
// without a camera. Update asks every frame, so a turned screen is followed.
float CameraControl::PullBack() const {
  const Camera* cam = blurEffect.get();
  return cam ? cam->PullBackAt(cam->aspect()) : 1;
}

void CameraControl::Update() {
  if (fpsOn) return;
  SceneObject rig = thisT ? thisT : gameObject();
  const float scale = Time::timeScale();
  // At time scale 2 a frame step of 0.04 becomes a deltaT of 0.02. Panning and the stick use
  // deltaT, while touch zoom and the camera's glide use frameDt itself.
  const float frameDt = Time::deltaTime();
  // 1. The step: paused still moves, fast-forward does not speed the view up.
  if (scale == 1) deltaT = frameDt;
  else if (scale < 1) deltaT = 0.015f;
  else deltaT = frameDt / scale;
  // On a phone held upright the camera stands farther back, so the level's width still fits;
  // its nearest stand is as near as on a wide screen.
  const float pull = PullBack();
  // Placement multiplies by pull, so the near limit is divided by it first: distance 5 with pull 2
  // gives -2.5 here and -5 when placed. The far limit is not divided, so 20 may become 40.
  const float nearest = -minZoomDistance / pull;

  // 2. Touch gestures, when the pointer is not on the interface and no tower is being dragged.
  if (!Input::IsPointerOverUI(0) && !BuildManager::InDragNDrop()) {
    if (enableTouchPan) {
      // Only the yaw is used; with the pitch included, a drag would also raise or lower the rig.
      Quat yaw = Quat::Euler({0, rig.eulerAngles().y, 0});
      if (Input::touchCount() == 1) {
        const Touch& t = Input::GetTouch(0);
        if (t.phase == TouchPhase::Moved) {
          Vec3 p = Flat(t.position);
          if (!(lastTouchPos == kNoTouch)) {
            Vec3 d = p - lastTouchPos;
            Vec3 flat{d.x, 0, d.y};
            // The speed is a tenth of the finger's travel in pixels, and the direction is reversed
            // so the ground follows the finger. A move of (3, 4) gives 0.5; more than 100 pixels
            // in one step passes 10 and drops the tower selection.
            moveMagnitude = flat.Magnitude() * 0.1f;
            moveDir = -1.0f * flat.Normalized();
          }
          lastTouchPos = p;
          if (moveMagnitude > 10) TowerSelection::ClearSelectedTower();
        }
      } else {
        // With no finger or several, the old position is forgotten; otherwise the next single
        // touch would jump from there.
        lastTouchPos = kNoTouch;
      }
      // This also runs after the finger lifts, so the view glides on. At a deltaT of 0.02 the
      // speed keeps 0.8 of its value each frame.
      rig.Translate(yaw * moveDir * (moveMagnitude * panSpeed * deltaT));
      moveMagnitude *= 1 - 10 * deltaT;
    }
    if (enableTouchZoom) {
      if (Input::touchCount() == 2) {
        const Touch& a = Input::GetTouch(0);
        const Touch& b = Input::GetTouch(1);
        if (a.phase == TouchPhase::Moved && b.phase == TouchPhase::Moved) {
          Vec3 before = Flat(a.position - a.deltaPosition) - Flat(b.position - b.deltaPosition);
          Vec3 now = Flat(a.position) - Flat(b.position);
          // Counts as a pinch only if the line between the fingers kept its direction to within
          // about 45 degrees. A spread from 100 to 120 pixels gives 20, which moves currentZoom
          // towards 0 and so nearer.
          if (std::fabs(Vec3::Dot(before.Normalized(), now.Normalized())) > 0.7f)
            touchZoomSpeed = now.Magnitude() - before.Magnitude();
        }
      }
      currentZoom += frameDt * zoomSpeed * touchZoomSpeed;
      touchZoomSpeed *= 1 - 15 * frameDt;
    }
    if (enableTouchRotate && Input::touchCount() == 2) {
      const Touch& t0 = Input::GetTouch(0);
      const Touch& t1 = Input::GetTouch(1);
      // Only the directions of the two fingers are averaged, not their lengths. Opposite moves
      // cancel out, so a straight pinch does not turn the view, while two fingers going right give
      // x = 1.
      Vec3 a = (Flat(t0.deltaPosition).Normalized() + Flat(t1.deltaPosition).Normalized()) * 0.5f;
      Vec3 e = rig.eulerAngles();
      rig.SetRotation(Quat::Euler({mathf::Clamp(e.x - a.y * rotationSpeed, minRotateAngle, maxRotateAngle),
                                   e.y + a.x * rotationSpeed, 0}));
    }
  }

  // 3. Mouse turn with the right button.
  const float W = static_cast<float>(Screen::width()), H = static_cast<float>(Screen::height());
  Vec3 m = Input::mousePosition();
  if (enableMouseRotate) {
    // The turn is measured from the point of the press, not added up per frame. Mind the names:
    // initialRotX holds the yaw and initialRotY the pitch.
    if (Input::GetMouseButtonDown(1)) {
      initialMousePosX = m.x;
      initialMousePosY = m.y;
      Vec3 e = rig.eulerAngles();
      initialRotX = e.y;
      initialRotY = e.x;
    }
    if (Input::GetMouseButton(1)) {
      float pitch = initialRotY + (initialMousePosY - m.y) * rotationSpeed - (initialRotY / H) * 0.1f;
      // Past a limit the starting pitch is shifted by the excess, so the view answers at once when
      // the mouse turns back. With a limit of 89 and a pitch of 95, the start drops by 6.
      if (pitch > maxRotateAngle) {
        initialRotY -= pitch - maxRotateAngle;
        pitch = maxRotateAngle;
      } else if (pitch < minRotateAngle) {
        initialRotY += minRotateAngle - pitch;
        pitch = minRotateAngle;
      }
      float yawDeg = initialRotX + (m.x - initialMousePosX) * rotationSpeed + (initialRotX / W) * 0.1f;
      rig.SetRotation(Quat::Euler({pitch, yawDeg, 0}));
    }
  }
  // A controller's second stick turns as the mouse would.
  float turnX = Input::GetAxisRaw("Turn X"), turnY = Input::GetAxisRaw("Turn Y");
  if (turnX != 0 || turnY != 0) {
    Vec3 e = rig.eulerAngles();
    // A held stick is a rate, so it is scaled by deltaT; the mouse turn above is a distance and is
    // not.
    float pitch = mathf::Clamp(e.x - turnY * stickTurnSpeed * deltaT, minRotateAngle, maxRotateAngle);
    rig.SetRotation(Quat::Euler({pitch, e.y + turnX * stickTurnSpeed * deltaT, 0}));
  }

  // 4. The rig's yaw after turning.
  Quat yaw = Quat::Euler({0, rig.eulerAngles().y, 0});

  // 5. Keys (and the controller's first stick, which feeds the same axes).
  if (enableKeyPanning) {
    if (Input::GetButton("Horizontal"))
      rig.Translate(yaw * Vec3::Right() * (panSpeed * deltaT * Input::GetAxisRaw("Horizontal")));
    if (Input::GetButton("Vertical"))
      rig.Translate(yaw * Vec3::Forward() * (panSpeed * deltaT * Input::GetAxisRaw("Vertical")));
  }

  // 6. Screen edges.
  if (enableMousePanning) {
    const float z = static_cast<float>(mousePanningZoneWidth);
    // The outermost tests come first, so the very edge pans three times as fast as the zone. With
    // a zone of 10 on a width of 1920, x = 0 gives -3, 5 gives -1, 1915 gives 1 and 1920 gives 3.
    auto factor = [z](float v, float size) {
      if (v <= 0) return -3.0f;
      if (v <= z) return -1.0f;
      if (v >= size) return 3.0f;
      if (v > size - z) return 1.0f;
      return 0.0f;
    };
    float fx = factor(m.x, W), fy = factor(m.y, H);
    if (fx != 0) rig.Translate(yaw * Vec3::Right() * (panSpeed * deltaT * fx));
    if (fy != 0) rig.Translate(yaw * Vec3::Forward() * (panSpeed * deltaT * fy));
  }

  // 7. The wheel.
  if (enableMouseZoom) {
    float s = Input::GetAxis("Mouse ScrollWheel");
    // Clamping at once keeps surplus wheel turns from piling up beyond a limit, which would have
    // to be wound back first.
    if (s != 0) currentZoom = mathf::Clamp(currentZoom + s * zoomSpeed, -maxZoomDistance, nearest);
  }

  // 8. The camera's distance.
  if (camT) {
    bool settled = false;
    if (avoidClipping) {
      // The ray runs from the rig to the wanted camera point and leaves out layer 2. The length
      // test keeps a zero distance from being used as a direction.
      Vec3 target = rig.TransformPoint({0, 0, currentZoom * pull});
      Vec3 from = rig.position();
      Vec3 dir = target - from;
      float dist = dir.Magnitude();
      RaycastHit hit;
      obstacle = dist > 0 && Physics::Raycast(from, dir.Normalized(), hit, dist, ~LayerSet::Of(2));
      if (obstacle) {
        Vec3 lp = camT.localPosition();
        // The camera stops at 85% of the way to the obstacle, so a hit at 10 gives z = -8.5. The
        // rate of 50 brings it in front quickly, while the rate of 4 below lets it ease back.
        lp.z = mathf::Lerp(lp.z, -Vec3::Distance(hit.point, from) * 0.85f, 50 * frameDt);
        camT.SetLocalPosition(lp);
        settled = true;
      }
    }
    if (!settled) {
      // Touch zoom changes currentZoom without a limit, so it is brought into range here before
      // use.
      currentZoom = mathf::Clamp(currentZoom, -maxZoomDistance, nearest);
      Vec3 lp = camT.localPosition();
      lp.z = mathf::Lerp(lp.z, currentZoom * pull, 4 * frameDt);
      camT.SetLocalPosition(lp);
    }
  }

  // 9. The level's bounds.
  Vec3 p = rig.position();
  // Comes last so that every pan above ends inside the bounds; the height is left free.
  rig.SetPosition({mathf::Clamp(p.x, minPosX, maxPosX), p.y, mathf::Clamp(p.z, minPosZ, maxPosZ)});
}

// Ignored in first-person mode. The bounds are not checked here; the next Update applies them.
void CameraControl::SetPosition(Vec3 newPos) {
  CameraControl* c = instance.get();
  if (!c || c->fpsOn) return;
  c->gameObject().SetPosition(newPos);
}

void CameraControl::Disable() {
  if (CameraControl* c = instance.get()) c->SetEnabled(false);
}
void CameraControl::Enable() {
  if (CameraControl* c = instance.get()) c->SetEnabled(true);
}

void CameraControl::TurnBlurOn() {
  if (CameraControl* c = instance.get()) FadeBlur(c->blurEffect.get(), 0, 2);
}
void CameraControl::TurnBlurOff() {
  if (CameraControl* c = instance.get()) FadeBlur(c->blurEffect.get(), 2, 0);
}

void CameraControl::FadeBlur(Camera* blurEff, float startValue, float targetValue) {
  CameraControl* c = instance.get();
  if (!c || !blurEff) return;
  // Two fades at once would both write blurSize, so the running one is stopped before the new one
  // starts.
  if (c->fade_) c->StopRoutine(c->fade_);
  c->fade_ = c->StartRoutine(c->FadeBlurRoutine(blurEff, startValue, targetValue));
}

Routine CameraControl::FadeBlurRoutine(Camera* blurEff, float startValue, float targetValue) {
  Ref<Camera> eff = blurEff;
  eff->blurEnabled = true;
  float t = 0;
  // Unscaled time lets the fade run while the game is paused; at 4 per second it takes about a
  // quarter of a second. The camera is tested again after each wait because it may be gone by
  // then.
  while (t < 1) {
    if (!eff) co_return;
    eff->blurSize = mathf::Lerp(startValue, targetValue, t);
    t += 4 * Time::unscaledDeltaTime();
    co_await NextFrame();
  }
  if (!eff) co_return;
  // The loop ends short of the target, for example at 1.6 of 2 when the last t was 0.8, so the
  // exact value is set here. A target of 0 also switches the effect off.
  eff->blurSize = targetValue;
  if (targetValue == 0) eff->blurEnabled = false;
  else if (targetValue == 1) eff->blurEnabled = true;
}

}  // namespace orvan
