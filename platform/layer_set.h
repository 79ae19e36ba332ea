// A set of the engine's 32 physics layers, as used by queries.
#pragma once

#include <cstdint>

namespace plat {

struct LayerSet {
  uint32_t bits = 0;
  constexpr LayerSet() = default;
  constexpr explicit LayerSet(uint32_t b) : bits(b) {}
  static constexpr LayerSet Of(int layer) { return LayerSet(layer >= 0 && layer < 32 ? (1u << layer) : 0u); }
  static constexpr LayerSet All() { return LayerSet(0xffffffffu); }
  static constexpr LayerSet None() { return LayerSet(0u); }
  constexpr bool contains(int layer) const { return layer >= 0 && layer < 32 && (bits >> layer) & 1u; }
  constexpr LayerSet operator|(LayerSet o) const { return LayerSet(bits | o.bits); }
  constexpr LayerSet operator&(LayerSet o) const { return LayerSet(bits & o.bits); }
  constexpr LayerSet operator~() const { return LayerSet(~bits); }
  constexpr bool operator==(const LayerSet&) const = default;
  constexpr bool empty() const { return bits == 0; }
};

}  // namespace plat
