#pragma once
// How near the contact stages follow, touch and overlap outlines, and how a run asks them to solve:
// set up from the colliders and by the run, read by every contact stage as it stands.

#include <algorithm>
#include <cmath>

namespace yb::dynamics {

struct ContactSettings {
  double margin = 0;  // how near two outlines come before their points are followed
  // How near two outlines are when they touch: the contact gap, or the tolerance the last
  // projection brought positions within, when that is larger.
  double contactGap = 1e-9;
  double overlapError = 1e-3;  // overlaps deeper than this are reported
  double thinnest = HUGE_VAL;  // the thinnest collider's outline
  // A fast run: many contacts alone are solved by sweeps over their rows, and collisions are
  // found ahead of each step.
  bool sweptContacts = false;
  bool solveStartHeld = false, solvesFromNothing = false;
  // The error in the bodies' accelerations the run's error allows the contact solves to leave
  // (see Mechanics::AllowAccelerationError); 0: none.
  double allowedAcceleration = 0;
  bool acrossGaps = false;  // see Mechanics::ApproachAcrossGaps
  bool timeStages = false;  // whether the contact stages' wall times are taken

  // The gap beyond which a point that nothing holds is given no row.
  double RowlessGap() const {
    return sweptContacts ? 2 * contactGap : std::max(0.5 * margin, 2 * contactGap);
  }
  // How deep two outlines may overlap where a collision of a fast run is located (see
  // Mechanics::LocatedOverlap).
  double LocatedOverlap() const { return std::min(overlapError, 1e-2 * thinnest); }
  // Below this approach speed an impact does not bounce: resting contacts do not chatter.
  double RestSpeed(double frameStep) const {
    return frameStep > 0 ? overlapError / frameStep : 0.0;
  }
};

}  // namespace yb::dynamics
