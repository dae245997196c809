#pragma once
// How far a run can go.

#include <cstdint>

// The last frame a run can record; a run asked to go further fails, the recording being full.
inline constexpr int16_t kLastRunnableFrame = 32765;
