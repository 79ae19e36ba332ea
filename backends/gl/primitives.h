// The primitive meshes, generated: each fits the unit box around its origin (see
// platform/render.h for the sizes). Plain data, no GL, so the shapes can be checked in tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/mesh_template.h"

namespace plat::gl {

struct MeshVertex {
  float px, py, pz;
  float nx, ny, nz;
  float u, v;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint16_t> indices;  // triangles
};

MeshData MakePrimitive(MeshShape shape);

}  // namespace plat::gl
