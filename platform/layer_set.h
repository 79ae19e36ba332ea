// LayerSet lives with the physics world.
#pragma once

#include "platform/physics.h"
