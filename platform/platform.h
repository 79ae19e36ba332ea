// The engine layer as the game sees it: the one header game code includes (through
// core/common.h). Read this first; each line names a header and what it is for.
//
// Objects and their life
//   scene_object.h  SceneObject handles, Component (Awake, OnEnable, Start, Update, FixedUpdate,
//                   LateUpdate, OnDisable, OnDestroy), Ref<T>, Instantiate, Destroy, FindObjectsOfType
//   fields.h        DescribeFields and ORV_FIELD: a component lists its data fields once; loading,
//                   copying and checking all read that one list
//   uncopied.h      Uncopied<T>: state a component builds for itself and a copy does not carry
//   scratch.h       ScratchList<T>: a list borrowed for one scope that keeps its capacity;
//                   ReserveFor(list, n): room for n entries in a kept list in one allocation
//   routine.h       Routine coroutines: co_await NextFrame(), NextFixedStep(), Seconds(t),
//                   RealSeconds(t), Until(pred), WaitRoutine(id)
//   engine.h        Time (game, real, fixed step, time scale) and Engine (one frame, reset)
//   event.h         Signal<Args...> (raised by its owner) and Sink<Args...> (what listeners get):
//                   handlers called in subscription order; Component::Listen(sink, fn) in OnEnable
//                   subscribes until the component is deactivated
//   subscription.h  Subscription: a value that ends its handler when it goes
//   json_text.h     JsonQuote for the JSON the game writes (traces, reports)
//   slot_table.h    the generation-checked table behind every handle kind
//   object_id.h     ObjId, the identity behind a SceneObject handle
//
// The world
//   math.h          Vec2, Vec3, Quat, Color, Ray and scalar helpers (degrees, +z forward, +y up)
//   colliders.h     SphereCollider, BoxCollider, TerrainCollider and the Physics queries
//   physics.h       the collision world behind them (LayerSet, rays, sphere casts, triggers)
//   layer_set.h     LayerSet on its own
//   camera.h        Camera (main camera, projection, screen-point rays) and Screen
//   input.h         Input: touches, mouse, keys, named axes, pointer over the interface; Action
//                   and KeyBindings (game code asks for an action, the player picks its keys)
//   render.h        MeshRenderer, LineRenderer, ParticleEmitter: what a backend draws
//   mesh_template.h mesh templates (primitives with offsets and colours, as data) and the palette
//   audio.h         AudioSource, AudioClip, AudioListener: what a backend plays
//   animation.h     the animation player's parameters and clip overrides
//
// Data and services
//   resources.h     Resources::Load(path), SceneManager::LoadScene(name); problems with file and location
//   prefs.h         the persistent key-value store (ints), written in transactions
//   settings.h      Settings: volumes, fullscreen, colour-blind palette, key bindings, in that store
//   dirs.h          Dirs: the XDG data, config, state and cache homes; the installed assets
//   crash_note.h    CrashNote: a note in the state home when the program dies on a signal
//   random.h        Random: the one seedable generator (Range, Value)
//   log.h           Log::Message / Warning / Error with an optional context object
//   social_sdk.h    the social-network SDK stand-in
//
// Not for game code: engine_internal.h (the engine's own calls between its files),
// physics_shapes.h (exact shape tests), coro.h (the coroutine header, included by routine.h).
//
// The calls nearly every component makes:
//   gameObject(), GetComponent<T>(), StartRoutine(Routine), Time::deltaTime(), Time::time(),
//   Instantiate(tmpl, pos, rot), Destroy(obj), Log::Warning(text, gameObject()), Random::Range(a, b).
#pragma once

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/colliders.h"
#include "platform/engine.h"
#include "platform/event.h"
#include "platform/fields.h"
#include "platform/font.h"
#include "platform/json_text.h"
#include "platform/input.h"
#include "platform/layer_set.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/prefs.h"
#include "platform/settings.h"
#include "platform/random.h"
#include "platform/mesh_template.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/routine.h"
#include "platform/scratch.h"
#include "platform/scene_object.h"
#include "platform/social_sdk.h"
#include "platform/subscription.h"
#include "platform/uncopied.h"
#include "platform/widget.h"
