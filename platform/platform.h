// The engine layer as the game sees it: scene objects and components, routines, time, events,
// data loading, physics queries, input, cameras, log, random and preferences.
#pragma once

#include "platform/engine.h"
#include "platform/event.h"
#include "platform/camera.h"
#include "platform/colliders.h"
#include "platform/fields.h"
#include "platform/input.h"
#include "platform/layer_set.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/routine.h"
#include "platform/scene_object.h"
