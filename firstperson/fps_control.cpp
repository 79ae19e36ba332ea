/*
 * Takes the player from the level camera into a tower and back. Init collects weapon templates,
 * Start swaps them for hidden copies and switches the controller off, and only after that does
 * _Show accept a tower. _Show and _Hide flip isInFPSMode at once, while a flight routine moves the
 * camera over about a second with lerping set, which holds back aiming and key reading. A shot
 * runs from ReadKeys through _Fire to the weapon and on to Recoil, whose two routines work on
 * shared fields that later shots refresh. Update and the tower events watch anchorTower and end
 * the mode when it goes.
 */
#include "firstperson/fps_control.h"

#include <algorithm>
#include <cmath>

#include "core/level_setup.h"
#include "core/orvan.h"
#include "firstperson/fps_weapon.h"
#include "progression/perk_manager.h"
#include "support/object_pool.h"
#include "units/attack_instance.h"
#include "units/shoot_object.h"
#include "units/unit_tower.h"

namespace orvan {

ORV_REGISTER_COMPONENT(FPSControl);

namespace {

// The value itself is not used; initialising it registers the step that runs Init during level
// set-up.
[[maybe_unused]] const bool g_setup = LevelSetup::Register(SetupStep::FPSControl, [] {
  if (FPSControl* c = FindObjectOfType<FPSControl>(true)) c->Init();
});

// The rig's objects are level data; a level that left one out still plays.
Camera* CameraOf(SceneObject o) { return o ? o.GetComponent<Camera>() : nullptr; }

}  // namespace

void FPSControl::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(recoilMode);
  ORV_FIELD(aimSensitivity);
  ORV_FIELD(unavailableIDList);
  ORV_FIELD(currentWeaponID);
  ORV_FIELD(weaponPivot);
  ORV_FIELD(cameraPivot);
  ORV_FIELD(camT);
  ORV_FIELD(useTowerWeapon);
  ORV_FIELD(readKeys);
}

// ---------------------------------------------------------------- set-up

void FPSControl::Init() {
  // Both the set-up step and Start come through here. A second pass would rebuild weaponList and
  // could drop weapons that _AddNewWeapon put in between.
  if (inited_) return;
  inited_ = true;
  // Must come before the weapon loop: IsIDAvailable reads the excluded IDs through instance and
  // answers false without one, so no catalogue weapon would be listed.
  instance = this;
  camMain = Camera::main();
  camFPS = CameraOf(camT);
  // The first-person camera waits, switched off and unmarked, until the mode begins.
  if (Camera* c = camFPS.get()) {
    c->SetEnabled(false);
    c->gameObject().SetTag("Untagged");
  }

  recoilMode = std::clamp(recoilMode, 0, 2);
  // With the camera kicking, the weapon hangs from the camera so that it turns along with the
  // kick.
  if (recoilMode == 2 && weaponPivot && camT) weaponPivot.SetParent(camT, true);

  weaponList.clear();
  availableIDList.clear();
  for (const Ref<FPSWeapon>& w : Orvan::GetFpsWeaponDBList()) {
    if (!w || w->disableInFPSControl || !IsIDAvailable(w->catalogID)) continue;
    weaponList.push_back(w);
    availableIDList.push_back(w->catalogID);
  }
  // Weapons unlocked by perks join without the two catalogue filters above, and their IDs do not
  // enter availableIDList.
  for (const Ref<FPSWeapon>& w : PerkManager::GetUnlockedWeaponList())
    if (w) weaponList.push_back(w);
}

void FPSControl::Start() {
  Init();  // a controller placed without a level controller sets itself up here
  if (!weaponList.empty()) {
    // Copies replace the templates slot by slot, so indexes stay valid. A copy that fails leaves a
    // null slot, which is why loops over the list test each entry.
    for (Ref<FPSWeapon>& w : weaponList) w = CreateWeaponInstance(w.get());
    // The starting slot is level data and may not exist: with 3 weapons, 7 becomes 2 and -1
    // becomes 0.
    currentWeaponID = std::clamp(currentWeaponID, 0, static_cast<int>(weaponList.size()) - 1);
    currentWeapon = weaponList[static_cast<size_t>(currentWeaponID)];
    ShowWeapon(currentWeapon.get(), true);
  }
  // From here on _AddNewWeapon makes its copy at once instead of queuing a template, and _Show may
  // start the mode.
  weaponsMade_ = true;
  // The mode starts off: hiding the controller hides the rig and the weapons too.
  gameObject().SetActive(false);
}

void FPSControl::OnEnable() {
  // Only while the mode is on (the object is hidden otherwise) do the towers matter.
  Listen(Orvan::onTowerSoldE, [this](UnitTower* t) { OnTowerGone(t); });
  Listen(Orvan::onTowerDestroyedE, [this](UnitTower* t) { OnTowerGone(t); });
  Listen(Orvan::onTowerUpgradingE, [this](UnitTower* t) { OnTowerReplaced(t); });
}

// Makes a hidden copy under the weapon pivot, or under the controller when there is no pivot. The
// caller puts it in the list and reveals it with ShowWeapon. Returns null without a template or
// when the copy fails.
FPSWeapon* FPSControl::CreateWeaponInstance(FPSWeapon* weaponTemplate) {
  if (!weaponTemplate) return nullptr;
  SceneObject parent = weaponPivot ? weaponPivot : gameObject();
  FPSWeapon* w = Instantiate(weaponTemplate, parent.position(), parent.rotation(), parent);
  if (!w) return nullptr;
  SceneObject o = w->gameObject();
  o.SetLocalPosition({0, 0, 0});
  o.SetLocalRotation(Quat::Identity());
  o.SetActive(false);
  w->OnCreated();
  // Asks the pool for the shoot object of each stat block now, since _Fire spawns its shots from
  // the pool.
  for (const UnitStat& s : w->stats)
    if (ShootObject* so = s.shootObject.get()) ObjectPoolManager::New(so->gameObject(), 3);
  return w;
}

void FPSControl::_AddNewWeapon(FPSWeapon* weapon) {
  if (!weapon) return;
  // A catalogID is added once; a later weapon with the same ID is ignored, whether the list holds
  // templates or copies.
  for (const Ref<FPSWeapon>& w : weaponList)
    if (w && w->catalogID == weapon->catalogID) return;
  // Before the first frame the list still holds catalogue entries, which the first frame copies.
  if (!weaponsMade_) {
    weaponList.push_back(weapon);
    return;
  }
  if (FPSWeapon* copy = CreateWeaponInstance(weapon)) weaponList.push_back(copy);
}

void FPSControl::ShowWeapon(FPSWeapon* w, bool show) {
  if (w) w->gameObject().SetActive(show);
}

// ---------------------------------------------------------------- class-wide

bool FPSControl::IsIDAvailable(int ID) {
  if (!instance) return false;
  const auto& l = instance->unavailableIDList;
  return std::find(l.begin(), l.end(), ID) == l.end();
}
bool FPSControl::IsInFPSMode() { return instance && instance->isInFPSMode; }
bool FPSControl::ActiveInScene() { return static_cast<bool>(instance); }
// The first-person camera is also enabled during both flights, so lerping has to be tested as well
// to keep input out until the view has arrived.
bool FPSControl::EnableInput() {
  FPSControl* c = instance.get();
  return c && c->camFPS && c->camFPS->enabled() && !c->lerping;
}
void FPSControl::AddNewWeapon(FPSWeapon* weapon) {
  if (instance) instance->_AddNewWeapon(weapon);
}
void FPSControl::SelectNextWeapon() {
  if (instance) instance->SelectWeapon(1);
}
void FPSControl::SelectPrevWeapon() {
  if (instance) instance->SelectWeapon(-1);
}
void FPSControl::Fire() {
  if (instance) instance->_Fire();
}
void FPSControl::Reload() {
  FPSWeapon* w = GetCurrentWeapon();
  if (w && w->isActiveAndEnabled()) w->Reload();
}
float FPSControl::GetReloadProgress() {
  FPSWeapon* w = GetCurrentWeapon();
  return w ? w->GetReloadProgress() : 0;
}
void FPSControl::StartReload(FPSWeapon* weap) {
  // Weapons call this from their reload routine. Only the one in hand may raise the event, so
  // listeners do not show a reload for a weapon out of sight.
  if (weap && weap == GetCurrentWeapon()) Orvan::OnFPSReload(true);
}
void FPSControl::ReloadComplete(FPSWeapon* weap) {
  if (weap && weap == GetCurrentWeapon()) Orvan::OnFPSReload(false);
}
float FPSControl::GetRecoilModifier() { return instance ? instance->recoilModifier : 0; }
// The total is the clip size with perks applied, not a reserve of rounds: reloading fills the clip
// without drawing on a stock.
int FPSControl::GetTotalAmmoCount() {
  FPSWeapon* w = GetCurrentWeapon();
  return w ? w->GetClipSize() : 0;
}
int FPSControl::GetCurrentAmmoCount() {
  FPSWeapon* w = GetCurrentWeapon();
  return w ? w->currentAmmo : 0;
}
std::string FPSControl::GetCurrentWeaponIcon() {
  FPSWeapon* w = GetCurrentWeapon();
  return w ? w->icon : std::string();
}
FPSWeapon* FPSControl::GetCurrentWeapon() { return instance ? instance->currentWeapon.get() : nullptr; }
bool FPSControl::UseTowerWeapon() { return instance && instance->useTowerWeapon; }
void FPSControl::Show(UnitTower* tower) {
  if (instance) instance->_Show(tower);
}
void FPSControl::Hide() {
  if (instance) instance->_Hide();
}

// ---------------------------------------------------------------- weapons

void FPSControl::SelectWeapon(int val) {
  // When towers dictate the weapon, SetAnchorTower alone chooses it and switching by hand does
  // nothing.
  if (useTowerWeapon || weaponList.empty()) return;
  ShowWeapon(currentWeapon.get(), false);
  int n = static_cast<int>(weaponList.size());
  currentWeaponID += val;
  // Steps of one wrap around: with 3 weapons, slot 0 minus 1 gives 2, and slot 2 plus 1 gives 0.
  if (currentWeaponID < 0) currentWeaponID = n - 1;
  else if (currentWeaponID >= n) currentWeaponID = 0;
  currentWeapon = weaponList[static_cast<size_t>(currentWeaponID)];
  ShowWeapon(currentWeapon.get(), true);
  Orvan::OnFPSSwitchWeapon();
}

// Records the tower and, with useTowerWeapon, puts its weapon in hand. A negative ID or one
// without a match leaves no current weapon, which _Fire and the getters accept; _Show and
// OnTowerReplaced check for a match before calling.
void FPSControl::SetAnchorTower(UnitTower* tower) {
  anchorTower = tower;
  if (!useTowerWeapon) return;
  ShowWeapon(currentWeapon.get(), false);
  currentWeapon = nullptr;
  if (!tower || tower->FPSWeaponID < 0) return;
  for (size_t i = 0; i < weaponList.size(); ++i) {
    FPSWeapon* w = weaponList[i].get();
    if (!w || w->catalogID != tower->FPSWeaponID) continue;
    currentWeapon = w;  // the last match wins
    currentWeaponID = static_cast<int>(i);
  }
  ShowWeapon(currentWeapon.get(), true);
}

void FPSControl::_Fire() {
  FPSWeapon* w = currentWeapon.get();
  // Only the weapon in hand, while the mode is on, can fire.
  if (!isInFPSMode || !w || !w->isActiveAndEnabled()) return;
  // Shoot decides by cooldown, reload and ammunition, and uses up a round when it agrees, so it is
  // called once per shot and before anything is spawned.
  if (!w->Shoot()) return;
  // One attack record is shared by the projectiles of all shoot points, so a volley costs one
  // round and counts as a single attack.
  auto att = std::make_shared<AttackInstance>();
  att->srcWeapon = w;
  SceneObject shot = w->GetShootObject();
  if (shot) {
    for (const SceneObject& sp : w->shootPoints) {
      if (!sp) continue;
      SceneObject o = ObjectPoolManager::Spawn(shot, sp.position(), sp.rotation());
      if (ShootObject* so = o.GetComponent<ShootObject>()) so->ShootFPS(att, sp);
    }
  }
  Recoil(w->recoil);
  Orvan::OnFPSShoot();
}

// ---------------------------------------------------------------- recoil

void FPSControl::Recoil(float magnitude) {
  if (recoilMode == 0) return;
  // Set rather than added, so rapid fire renews the shake without piling it up. A recoil of 1
  // gives 0.1, which the routine wears down in about 0.2 seconds.
  shakeMagnitude = 0.1f * magnitude;
  // A running routine picks up the new magnitude by itself; a second one would wear it down twice
  // as fast.
  if (!shaking) StartRoutine(RecoilShakeRoutine());
  auto side = [](float u) { return u >= 0.5f ? -1.0f : 1.0f; };
  if (recoilMode == 1) {
    // Builds up over quick shots and fades in Aim. At recoil 1 the first shot draws its strengths
    // from 0.5 to 1; a second one straight after draws from nearly 1 to 2.
    recoilModifier += magnitude;
    float m = recoilModifier;
    float a = Random::Range(0.5f * m, m);
    float b = Random::Range(0.0f, 1.0f);
    float c = Random::Range(0.5f * m, m);
    float d = Random::Range(0.0f, 1.0f);
    // The two extra random numbers only pick signs, so the weapon may kick to either side on both
    // axes. The new direction replaces what was left of the last one.
    recoilDir = Vec3(a * side(b), -c * side(d), 0) * magnitude * 5;
  } else {
    float a = Random::Range(0.3f, 1.0f);
    float b = Random::Range(-0.3f, 0.3f);
    // The camera kick has a negative pitch, the way a positive Mouse Y turns the view in Aim. At
    // recoil 1 that is 9 to 30 degrees per second, with up to 9 sideways.
    recoilDir = Vec3(-a, b, 0) * magnitude * 30;
  }
  if (!recoiling) StartRoutine(RecoilRoutine());
}

// Turns the weapon or the camera by recoilDir and shrinks it until it is negligible. Recoil may
// overwrite recoilDir meanwhile, and the same run then carries on with the new kick.
Routine FPSControl::RecoilRoutine() {
  recoiling = true;
  if (recoilDir.Magnitude() <= 0.01f) {
    recoiling = false;
    co_return;
  }
  co_await NextFrame();
  while (true) {
    float dt = Time::deltaTime();
    if (recoilMode == 1) {
      if (weaponPivot) weaponPivot.SetLocalRotation(weaponPivot.localRotation() * Quat::Euler(recoilDir * dt * 2));
    } else if (camT) {
      camT.SetLocalRotation(camT.localRotation() * Quat::Euler(recoilDir * dt));
    }
    // Fades by a share of the frame time: at 0.01 seconds a frame the kick keeps 80 percent, so a
    // size of 5 falls below 0.01 after 28 frames.
    recoilDir = recoilDir * (1 - 20 * dt);
    if (recoilDir.Magnitude() <= 0.01f) break;
    co_await NextFrame();
  }
  recoiling = false;
}

Routine FPSControl::RecoilShakeRoutine() {
  shaking = true;
  while (shakeMagnitude > 0) {
    float m = shakeMagnitude;
    float x = Random::Range(-m, m);
    float y = Random::Range(-m, m);
    // Depth is drawn from one side of zero only, so the shake moves the camera one way along its z
    // axis. At magnitude 0.1 the final offset is within 0.15 on x and y, and from -0.225 to 0 on
    // z.
    float z = Random::Range(-1.5f * m, 0.0f);
    if (camT) camT.SetLocalPosition(Vec3(x, y, z) * 1.5f);
    shakeMagnitude -= 0.5f * Time::deltaTime();
    co_await NextFrame();
  }
  shaking = false;
}

// ---------------------------------------------------------------- entering and leaving

void FPSControl::_Show(UnitTower* tower) {
  // Entering twice, or on a tower that is gone, changes nothing.
  // Before its first frame the controller holds no weapons of its own yet.
  if (isInFPSMode || !weaponsMade_ || !tower || tower->IsDestroyed() || tower->IsSampleTower()) return;
  // The refusals from here on tell the player why, and they come before any state changes, so a
  // refused tower leaves the mode and the current weapon as they were.
  if (weaponList.empty()) {
    Orvan::OnGameMessage("No available weapon");
    return;
  }
  if (tower->disableFPS) {
    Orvan::OnGameMessage("Tower can't be taken over");
    return;
  }
  if (useTowerWeapon) {
    bool listed = false;
    for (const Ref<FPSWeapon>& w : weaponList) listed = listed || (w && w->catalogID == tower->FPSWeaponID);
    if (tower->FPSWeaponID < 0 || !listed) {
      Orvan::OnGameMessage("Tower doesn't have a weapon");
      return;
    }
  }
  // The anchor must be set before the controller is switched on, because Update ends the mode when
  // it finds no tower.
  SetAnchorTower(tower);

  SceneObject self = gameObject();
  self.SetPosition(tower->gameObject().position() + Vec3(0, 5, 0));
  Camera* from = camMain ? camMain.get() : Camera::main();
  self.SetRotation(from ? from->gameObject().rotation() : Quat::Identity());

  Input::SetCursorVisible(false);
  // Set before the event goes out, so handlers that ask IsInFPSMode already get the new answer.
  isInFPSMode = true;
  Orvan::OnFPSMode(true);
  // Switched on before the flight starts, since hiding the controller ends its routines.
  self.SetActive(true);
  // A flight back still under way gives way to this one.
  StopRoutine(flight_);
  // The id is kept so the next entry can stop this flight. A leftover flight back would hand the
  // view to the main camera and clear anchorTower in the middle of the new mode.
  flight_ = StartRoutine(_LerpToView(self.position()));
}

void FPSControl::_Hide() {
  if (!isInFPSMode) return;  // leaving twice changes nothing
  Input::SetCursorVisible(true);
  isInFPSMode = false;
  Orvan::OnFPSMode(false);
  // The kick and the shake end with the mode; the flight back owns the camera.
  StopAllRoutines();
  // The stopped routines can no longer clear their own flags. Left true, these would keep Recoil
  // from starting a kick or a shake again.
  recoiling = shaking = false;
  recoilDir = Vec3();
  shakeMagnitude = 0;
  // The weapon runs its own cooldown and reload, which stopping the controller's routines does not
  // reach.
  if (FPSWeapon* w = currentWeapon.get()) w->StopAllRoutines();
  flight_ = StartRoutine(_LerpToMainCam());
}

// Moves only the main camera tag. Enabling is left to the flights: camFPS is switched on before it
// receives the tag and off after it has given it up.
void FPSControl::SwitchToCamera(bool fps) {
  Camera* f = camFPS.get();
  Camera* m = camMain.get();
  if (f) f->gameObject().SetTag(fps ? "MainCamera" : "Untagged");
  if (m) m->gameObject().SetTag(fps ? "Untagged" : "MainCamera");
}

Routine FPSControl::_LerpToView(Vec3 targetPos) {
  lerping = true;
  Camera* f = camFPS.get();
  if (f) f->SetEnabled(true);
  SwitchToCamera(true);
  Orvan::OnFPSSwitchCamera();

  // Read before the main camera's value is copied in below; it is where the zoom ends.
  float targetFOV = f ? f->fieldOfView : 60;
  // The first-person camera starts from the main camera's place, direction and field of view, so
  // the picture does not jump at the switch.
  if (Camera* m = camMain.get()) {
    SceneObject mo = m->gameObject();
    if (cameraPivot) cameraPivot.SetRotation(mo.rotation());
    if (camT) camT.SetPosition(mo.position());
    if (f) f->fieldOfView = m->fieldOfView;
  }
  Vec3 startingPos = camT ? camT.position() : targetPos;
  float startingFOV = f ? f->fieldOfView : targetFOV;
  float t = 0;
  // t grows by elapsed time, so the flight lasts about one second whatever the frame rate.
  while (t < 1) {
    if (camT) camT.SetPosition(Vec3::Lerp(startingPos, targetPos, t));
    if (Camera* c = camFPS.get()) c->fieldOfView = mathf::Lerp(startingFOV, targetFOV, t);
    t += Time::deltaTime();
    co_await NextFrame();
  }
  // The loop ends without placing the camera at t = 1. With frames of 0.3 seconds the last step
  // drawn is 0.9, so the exact end is set here.
  if (camT) camT.SetPosition(targetPos);
  if (Camera* c = camFPS.get()) c->fieldOfView = targetFOV;
  lerping = false;
}

Routine FPSControl::_LerpToMainCam() {
  lerping = true;
  Camera* m = camMain.get();
  // Without a main camera the flight ends where it starts, and the rest of the clean-up still
  // runs.
  Vec3 targetPos = m ? m->gameObject().position() : (camT ? camT.position() : Vec3());
  Quat targetRot = m ? m->gameObject().rotation() : (camT ? camT.rotation() : Quat::Identity());
  Vec3 startPos = camT ? camT.position() : targetPos;
  Quat startRot = camT ? camT.rotation() : targetRot;
  float startFOV = camFPS ? camFPS->fieldOfView : 60;
  float targetFOV = m ? m->fieldOfView : startFOV;
  float t = 0;
  while (t < 1) {
    if (camT) {
      camT.SetPosition(Vec3::Lerp(startPos, targetPos, t));
      camT.SetRotation(Quat::Lerp(startRot, targetRot, t));
    }
    if (Camera* c = camFPS.get()) c->fieldOfView = mathf::Lerp(startFOV, targetFOV, t);
    t += Time::deltaTime();
    co_await NextFrame();
  }
  if (camT) {
    camT.SetPosition(targetPos);
    camT.SetRotation(targetRot);
  }
  if (Camera* c = camFPS.get()) c->fieldOfView = targetFOV;
  // The tag goes back only on arrival, when both views match, and before camFPS is disabled, so it
  // does not rest on a camera that is off.
  SwitchToCamera(false);
  Orvan::OnFPSSwitchCamera();
  if (Camera* c = camFPS.get()) c->SetEnabled(false);
  lerping = false;
  // Clears the turn left by the flight and by camera kicks. _LerpToView sets only the position of
  // camT, so a leftover would tilt the next entry.
  if (camT) camT.SetLocalRotation(Quat::Identity());
  anchorTower = nullptr;
  // Normally the mode is off now and the controller goes out of sight (ending this routine).
  if (!isInFPSMode) gameObject().SetActive(false);
}

// ---------------------------------------------------------------- the tower taken over

void FPSControl::OnTowerGone(UnitTower* tower) {
  if (isInFPSMode && tower && tower == anchorTower.get()) _Hide();
}

void FPSControl::OnTowerReplaced(UnitTower* tower) {
  UnitTower* old = anchorTower.get();
  if (!isInFPSMode || !tower || !old || tower == old) return;
  // An upgrade into another tower puts the new tower where the old one stands.
  if (Vec3::Distance(tower->gameObject().position(), old->gameObject().position()) > 1e-4f) return;
  bool weaponListed = false;
  for (const Ref<FPSWeapon>& w : weaponList) weaponListed = weaponListed || (w && w->catalogID == tower->FPSWeaponID);
  // The same conditions as in _Show: a successor that could not be entered directly is not taken
  // over by upgrade either.
  if (tower->disableFPS || (useTowerWeapon && (tower->FPSWeaponID < 0 || !weaponListed))) {
    _Hide();
    return;
  }
  // Without useTowerWeapon the weapon stays in hand, so the switch event is raised only on a real
  // change.
  FPSWeapon* before = currentWeapon.get();
  SetAnchorTower(tower);
  if (currentWeapon.get() != before) Orvan::OnFPSSwitchWeapon();
}

// ---------------------------------------------------------------- every frame

void FPSControl::Update() {
  if (isInFPSMode) {
    UnitTower* t = anchorTower.get();
    // However the tower went (sold, killed, replaced without a successor), the mode ends.
    if (!t || t->IsDestroyed()) {
      _Hide();
      return;
    }
  }
  float dt = Time::deltaTime();
  // Aiming waits for the end of a flight, because both would steer the camera at the same time.
  if (camFPS && camFPS->enabled() && !lerping) Aim(dt);
  if (readKeys && isInFPSMode && EnableInput()) ReadKeys();
}

void FPSControl::Aim(float dt) {
  if (cameraPivot) {
    Vec3 e = cameraPivot.rotation().EulerAngles();
    Quat yaw = Quat::AngleAxis(e.y, Vec3::Up()) * Quat::AngleAxis(Input::GetAxis("Mouse X") * aimSensitivity, Vec3::Up());
    // Angles above 180 are read as negative so the limits work: 350 becomes -10, and a pointer
    // movement of 5 at sensitivity 2 takes it to -20. Unconverted, 350 would be clamped to 70.
    float pitch = e.x > 180 ? e.x - 360 : e.x;
    pitch = std::clamp(pitch - Input::GetAxis("Mouse Y") * aimSensitivity, -70.0f, 70.0f);
    // The rotation is rebuilt from yaw and pitch alone, so no roll can gather over many frames.
    cameraPivot.SetRotation(yaw * Quat::AngleAxis(pitch, Vec3::Right()));
  }
  // The weapon settles back after a kick.
  if (weaponPivot) weaponPivot.SetLocalRotation(Quat::Lerp(weaponPivot.localRotation(), Quat::Identity(), 3 * dt));
  // Shots spaced out start from a lower value: at 0.02 seconds a frame it keeps 96 percent each
  // time.
  recoilModifier *= 1 - 2 * dt;
}

void FPSControl::ReadKeys() {
  if (Input::GetActionDown(Action::Reload)) Reload();
  if (Input::GetActionDown(Action::PreviousWeapon)) SelectPrevWeapon();
  if (Input::GetActionDown(Action::NextWeapon)) SelectNextWeapon();
  // The pause of 0.15 seconds keeps one turn of the wheel, which may report movement over several
  // frames, from skipping through several weapons.
  if (Input::GetAxisRaw("Mouse ScrollWheel") != 0 && scrollCD_ <= 0) {
    if (Input::GetAxis("Mouse ScrollWheel") > 0) SelectPrevWeapon();
    else SelectNextWeapon();
    scrollCD_ = 0.15f;
  }
  scrollCD_ -= Time::deltaTime();
  // Asks whether fire is held, not just pressed, so holding it fires again as soon as the weapon's
  // cooldown allows.
  if (Input::GetAction(Action::Fire) || Input::GetMouseButton(0)) Fire();
  // Comes last, so leaving also stops the recoil of a shot fired in this same frame.
  if (Input::GetActionDown(Action::Cancel)) Hide();
}

}  // namespace orvan
