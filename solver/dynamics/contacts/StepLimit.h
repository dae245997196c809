#pragma once
// The longest step over which no body can pass through another. Only pairs that can meet within
// the step limit it: each body's box grows by twice the way its outline can travel in the step,
// and a pair whose grown (swept) boxes overlap may close by a tenth of the thinner outline per
// step (in a fast run, by most of the distance at which points have rows, where that is more). A
// fast body far from everything, or bodies at rest on each other, leave the step as it is. The
// pairs whose swept boxes meet are also all the pairs a search inside the step can find, and the
// island of bodies a limiting pair can reach within it.

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/contact/BroadPhase.h"
#include "solver/dynamics/LargeBuffer.h"
#include "solver/dynamics/Model.h"
#include "solver/dynamics/contacts/Colliders.h"
#include "solver/dynamics/contacts/ContactSet.h"
#include "solver/dynamics/contacts/LeftOutBodies.h"
#include "solver/dynamics/contacts/StepSearchPairs.h"
#include "solver/dynamics/contacts/TouchableBodies.h"
#include "solver/dynamics/kinematics/StepMotion.h"

namespace yb::dynamics {

class Kinematics;

// The bodies and contacts the step limit reads: colliders by their places among the colliders,
// bodies by their indices in the model. The colliders and the bodies' motion it reads in place;
// what other stages hold of the bodies (sleep, the search where they stand, the rows) through
// the virtual functions, which Mechanics gives.
class LimitedBodies {
 public:
  LimitedBodies(const dynamics::Colliders& colliders, const Kinematics& kin,
                const LeftOutBodies& leftOut, const LargeVector<ContactManifold>& manifolds,
                const LargeVector<ContactPoint>& points)
      : set_(colliders), kin_(kin), leftOut_(leftOut), manifolds_(manifolds), points_(points) {}
  LimitedBodies(const LimitedBodies&) = delete;
  LimitedBodies& operator=(const LimitedBodies&) = delete;
  // The body of each collider.
  const std::vector<int>& Colliders() const { return set_.Bodies(); }
  // The bodies left out of the contacts (a world of their own takes their step).
  const LeftOutBodies& LeftOut() const { return leftOut_; }
  // The contact manifolds found where the step starts, with their points: each one's bodies (the
  // normal runs from the first to the second), its normal, and its points' separations.
  const LargeVector<ContactManifold>& Manifolds() const { return manifolds_; }
  const LargeVector<ContactPoint>& Points() const { return points_; }

  int BodyCount() const;
  // Whether the body is free (not fixed).
  bool Moves(int body) const;
  // Per collider, how fast any point of its outline can move during a step of length h (0 for a
  // fixed body) and how its body moves, written into `speeds` and `motions` (as long as the
  // colliders) at once: every step limit reads every collider.
  void MotionsOver(double h, std::vector<double>& speeds, std::vector<StepMotion>& motions) const;
  // The box around the body's outline where it is now.
  contact::Box OutlineBox(int body) const;
  // Whether the body's outline is one convex piece.
  bool OnePiece(int body) const;
  // The collider of a body.
  int ColliderOf(int body) const { return set_.Of(body); }
  // Per collider: the thickness of its outline; the velocity of its centre where the step starts
  // (zero for a fixed one); the centre of its outline in the world, and its radius where the
  // outline is one circle (negative where it is not).
  double Thickness(size_t collider) const { return set_.Collider(collider).thickness; }
  Eigen::Vector2d Velocity(size_t collider) const;
  Eigen::Vector2d Centre(size_t collider) const;
  double Radius(size_t collider) const { return set_.Collider(collider).radius; }
  // Whether two bodies may collide at all, as the groups and joints say.
  bool MayCollide(int a, int b) const { return set_.MayCollide(a, b); }

  // How near two outlines come before their points are followed.
  virtual double Margin() const = 0;
  // Of the search made where the bodies stand, per collider: the box of its outline, and how far
  // out its points were followed. Null where no search was made there.
  virtual const std::vector<contact::Box>* OutlinesHere() const = 0;
  virtual const std::vector<double>* ReachHere() const = 0;

  // Whether the body is fixed or asleep; whether it sleeps.
  virtual bool Immobile(int body) const = 0;
  virtual bool Asleep(int body) const = 0;
  // Whether two bodies can collide as they stand (not both fixed or asleep).
  virtual bool Collides(int a, int b) const = 0;

  // Whether the run is a fast one (it holds every pair that has a row to its gap within the
  // step), and whether a record holds the body (its pairs are not held so).
  virtual bool FastRun() const = 0;
  virtual bool HeldByRecord(int body) const = 0;
  // How far apart a contact point of two bodies may be and still have a row, given the reach of
  // the search made where they stand (null where none was).
  virtual double RowedGap(const std::vector<double>* reach, int a, int b) const = 0;
  // Whether a pair whose outline boxes stand apart may close by that gap too.
  virtual bool AcrossGaps() const = 0;
  // Whether the body's slide on fixed ones is followed to the same end at any step: in a fast
  // run, one under forces that have not changed since the step before; in an accurate run, any.
  virtual bool SlidesUnderConstantForces(int body) const = 0;
  // The separation within which a contact point touches.
  virtual double TouchingGap() const = 0;

 protected:
  ~LimitedBodies() = default;

 private:
  const dynamics::Colliders& set_;
  const Kinematics& kin_;
  const LeftOutBodies& leftOut_;
  const LargeVector<ContactManifold>& manifolds_;
  const LargeVector<ContactPoint>& points_;
};

// The pairs of colliders the search keeps from search to search, as the step limit brings them
// up to its swept boxes, lists its own pairs from them and has them weighed against those.
class LimitedSearch {
 public:
  LimitedSearch() = default;
  LimitedSearch(const LimitedSearch&) = delete;
  LimitedSearch& operator=(const LimitedSearch&) = delete;
  // Brings the kept pairs up to the boxes given, one per collider.
  virtual void KeepPairsNear(const std::vector<contact::Box>& boxes) = 0;
  // The kept pairs, by places among the colliders, in ascending order.
  virtual const std::vector<std::pair<int, int>>& Pairs() const = 0;
  // Weighs the kept pairs against the `listed` of them the step limit listed.
  virtual void DropStalePairs(size_t listed) = 0;

 protected:
  ~LimitedSearch() = default;
};

class StepLimit {
 public:
  // The longest step, up to h, over which no body can pass through another (see
  // Mechanics::ContactStepLimit), found in the three parts below, with the search's kept pairs
  // brought up to the swept boxes between the first two and weighed once the step's pairs are
  // listed. Infinite where nothing can limit the step.
  double Find(const LimitedBodies& bodies, LimitedSearch& search, double h, double shortest,
              bool everyBody);
  // A step limit for a step of length h is found in three parts, and the search's kept pairs
  // are brought up to the swept boxes between the first two:
  // 1. Per collider: its outline's box where the step starts, its speed and motion over the step
  //    and its box swept over the step. False, with no pairs listed and no limiting pair, where
  //    nothing can limit the step (no colliders, or no step).
  bool Sweep(const LimitedBodies& bodies, double h);
  // 2. The kept pairs (by places among the colliders) whose swept boxes overlap once grown by the
  //    slack, in order, and of them those a search inside the step can find near. Gives how many
  //    were listed.
  size_t ListPairs(const LimitedBodies& bodies, const std::vector<std::pair<int, int>>& kept,
                   double h);
  // 3. The limit, for the pairs listed (see Mechanics::ContactStepLimit): `shortest` is the
  //    shortest step the caller takes, and `everyBody` reads the pairs of the bodies left out as
  //    well, finding the limit of the others' pairs too (TakeStayingLimit).
  double Limit(const LimitedBodies& bodies, double h, double shortest, bool everyBody);

  // After a limit for every body while some were left out: the limit of the pairs of the others,
  // and the pair that set it becomes the limiting pair.
  double TakeStayingLimit();
  // The pair of bodies that set the last limit, the thinner first (model indices; kNone when no
  // pair limited the step).
  std::pair<int, int> LimitingPair() const { return limitingPair_; }
  // The moving bodies that can meet the moving body of the limiting pair within the step, one
  // through another, and the fixed ones any of them may meet (see Mechanics::StepIsland). False,
  // and nothing found, where no pair set the limit or a body of that island sleeps.
  bool Island(const LimitedBodies& bodies, std::vector<int>& moving, std::vector<int>& fixed) const;

  // Whether the pairs stand as the last step limit listed them; they no longer do once the
  // bodies left out change.
  bool PairsValid() const { return pairsValid_; }
  void ForgetPairs() { pairsValid_ = false; }
  // The kept pairs whose swept boxes overlap once grown by the slack, in order: a search whose
  // boxes all lie in their swept ones so grown need look at no other pair.
  const std::vector<std::pair<int, int>>& Pairs() const { return pairs_; }
  // Those of them a search inside the step can find near (contacts/StepSearchPairs.h).
  const std::vector<std::pair<int, int>>& SearchPairs() const { return searchPairs_.Pairs(); }
  // Per collider, its box swept over the step.
  const std::vector<contact::Box>& SweptBoxes() const { return swept_; }
  // Whether every box lies in its swept one grown by the slack of the pairs listed.
  bool InsideSweptBoxes(const std::vector<contact::Box>& boxes) const;

  // How fast two outlines can close on each other during the step, and a bound at least as
  // large found without a square root.
  static double ClosingSpeed(const StepMotion& a, const StepMotion& b);
  static double ClosingSpeedBound(const StepMotion& a, const StepMotion& b);
  // Whether the boxes overlap once each is grown by `slack`. Inline: a crowd's every kept pair is
  // weighed by it without branches.
  static bool Overlap(const contact::Box& a, const contact::Box& b, double slack = 0) {
    const double reach = 2 * slack;
    return !((a.maxX + reach < b.minX) | (b.maxX + reach < a.minX) | (a.maxY + reach < b.minY) |
             (b.maxY + reach < a.minY));
  }

 private:
  // How fast two colliders close along the normal where one slides on the other, fixed, under
  // constant forces, touching where the step starts; infinite where that says nothing.
  double ClosingAlongNormal(const LimitedBodies& bodies, size_t ka, size_t kb);

  // Per collider, as the last Sweep found them: its motion, its outline's box where the step
  // starts, its outline's speed over the step (0 for a fixed one), and that box swept.
  std::vector<StepMotion> motions_;
  std::vector<contact::Box> outlines_;
  std::vector<double> speeds_;
  std::vector<contact::Box> swept_;
  std::vector<std::pair<int, int>> pairs_;
  double slack_ = 0;
  bool pairsValid_ = false;
  // The pairs a search inside the step can find near, and the bodies something can meet in it.
  StepSearchPairs searchPairs_;
  TouchableBodies touchable_;
  // Per touching manifold, its pair of bodies (the lesser first) and the manifold, sorted: made
  // by ClosingAlongNormal when a limit first asks it.
  std::vector<std::pair<std::pair<int, int>, int>> touchingPieces_;
  bool touchingPiecesFound_ = false;
  std::pair<int, int> limitingPair_{kNone, kNone};
  // The limit of the pairs of the bodies not left out, and the pair that set it.
  double stayingLimit_ = HUGE_VAL;
  std::pair<int, int> stayingPair_{kNone, kNone};
  mutable std::vector<char> inIsland_;  // buffer of Island
};

}  // namespace yb::dynamics
