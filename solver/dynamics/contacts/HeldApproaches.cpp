#include "solver/dynamics/contacts/HeldApproaches.h"

#include <algorithm>

#include "solver/dynamics/Model.h"
#include "solver/dynamics/PlanarMath.h"

namespace yb::dynamics {

// A point no nearer than a located collision may overlap is held by a little more than its gap,
// so that it ends closed: no pair then passes through another, and no step is cut where two
// bodies meet. A crowd falling onto a pile costs one step where each meeting located in time
// costs several.
void HeldApproaches::Hold(ApproachContacts& contacts, double step) {
  held_.clear();
  arrivals_.clear();
  stoppedSlips_.clear();
  exactImpacts_.clear();
  if (!contacts.FastRun() || !(step > 0)) return;
  fastStep_ = step;
  // Bodies in flight, nothing near: no point to hold, no slip to stop.
  if (contacts.NoPairsFound()) return;
  const double aim = 0.5 * contacts.LocatedOverlap();
  Classify(contacts, step, aim);
  // Two free bodies that touch nothing else, meeting where nothing else meets in the step, meet
  // in an impact of their own, which the hold would meet along the normal where the step began:
  // an oblique one would leave with neither the direction nor the elasticity of the impact. Their
  // hold then only keeps them from passing through each other, and the impact is located where
  // they meet. Where several pairs meet at once (a crowd), the holds settle them in one step.
  if (HoldPoints(contacts, step, aim) != 1) return StopSlipsAhead(contacts);
  for (int k : lone_) {
    const ApproachContacts::Point p = contacts.PointAt(k);
    const ApproachContacts::Manifold m = contacts.ManifoldAt(p.manifold);
    const double depth = 0.1 * std::min(contacts.Thickness(m.a), contacts.Thickness(m.b));
    contacts.AimHeldPoint(k, -std::max(p.separation + depth, 0.0) / step);
    exactImpacts_.push_back(*p.key);
  }
  std::sort(exactImpacts_.begin(), exactImpacts_.end());
  StopSlipsAhead(contacts);
}

// Each point is touching (its row takes part in the solve), or else rowed, and then whether its
// own approach closes most of its gap within the step; the bodies of the points that touch or
// close meet something, and a moving body that touches something takes part in a pile or a
// crowd.
void HeldApproaches::Classify(const ApproachContacts& contacts, double step, double aim) {
  const std::vector<double>* reach = contacts.ReachHere();
  detail::SetFlags(meeting_, contacts.BodyCount(), 0);
  detail::SetFlags(engaged_, contacts.BodyCount(), 0);
  kinds_.resize(contacts.PointCount());
  for (size_t k = 0; k < kinds_.size(); ++k) {
    const ApproachContacts::Point p = contacts.PointAt(k);
    const ApproachContacts::Manifold m = contacts.ManifoldAt(p.manifold);
    char& kind = kinds_[k];
    if (p.inSolve) {
      kind = kTouching;
    } else if (!(p.separation <= contacts.RowedGap(reach, m.a, m.b))) {
      kind = kApart;
    } else {
      const double rate = contacts.ApproachRate(k);
      kind = rate * step < -0.5 * (p.separation + aim) ? kCloses : kRowed;
    }
    if (kind != kTouching && kind != kCloses) continue;
    meeting_[m.a] = meeting_[m.b] = 1;
    if (kind != kTouching) continue;
    engaged_[m.a] = !contacts.Immobile(m.a);
    engaged_[m.b] = !contacts.Immobile(m.b);
  }
}

// A point is held where its own approach closes most of its gap within the step, or where its
// bodies could close it were either stopped by something it meets: two bodies falling side by
// side close on each other once the one below lands. A point that can do neither is left out of
// the projection, which it would only make larger.
int HeldApproaches::HoldPoints(ApproachContacts& contacts, double step, double aim) {
  speedsCleared_ = false;
  lone_.clear();
  int heldPairs = 0;
  std::pair<int, int> lastPair{kNone, kNone};
  for (size_t k = 0; k < kinds_.size(); ++k) {
    if (kinds_[k] != kRowed && kinds_[k] != kCloses) continue;
    const ApproachContacts::Point p = contacts.PointAt(k);
    const ApproachContacts::Manifold m = contacts.ManifoldAt(p.manifold);
    if (!MayHoldAhead(contacts, m.a, m.b)) continue;
    const bool stopped = (meeting_[m.a] || meeting_[m.b]) &&
                         p.separation + aim <= step * (Speed(contacts, m.a) + Speed(contacts, m.b));
    if (!stopped && kinds_[k] != kCloses) continue;
    contacts.HoldPoint(k, -std::max(p.separation + aim, 0.0) / step);
    if (std::pair{m.a, m.b} != lastPair) ++heldPairs;
    lastPair = {m.a, m.b};
    const bool free = !contacts.Immobile(m.a) && !contacts.Immobile(m.b);
    if (kinds_[k] == kCloses && free && !engaged_[m.a] && !engaged_[m.b])
      lone_.push_back(static_cast<int>(k));
  }
  return heldPairs;
}

// How fast a body's outline moves, as the velocities stand before the projection. Made once per
// body (a body in a pile has many points near it), on first asking: most steps of a small scene
// ask for none.
double HeldApproaches::Speed(const ApproachContacts& contacts, int body) {
  if (!speedsCleared_) speeds_.assign(static_cast<size_t>(contacts.BodyCount()), -1.0);
  speedsCleared_ = true;
  double& known = speeds_[static_cast<size_t>(body)];
  if (known >= 0) return known;
  known = contacts.OutlineSpeed(body);
  return known;
}

void HeldApproaches::CountTouchingManifolds(const ApproachContacts& contacts) {
  std::vector<int>& touching = touchingManifolds_;
  touching.assign(contacts.BodyCount(), 0);
  for (size_t k = 0; k < contacts.ManifoldCount(); ++k) {
    const ApproachContacts::Manifold m = contacts.ManifoldAt(k);
    if (!m.touching) continue;
    ++touching[m.a];
    ++touching[m.b];
  }
}

bool HeldApproaches::SlidesAlone(const ApproachContacts& contacts, int a, int b) const {
  if (contacts.Immobile(a) == contacts.Immobile(b)) return false;
  return touchingManifolds_[contacts.Immobile(a) ? b : a] == 1;
}

// A sliding manifold whose kinetic friction would turn its slip back within the step stops
// slipping in it, where a step cut at the instant it stops would cost several. A body that slides
// on a fixed one and touches nothing else is the exception: held at the manifold's centre with
// the normal forces its step began with, it would tip over its edge rather than stop, and its
// stop is located instead, where static friction then holds it. Bodies a record holds (a joint,
// a spring, a drive) meet as located collisions: what the impulse that held them to their gap
// passed on through the record is not what it would have carried at the instant they met, and a
// struck pendulum bob would keep some of its speed.
void HeldApproaches::StopSlipsAhead(ApproachContacts& contacts) {
  const size_t count = contacts.ManifoldCount();
  // Where nothing slides (a resting pile, a crowd of balls) there is no slip to stop.
  bool sliding = false;
  for (size_t k = 0; k < count && !sliding; ++k) {
    const ApproachContacts::Manifold m = contacts.ManifoldAt(k);
    sliding = m.touching && m.slide != 0;
  }
  if (!sliding) return;
  CountTouchingManifolds(contacts);
  for (size_t k = 0; k < count; ++k) {
    const ApproachContacts::Manifold m = contacts.ManifoldAt(k);
    if (!m.touching || m.slide == 0 || m.frictionRow < 0 || !MayStopSlip(contacts, m.a, m.b))
      continue;
    // A manifold its evaluation made stick stops here too.
    if (m.slide * contacts.ManifoldSlip(k) > 0 && contacts.TurnedWay(*m.key) == 0) continue;
    contacts.HoldSlip(k);
    stoppedSlips_.push_back(*m.key);
  }
  std::sort(stoppedSlips_.begin(), stoppedSlips_.end());
}

// A slip that an impact turned back is no slide coming to rest, to be found in time.
bool HeldApproaches::SlipStopped(const ContactKey& manifold, int a, int b) const {
  if (std::binary_search(stoppedSlips_.begin(), stoppedSlips_.end(), manifold)) return true;
  return !held_.empty() && (stoppedBodies_[a] || stoppedBodies_[b]);
}

void HeldApproaches::Remember(const ApproachContacts& contacts, const std::vector<int>& rows,
                              const Eigen::VectorXd& impulses) {
  if (!contacts.FastRun()) return;
  detail::SetFlags(stoppedBodies_, contacts.BodyCount(), 0);
  for (size_t k = 0; k < rows.size(); ++k) {
    const ApproachContacts::Row row = contacts.RowAt(rows[k]);
    const double impulse = impulses[static_cast<int>(k)];
    if (!row.speculative || row.friction) continue;
    const ApproachContacts::Point p = contacts.PointAt(row.contact);
    held_.emplace_back(*p.key, impulse);
    arrivals_.emplace_back(*p.key, contacts.RowRate(rows[k]));
    if (!(impulse > 0)) continue;
    const ApproachContacts::Manifold m = contacts.ManifoldAt(p.manifold);
    stoppedBodies_[m.a] = stoppedBodies_[m.b] = 1;
  }
  std::sort(held_.begin(), held_.end());
  std::sort(arrivals_.begin(), arrivals_.end());
}

// A bounce slower than that would rise and land again within one step, which a fixed step cannot
// show, and a ball's last bounces would go on for ever at that speed, each step landing where it
// left. It rests.
double HeldApproaches::StepApproach(const std::pair<int, double>* entries, int begin, int count,
                                    const Eigen::VectorXd& acceleration) const {
  double rate = 0;
  for (int i = begin; i < begin + count; ++i)
    rate += entries[i].second * acceleration[entries[i].first];
  return std::max(-rate, 0.0) * fastStep_;
}

}  // namespace yb::dynamics
