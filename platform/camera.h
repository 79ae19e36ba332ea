// Cameras: the main camera mark, field of view, world-to-screen projection and screen-point
// rays on the screen the backend reports (a virtual 1280x720 one when headless). Screen
// coordinates are pixels from the bottom-left corner.
#pragma once

#include "platform/fields.h"
#include "platform/live_list.h"
#include "platform/scene_object.h"
#include "platform/screen.h"

namespace plat {

struct Ray {
  Vec3 origin;
  Vec3 direction;  // normalised
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
  ORV_COMPONENT(Camera, Component)
  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  bool orthographic = false;
  float orthographicSize = 5;
  // Blur behind menus: a post effect the renderer draws; kept as data.
  bool blurEnabled = false;
  float blurSize = 0;

  void DescribeFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  // Listed before its hierarchy's creation steps run, so that they can already find it.
  bool EnablesEarly() const override { return true; }

  // The active camera whose object is tagged "MainCamera" (the first in object order when
  // there are several); null when none. Valid until the camera is deactivated.
  static Camera* main();
  // (x, y) in screen pixels, z the distance in front of the camera along its forward axis.
  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 ScreenToWorldPoint(Vec3 screen) const;  // z: distance in front of the camera
  Ray ScreenPointToRay(Vec3 screen) const;
  float aspect() const;
  // The vertical field of view the camera draws with at an aspect: `fieldOfView` on screens as
  // wide as 16:9 or wider; on narrower ones (a phone held upright) wide enough to keep the
  // horizontal view a 16:9 screen has, up to 100 degrees, so a level framed for a desktop still
  // shows its platforms in portrait.
  float FieldOfViewAt(float aspect) const;
  // How much farther a camera rig should stand at an aspect so that the horizontal view is
  // still a 16:9 screen's when FieldOfViewAt has reached its widest: 1 on wide screens, more on a
  // phone held upright (about 1.5 at 9:16 with a 60 degree camera).
  float PullBackAt(float aspect) const;

 private:
  LiveListSlot listed_;
};

}  // namespace plat
