/*
 * Keeps its state in three process-wide variables; Init runs its callback before it returns, on
 * success and on failure alike, so a caller learns the outcome from IsInitialized().
 */
#include "platform/social_sdk.h"

#include "platform/log.h"

namespace plat {

namespace {
bool g_initialized = false;
bool g_failNext = false;
int g_activations = 0;
}  // namespace

void SocialSdk::Init(InitCallback onInitComplete, HideCallback) {
  g_initialized = !g_failNext;
  // The requested failure is used up by one Init.
  g_failNext = false;
  Log::Message(g_initialized ? "Social SDK (local stand-in) initialised" : "Social SDK (local stand-in) not reachable");
  if (onInitComplete) onInitComplete();
}
bool SocialSdk::IsInitialized() { return g_initialized; }
void SocialSdk::ActivateApp() { ++g_activations; }
void SocialSdk::SetFailNextInit(bool fail) { g_failNext = fail; }
int SocialSdk::activations() { return g_activations; }

}  // namespace plat
