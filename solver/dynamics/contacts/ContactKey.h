#pragma once
// The key a contact point or manifold is known by from one search to the next: its two bodies,
// then its pieces and features. Every stage that carries something of a contact by key reads
// this one.

#include <cstdint>
#include <utility>

namespace yb::dynamics {

using ContactKey = std::pair<uint64_t, uint64_t>;

}  // namespace yb::dynamics
