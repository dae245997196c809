#pragma once
// The animation step a run takes while its step is automatic, and the step in force.

#include "solver/dynamics/RunSettings.h"

namespace yb::dynamics {

// Thirty frames a second: a picture that moves smoothly.
inline constexpr double kAutomaticAnimationStep = 1.0 / 30.0;

// The automatic step while the switch is on, else the fixed step the settings keep (which they
// keep for when the switch goes off while it is on).
inline double EffectiveAnimationStep(const RunSettings& settings) {
  return settings.autoAnimationStep ? kAutomaticAnimationStep : settings.animationStep;
}

}  // namespace yb::dynamics
