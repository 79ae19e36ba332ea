// The social-network SDK as the boot scene sees it. This build carries a local stand-in: it
// reports itself initialised once asked to initialise, and logs what the game asks of it.
#pragma once

#include <functional>

namespace plat {

class SocialSdk {
 public:
  using InitCallback = std::function<void()>;
  using HideCallback = std::function<void(bool isGameShown)>;
  static void Init(InitCallback onInitComplete, HideCallback onHideUnity);
  static bool IsInitialized();
  static void ActivateApp();
  // Tests: make the next Init fail, as an unreachable network would.
  static void SetFailNextInit(bool fail);
  static int activations();
};

}  // namespace plat
