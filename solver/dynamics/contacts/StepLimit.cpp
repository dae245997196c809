#include "solver/dynamics/contacts/StepLimit.h"

#include <algorithm>
#include <cmath>

#include "solver/contact/NarrowPhase.h"
#include "solver/dynamics/PlanarMath.h"
#include "solver/dynamics/contacts/ContactFinder.h"
#include "solver/dynamics/kinematics/Kinematics.h"

namespace yb::dynamics {

namespace {

// How much further than its swept box, in parts of the margin, a search inside the step may
// find a body and still read only the pairs the step limit listed.
constexpr double kStepPairsSlack = 0.125;

// A step that the step limit cuts into at most this many parts is cut into equal ones.
constexpr double kMostEqualParts = 8;

// Whether the pair of bodies is left out of the limit: a body of it is left out of the contacts,
// and the limit is not read for every body.
bool LeftOutPair(const LimitedBodies& bodies, bool leavesOut, int a, int b) {
  return leavesOut && (bodies.LeftOut().Contains(a) || bodies.LeftOut().Contains(b));
}

// The least separation of the manifold's points.
double LeastSeparation(const ContactManifold& m, const LargeVector<ContactPoint>& points) {
  double least = HUGE_VAL;
  for (int p = m.first; p < m.first + m.count; ++p)
    least = std::min(least, points[p].separation);
  return least;
}

// The colliders over the step as the search for the bodies something can meet reads them.
class TouchableStep final : public StepBoxes {
 public:
  TouchableStep(const std::vector<contact::Box>& outlines, const std::vector<contact::Box>& swept,
                const std::vector<double>& speeds, const std::vector<std::pair<int, int>>& pairs,
                const LimitedBodies& bodies, bool leavesOut)
      : StepBoxes(outlines, swept, speeds, pairs), bodies_(bodies), leavesOut_(leavesOut) {}
  Eigen::Vector2d Velocity(size_t collider) const override { return bodies_.Velocity(collider); }
  bool Overlap(const contact::Box& a, const contact::Box& b) const override {
    return StepLimit::Overlap(a, b);
  }
  bool LeftOut(size_t ka, size_t kb) const override {
    return LeftOutPair(bodies_, leavesOut_, bodies_.Colliders()[ka], bodies_.Colliders()[kb]);
  }

 private:
  const LimitedBodies& bodies_;
  bool leavesOut_;
};

// The colliders where the step starts as the listing of the pairs a search inside it can find
// near reads them.
class CirclesStep final : public StepCircles {
 public:
  CirclesStep(const std::vector<double>& speeds, const std::vector<std::pair<int, int>>& pairs,
              const LimitedBodies& bodies)
      : StepCircles(speeds, pairs), bodies_(bodies) {}
  Eigen::Vector2d Centre(size_t collider) const override { return bodies_.Centre(collider); }
  double Radius(size_t collider) const override { return bodies_.Radius(collider); }

 private:
  const LimitedBodies& bodies_;
};

}  // namespace

int LimitedBodies::BodyCount() const {
  return static_cast<int>(kin_.bodies.size());
}

bool LimitedBodies::Moves(int body) const {
  return kin_.bodies[body].dof >= 0;
}

void LimitedBodies::MotionsOver(double h, std::vector<double>& speeds,
                                std::vector<StepMotion>& motions) const {
  const std::vector<int>& colliders = set_.Bodies();
  for (size_t k = 0; k < colliders.size(); ++k) {
    const int i = colliders[k];
    const contact::BodyOutline& outline = set_.Outline(i);
    speeds[k] = kin_.bodies[i].dof >= 0 ? kin_.OutlineSpeed(i, h, outline.reach) : 0.0;
    motions[k] = kin_.MotionOver(i, h, outline.reach);
  }
}

contact::Box LimitedBodies::OutlineBox(int body) const {
  return ContactFinder::OutlineBox(set_, kin_, body);
}

bool LimitedBodies::OnePiece(int body) const {
  return set_.Outline(body).pieces.size() == 1;
}

Eigen::Vector2d LimitedBodies::Velocity(size_t collider) const {
  const int i = set_.Body(collider);
  if (kin_.bodies[i].dof < 0) return Eigen::Vector2d::Zero();
  return Eigen::Vector2d(kin_.v[3 * i], kin_.v[3 * i + 1]);
}

Eigen::Vector2d LimitedBodies::Centre(size_t collider) const {
  const int i = set_.Body(collider);
  const std::vector<double>& q = kin_.q;
  const BodyKin& kin = kin_.bodies[i];
  return contact::PlacedPiece{nullptr, Eigen::Vector2d(q[3 * i], q[3 * i + 1]), kin.cos, kin.sin}
      .World(set_.Collider(collider).centre);
}

// How fast two outlines can close on each other during the step: their relative velocity and
// each one's turning (bodies falling side by side close at most by their turning). The relative
// velocity at the end of the step bounds it over the step only with the change along the way
// counted too: the larger of the relative speeds now and at the end.
double StepLimit::ClosingSpeed(const StepMotion& a, const StepMotion& b) {
  const double nowX = b.now[0] - a.now[0], nowY = b.now[1] - a.now[1];
  const double endX = b.end[0] - a.end[0], endY = b.end[1] - a.end[1];
  const double relative = std::sqrt(std::max(nowX * nowX + nowY * nowY, endX * endX + endY * endY));
  return relative + a.turning + b.turning;
}

// At least ClosingSpeed, without a square root: the length of a vector is at most the sum of
// its parts' sizes, and the factor covers the rounding of both. Speeds past any a world reaches
// are given no bound.
double StepLimit::ClosingSpeedBound(const StepMotion& a, const StepMotion& b) {
  const double now = std::abs(b.now[0] - a.now[0]) + std::abs(b.now[1] - a.now[1]);
  const double end = std::abs(b.end[0] - a.end[0]) + std::abs(b.end[1] - a.end[1]);
  const double relative = std::max(now, end);
  if (!(relative < 1e150)) return HUGE_VAL;
  return relative * (1 + 1e-12) + a.turning + b.turning;
}

double StepLimit::Find(const LimitedBodies& bodies, LimitedSearch& search, double h,
                       double shortest, bool everyBody) {
  if (!Sweep(bodies, h)) return HUGE_VAL;
  search.KeepPairsNear(swept_);
  search.DropStalePairs(ListPairs(bodies, search.Pairs(), h));
  return Limit(bodies, h, shortest, everyBody);
}

bool StepLimit::Sweep(const LimitedBodies& bodies, double h) {
  limitingPair_ = {kNone, kNone};
  pairsValid_ = false;
  const std::vector<int>& colliders = bodies.Colliders();
  if (colliders.empty() || !(h > 0)) return false;
  // Per collider, written in place: the lists keep their length from step to step. A step
  // nearly always starts where the last search was made, whose outline boxes stand.
  const std::vector<contact::Box>* here = bodies.OutlinesHere();
  const bool boxesHere = here != nullptr && here->size() == colliders.size();
  const size_t count = colliders.size();
  if (swept_.size() != count) {
    swept_.resize(count);
    outlines_.resize(count);
    speeds_.resize(count);
    motions_.resize(count);
  }
  const double margin = bodies.Margin();
  bodies.MotionsOver(h, speeds_, motions_);
  for (size_t k = 0; k < count; ++k) {
    contact::Box box = boxesHere ? (*here)[k] : bodies.OutlineBox(colliders[k]);
    outlines_[k] = box;
    const double grow = margin / 2 + 2 * speeds_[k] * h;
    box.minX -= grow;
    box.minY -= grow;
    box.maxX += grow;
    box.maxY += grow;
    swept_[k] = box;
  }
  return true;
}

size_t StepLimit::ListPairs(const LimitedBodies& bodies,
                            const std::vector<std::pair<int, int>>& kept, double h) {
  // The pairs whose swept boxes, grown by the slack, overlap, picked out first without
  // branches. The searches inside the step find their bodies where the swept boxes say, but
  // for rounding (a falling body's box of the search meets its swept one exactly) and the
  // little speed a push adds: the slack lets those searches read these pairs alone.
  const double margin = bodies.Margin();
  slack_ = kStepPairsSlack * margin;
  pairs_.resize(kept.size());
  size_t listed = 0;
  for (const std::pair<int, int>& pair : kept) {
    pairs_[listed] = pair;
    listed += static_cast<size_t>(Overlap(swept_[pair.first], swept_[pair.second], slack_));
  }
  pairs_.resize(listed);
  pairsValid_ = true;
  searchPairs_.List(CirclesStep(speeds_, pairs_, bodies), margin, slack_, h);
  return listed;
}

double StepLimit::Limit(const LimitedBodies& bodies, double h, double shortest, bool everyBody) {
  double limit = HUGE_VAL;
  const std::vector<int>& colliders = bodies.Colliders();
  const double margin = bodies.Margin();
  // The reach of the search where the bodies are.
  const std::vector<double>* reach = bodies.ReachHere();
  // The pairs with a body left out are passed over, unless the limit is read for every body.
  const bool anyLeftOut = bodies.LeftOut().Any();
  const bool leavesOut = anyLeftOut && !everyBody;
  // Which bodies something can meet in the step, found once a pair would limit it.
  bool touchableFound = false;
  auto touchable = [&](int ka, int kb) {
    if (!touchableFound)
      touchable_.Find(TouchableStep(outlines_, swept_, speeds_, pairs_, bodies, leavesOut), margin,
                      h);
    touchableFound = true;
    return touchable_.Touchable(ka) && touchable_.Touchable(kb);
  };
  // A pair that cannot close by what it may within the step asked for, nor within the shortest
  // step the caller takes, leaves the step as it is whatever else limits it: it is passed over
  // before the bodies something can meet are found (a box sliding on a slope, a ball rolling
  // on a floor). The slack keeps the pairs passed over clear of any whose limit rounding could
  // bring to the step itself.
  const double cut = std::max(h, shortest) * (1 + 1e-9);
  touchingPiecesFound_ = false;
  // Read for every body while some are left out, the step limit of the pairs of the others is
  // found as well.
  const bool staying = everyBody && anyLeftOut;
  stayingLimit_ = HUGE_VAL;
  stayingPair_ = {kNone, kNone};
  const bool fastRun = bodies.FastRun();
  const bool acrossGaps = bodies.AcrossGaps();
  // Those whose swept boxes themselves overlap may limit the step.
  for (const auto& [ka, kb] : pairs_) {
    if (!Overlap(swept_[ka], swept_[kb])) continue;
    if (LeftOutPair(bodies, leavesOut, colliders[ka], colliders[kb])) continue;
    const bool stays = staying && !bodies.LeftOut().Contains(colliders[ka]) &&
                       !bodies.LeftOut().Contains(colliders[kb]);
    // The limit the pair may lower: a staying pair's is never below the whole one.
    const double& own = stays ? stayingLimit_ : limit;
    // Pairs that do not close (a crowd falling together) and pairs that cannot close faster than
    // the limit so far allows them (every pair may close by a tenth of the thinner outline) leave
    // the limit as it is, and are seen to without the square root of their closing speed.
    const double bound = ClosingSpeedBound(motions_[ka], motions_[kb]);
    if (!(bound > 0)) continue;
    const double thicknessA = bodies.Thickness(ka), thicknessB = bodies.Thickness(kb);
    const double thinner = std::min(thicknessA, thicknessB);
    if (0.1 * thinner >= own * bound) continue;
    // What any pair may close by within the step asked for is enough (a resting pile's pairs
    // barely move): the further gap a held pair may close by need not be looked for.
    if (0.1 * thinner >= cut * bound) continue;
    const int a = colliders[ka], b = colliders[kb];
    // A fast run holds every pair that has a row to its gap within the step: such a pair need
    // only not close from beyond the rows into contact within one step. A body sliding on a
    // fixed one takes such steps too: they follow a slide under constant forces exactly (see
    // Mechanics::FollowConstantSlides).
    const bool held = fastRun && !bodies.HeldByRecord(a) && !bodies.HeldByRecord(b);
    double closes = std::max(0.1 * thinner, held ? 0.9 * bodies.RowedGap(reach, a, b) : 0.0);
    if (acrossGaps) {
      // The outlines lie inside their boxes: they are at least as far apart as the boxes.
      const contact::Box& boxA = outlines_[ka];
      const contact::Box& boxB = outlines_[kb];
      const double dx = std::max({boxB.minX - boxA.maxX, boxA.minX - boxB.maxX, 0.0});
      const double dy = std::max({boxB.minY - boxA.maxY, boxA.minY - boxB.maxY, 0.0});
      closes = std::max(closes, std::hypot(dx, dy) + 0.1 * thinner);
    }
    // The bound is at least the closing speed.
    if (closes >= cut * bound) continue;
    const double closing = ClosingSpeed(motions_[ka], motions_[kb]);
    if (!(closing > 0) || closes >= cut * closing || !touchable(ka, kb)) continue;
    if (closes >= own * closing || !bodies.Collides(a, b)) continue;
    double value = closes / closing;
    // A body that slides on a fixed one, touching it where the step starts, may instead close
    // along the normal alone by what any pair may and its rows hold (not the gap of their
    // boxes: they touch), at the speed it closes along it: a ball sliding down a wall then
    // limits no step, while one pressed into it still does. In a fast run the slide must be
    // under constant forces: one whose forces change with where it is (a box on a spring) keeps
    // the steps its speed allows, which follow it as a constant-force slide is followed at any
    // step. An accurate run's steps follow any slide to the error asked.
    if (reach != nullptr) {
      const double along = ClosingAlongNormal(bodies, ka, kb);
      if (along < closing) {
        const double closesAlong =
            std::max(0.1 * thinner, held ? 0.9 * bodies.RowedGap(reach, a, b) : 0.0);
        if (closesAlong >= cut * along) continue;
        value = std::max(value, closesAlong / along);
        if (value >= own) continue;
      }
    }
    // The pair that sets the limit, the thinner body first.
    const bool aThinner = thicknessA <= thicknessB;
    const std::pair<int, int> pair{aThinner ? a : b, aThinner ? b : a};
    if (stays) {
      stayingLimit_ = value;
      stayingPair_ = pair;
      if (!(value < limit)) continue;
    }
    limit = value;
    limitingPair_ = pair;
  }
  // A limit just short of the step asked for would leave a sliver of it, which costs a whole
  // step more: the step is cut into equal parts instead, where they are few.
  auto parts = [&](double limit) {
    return limit < h && h < kMostEqualParts * limit ? h / std::ceil(h / limit) : limit;
  };
  stayingLimit_ = parts(stayingLimit_);
  return parts(limit);
}

// Two convex pieces lie on either side of a line across the normal their manifold was found
// with: a polygon's face holds its whole polygon on one side and the other piece's corners no
// nearer than their separation, and the nearest point of a polygon to a circle, or of two
// circles, does the same. Where they touch, a move along that line brings no point of either
// nearer the other: only their approach along the normal, and what their turning adds, closes
// them, whatever they slide by. Bodies of several pieces are met piece by piece, and another
// piece of one may lie ahead of the other along the line: their pairs are left as they are.
// Infinite where that says nothing.
double StepLimit::ClosingAlongNormal(const LimitedBodies& bodies, size_t ka, size_t kb) {
  const int a = bodies.Colliders()[ka], b = bodies.Colliders()[kb];
  if (bodies.Immobile(a) == bodies.Immobile(b)) return HUGE_VAL;
  const int sliding = bodies.Immobile(a) ? b : a;
  if (!bodies.SlidesUnderConstantForces(sliding)) return HUGE_VAL;
  if (!bodies.OnePiece(a) || !bodies.OnePiece(b)) return HUGE_VAL;
  const LargeVector<ContactManifold>& manifolds = bodies.Manifolds();
  if (!touchingPiecesFound_) {
    touchingPieces_.clear();
    for (size_t k = 0; k < manifolds.size(); ++k) {
      if (!(LeastSeparation(manifolds[k], bodies.Points()) <= bodies.TouchingGap())) continue;
      const int ma = manifolds[k].a, mb = manifolds[k].b;
      touchingPieces_.emplace_back(std::pair{std::min(ma, mb), std::max(ma, mb)},
                                   static_cast<int>(k));
    }
    std::sort(touchingPieces_.begin(), touchingPieces_.end());
    touchingPiecesFound_ = true;
  }
  const std::pair<int, int> key{std::min(a, b), std::max(a, b)};
  const auto found = std::lower_bound(touchingPieces_.begin(), touchingPieces_.end(),
                                      std::pair<std::pair<int, int>, int>{key, -1});
  if (found == touchingPieces_.end() || found->first != key) return HUGE_VAL;
  const ContactManifold& m = manifolds[static_cast<size_t>(found->second)];
  const Eigen::Vector2d normal = m.normal;
  const StepMotion& from = motions_[bodies.ColliderOf(m.a)];
  const StepMotion& to = motions_[bodies.ColliderOf(m.b)];
  // The approach along the normal changes evenly over the step, as ClosingSpeed takes it.
  auto approach = [&](const double* va, const double* vb) {
    return -(normal.x() * (vb[0] - va[0]) + normal.y() * (vb[1] - va[1]));
  };
  const double along = std::max({approach(from.now, to.now), approach(from.end, to.end), 0.0});
  return along + from.turning + to.turning;
}

double StepLimit::TakeStayingLimit() {
  limitingPair_ = stayingPair_;
  return stayingLimit_;
}

bool StepLimit::InsideSweptBoxes(const std::vector<contact::Box>& boxes) const {
  if (!pairsValid_ || swept_.size() != boxes.size()) return false;
  const double slack = slack_;
  bool inside = true;
  for (size_t k = 0; k < boxes.size(); ++k) {
    const contact::Box& box = boxes[k];
    const contact::Box& swept = swept_[k];
    inside &= (box.minX >= swept.minX - slack) & (box.minY >= swept.minY - slack) &
              (box.maxX <= swept.maxX + slack) & (box.maxY <= swept.maxY + slack);
  }
  return inside;
}

bool StepLimit::Island(const LimitedBodies& bodies, std::vector<int>& moving,
                       std::vector<int>& fixed) const {
  moving.clear();
  fixed.clear();
  if (!pairsValid_ || limitingPair_.first == kNone) return false;
  const int first = bodies.Moves(limitingPair_.first) ? limitingPair_.first : limitingPair_.second;
  if (!bodies.Moves(first)) return false;
  const std::vector<int>& colliders = bodies.Colliders();
  // The island grows through the pairs whose swept boxes, grown by the slack, meet: those are
  // all the pairs the searches inside the step may find.
  std::vector<char>& in = inIsland_;
  detail::SetFlags(in, static_cast<size_t>(bodies.BodyCount()), 0);
  in[first] = 1;
  moving.push_back(first);
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [ka, kb] : pairs_) {
      const int a = colliders[ka], b = colliders[kb];
      if (in[a] == in[b] || !bodies.MayCollide(a, b)) continue;
      const int out = in[a] != 0 ? b : a;
      // A fixed body is listed, never taken in: it joins no two moving ones.
      if (!bodies.Moves(out)) {
        fixed.push_back(out);
        continue;
      }
      in[out] = 1;
      moving.push_back(out);
      grew = true;
    }
  }
  std::sort(moving.begin(), moving.end());
  std::sort(fixed.begin(), fixed.end());
  fixed.erase(std::unique(fixed.begin(), fixed.end()), fixed.end());
  for (int i : moving)
    if (bodies.Asleep(i)) {
      moving.clear();
      fixed.clear();
      return false;
    }
  return true;
}

}  // namespace yb::dynamics
