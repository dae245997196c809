#pragma once
// The class identifiers of the kinds of object the model asks for by kind (`IsKindOf`, a
// formula's object kinds, the run's checks), as the class registry numbers them.

#include <cstdint>

namespace world_class {

inline constexpr int16_t kConstraint = 367;
inline constexpr int16_t kUnitHandler = 384;
inline constexpr int16_t kGadget = 398;
inline constexpr int16_t kEngine = 406;
inline constexpr int16_t kFrameListener = 411;
inline constexpr int16_t kInput = 444;
inline constexpr int16_t kPauseControl = 469;
inline constexpr int16_t kBody = 523;
inline constexpr int16_t kMeter = 533;
inline constexpr int16_t kPoint = 686;
inline constexpr int16_t kVectorHandler = 687;

}  // namespace world_class
