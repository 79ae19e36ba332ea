/*
 * Shows the state of a running level and passes the player's button presses on to the managers.
 * Game events, and a first refresh in Start, lead to small handlers that read life, resources and
 * the wave total afresh from the managers, so no copy of them is kept here. The countdown is
 * polled once a frame instead. The spawn button is put away by moving it far off its layout
 * position, so Start has to record that position before the first call that moves the button.
 */
#include "ui/ui_hud.h"

#include <cmath>

#include <fmt/format.h>

#include "core/game_control.h"
#include "core/orvan.h"
#include "core/resource_manager.h"
#include "progression/perk_manager.h"
#include "ui/portrait_layout.h"
#include "ui/ui_main_control.h"
#include "waves/spawn_manager.h"

namespace orvan {

ORV_REGISTER_COMPONENT(UIHUD);


void UIHUD::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(txtLife);
  ORV_FIELD(txtWave);
  ORV_FIELD(rscItemObjList);
  ORV_FIELD(txtTimer);
  ORV_FIELD(butSpawnObj);
  ORV_FIELD(butFFObj);
  ORV_FIELD(butPerkMenuObj);
  ORV_FIELD(butMenuObj);
  ORV_FIELD(ffSpeedButtons);
  ORV_FIELD(ffSpeeds);
}

void UIHUD::Awake() {
  // Registers as the shared instance only when the listed parts exist. Otherwise CheckParts
  // switches the object off, and ok_ keeps Start and Update from using a missing part.
  ok_ = UI::CheckParts(*this, {{"txtLife", bool(txtLife)}, {"txtWave", bool(txtWave)}, {"txtTimer", bool(txtTimer)},
                               {"butSpawnObj", bool(butSpawnObj)}, {"rscItemObjList", !rscItemObjList.empty() && rscItemObjList[0]}});
  if (ok_) instance = this;
}
void UIHUD::OnDestroy() {
  if (instance.get() == this) instance = nullptr;
}

void UIHUD::OnEnable() {
  Listen(Orvan::onLifeE, [this](int v) { OnLife(v); });
  Listen(Orvan::onFastForwardE, [this](bool f) { OnFastForward(f); });
  Listen(Orvan::onNewWaveE, [this](int w) { OnNewWave(w); });
  Listen(Orvan::onEnableSpawnE, [this] { OnEnableSpawn(); });
  Listen(Orvan::onResourceE, [this](const RscValues&) { OnResourceChanged(); });
  UI::OnClick(*this, butSpawnObj, [this] { OnSpawnButton(); });
  UI::OnClick(*this, butFFObj, [this] { OnFFButton(); });
  UI::OnClick(*this, butPerkMenuObj, [this] { OnPerkButton(); });
  UI::OnClick(*this, butMenuObj, [this] { OnMenuButton(); });
  for (size_t i = 0; i < ffSpeedButtons.size(); ++i) UI::OnClick(*this, ffSpeedButtons[i], [this, i] { OnFFSpeed(static_cast<int>(i)); });
}

void UIHUD::Start() {
  if (!ok_) return;
  const auto& rsc = ResourceManager::GetResourceList();
  rscItemList.clear();
  // The layout's own item serves the first resource and is the source of the others: three
  // resources give it plus Rsc2 and Rsc3. With no resources the loop still runs once, to hide that
  // item.
  for (size_t i = 0; i < std::max<size_t>(1, rsc.size()); ++i) {
    UIObject item = i == 0 ? UIObject(rscItemObjList[0]) : UIObject::Clone(rscItemObjList[0], fmt::format("Rsc{}", i + 1));
    if (i < rsc.size() && item.imgRoot) item.imgRoot->sprite = rsc[i].icon;
    if (i >= rsc.size()) item.SetActive(false);
    rscItemList.push_back(item);
  }
  txtTimer->text = "";
  butSpawn = UIButton(butSpawnObj);
  butSpawnDefaultPos = butSpawnObj.localPosition();
  butFF = UIButton(butFFObj);
  if (butPerkMenuObj) butPerkMenuObj.SetActive(PerkManager::IsOn());
  OnLife(0);
  // The order matters: OnNewWave moves the spawn button away and OnEnableSpawn brings it back.
  // Wave 0 also leaves the button's label as the layout has it.
  OnNewWave(0);
  OnEnableSpawn();
  OnResourceChanged();
  ShowSpeed();
}

void UIHUD::OnLife(int) {
  // The argument is ignored in favour of the current life. With a cap below 1 the life stands
  // alone, "7" instead of "7/0".
  int cap = GameControl::GetPlayerLifeCap();
  txtLife->text = cap >= 1 ? fmt::format("{}/{}", GameControl::GetPlayerLife(), cap) : fmt::format("{}", GameControl::GetPlayerLife());
}

void UIHUD::OnResourceChanged() {
  const auto& rsc = ResourceManager::GetResourceList();
  for (size_t i = 0; i < rscItemList.size() && i < rsc.size(); ++i)
    if (rscItemList[i].label) rscItemList[i].label->text = fmt::format("{}", rsc[i].value);
}

void UIHUD::OnNewWave(int waveID) {
  int total = SpawnManager::GetTotalWaveCount();
  txtWave->text = total >= 1 ? fmt::format("{}/{}", waveID, total) : fmt::format("{}", waveID);
  PortraitLayout::Place(butSpawnObj, {0, 99999, 0});
  if (waveID > 0 && butSpawn.label) butSpawn.label->text = "Next Wave";
}

void UIHUD::OnEnableSpawn() {
  PortraitLayout::Place(butSpawnObj, butSpawnDefaultPos);
  butSpawnObj.SetActive(true);
}

void UIHUD::OnFastForward(bool flag) {
  if (butFF.imgIcon) butFF.imgIcon->gameObject().SetActive(!flag);
  ShowSpeed();
}

void UIHUD::OnSpawnButton() {
  SpawnManager::Spawn();
  PortraitLayout::Place(butSpawnObj, {0, 99999, 0});
  if (butSpawn.label) butSpawn.label->text = "Next Wave";
}

void UIHUD::OnFFButton() { GameControl::FastForward(!GameControl::IsFastForwardOn()); }
void UIHUD::OnPerkButton() { UIMainControl::OnPerkMenu(); }
void UIHUD::OnMenuButton() { UIMainControl::TogglePause(); }

void UIHUD::OnFFSpeed(int index) {
  // Buttons and speeds are separate lists, so a button past the end of ffSpeeds does nothing.
  if (index < 0 || index >= static_cast<int>(ffSpeeds.size()) || !GameControl::instance) return;
  GameControl::instance->ffSpeed = ffSpeeds[index];
  GameControl::FastForward(true);  // on, at the new speed at once
  ShowSpeed();
}

void UIHUD::ShowSpeed() {
  float current = GameControl::instance ? GameControl::instance->ffSpeed : 0;
  // With speeds 2, 4 and 8 and a current speed of 4 the second button lights up, but none does
  // while fast-forward is off.
  for (size_t i = 0; i < ffSpeedButtons.size() && i < ffSpeeds.size(); ++i)
    UIButton(ffSpeedButtons[i]).SetHighlight(GameControl::IsFastForwardOn() && std::abs(ffSpeeds[i] - current) < 1e-3f);
}

void UIHUD::Update() {
  if (!ok_) return;
  float t = SpawnManager::GetTimeToNextSpawn();
  // From 60 seconds up the text has whole minutes, rounded down: 150 gives "2m", while 42.5 gives
  // "42.5s".
  if (t <= 0) txtTimer->text = "";
  else if (t >= 60) txtTimer->text = fmt::format("Next Wave in {:.0f}m", std::floor(t / 60));
  else txtTimer->text = fmt::format("Next Wave in {:.1f}s", t);
}

}  // namespace orvan
