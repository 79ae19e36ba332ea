// The overhead view of a level: a rig (this object) that the player pans with one finger, the
// keys, the screen edges or a controller's first stick, turns with two fingers, the right mouse
// button or the second stick, and zooms with a pinch, the wheel or the triggers; the main camera
// is the rig's child, its distance the camera's local z (negative), farther on a phone held upright
// so the level's width still fits (Camera::PullBackAt). The rig stays inside the
// level's bounds. It also fades the blur on the main camera behind menus, and stands still
// while the first-person mode has the camera.
#pragma once

#include "core/common.h"

namespace orvan {

class CameraControl : public Component {
  ORV_COMPONENT(CameraControl, Component)
  float initialMousePosX = 0, initialMousePosY = 0;
  float initialRotX = 0, initialRotY = 0;
  Vec3 lastTouchPos{9999, 9999, 9999};
  Vec3 moveDir;
  float moveMagnitude = 0;
  float touchZoomSpeed = 0;
  SceneObject camT;
  Ref<Camera> blurEffect;  // the main camera, whose blur the fade drives
  float panSpeed = 5;
  float zoomSpeed = 5;
  float rotationSpeed = 1;
  bool enableMouseZoom = true;
  bool enableMouseRotate = true;
  bool enableMousePanning = false;
  bool enableKeyPanning = true;
  int mousePanningZoneWidth = 10;
  bool enableTouchPan = true;
  bool enableTouchZoom = true;
  bool enableTouchRotate = false;
  float minPosX = -10, maxPosX = 10;
  float minPosZ = -10, maxPosZ = 10;
  float minZoomDistance = 8, maxZoomDistance = 30;
  float minRotateAngle = 10, maxRotateAngle = 89;
  float deltaT = 0;
  float currentZoom = 0;
  SceneObject thisT;
  bool fpsOn = false;
  bool avoidClipping = false;
  bool obstacle = false;
  bool showGizmo = true;
  // A game controller's second stick turns the rig at this many degrees per second.
  float stickTurnSpeed = 90;

  static inline Ref<CameraControl> instance;

  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;

  static void SetPosition(Vec3 newPos);
  static void Disable();
  static void Enable();
  static void TurnBlurOn();
  static void TurnBlurOff();
  static void FadeBlur(Camera* blurEff, float startValue, float targetValue);
  void OnFPSMode(bool flag) { fpsOn = flag; }

 private:
  // The main camera's pull-back at the screen's aspect (1 on wide screens).
  float PullBack() const;
  Routine FadeBlurRoutine(Camera* blurEff, float startValue, float targetValue);
  RoutineId fade_;
};

}  // namespace orvan
