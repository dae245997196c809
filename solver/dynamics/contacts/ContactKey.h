#pragma once
// The key a contact point or manifold is known by from one search to the next: its two bodies,
// then its pieces and features. Every stage that carries something of a contact by key reads
// this one.

#include <cstdint>
#include <utility>

namespace yb::dynamics {

using ContactKey = std::pair<uint64_t, uint64_t>;

// The key of a pair of bodies, a before b: a contact's key begins with it.
inline uint64_t PairKey(int a, int b) {
  return static_cast<uint64_t>(a) << 32 | static_cast<uint32_t>(b);
}

}  // namespace yb::dynamics
