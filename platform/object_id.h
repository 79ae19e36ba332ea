// Identity of a scene object: a slot in the object table and the generation that lived there.
// An id whose object was destroyed no longer matches its slot, so it reads as empty.
#pragma once

#include <cstdint>

namespace plat {

struct ObjId {
  uint32_t index = 0;
  uint32_t gen = 0;  // 0: no object
  constexpr explicit operator bool() const { return gen != 0; }
  constexpr bool operator==(const ObjId&) const = default;
};

}  // namespace plat
