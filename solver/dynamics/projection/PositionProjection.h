#pragma once
// The projection of the positions onto the position rows after an accepted step, then of the
// velocities: Newton steps in the mass metric, each halved where it makes the residuals worse,
// the later ones shortened after a halving and let grow back, and a second try from where the
// steps began where the first held contacts no positions close together. The contacts it brings
// onto their surfaces it holds there for the rest of the projection. Each step builds and
// selects the rows, the first refreshes the contacts and holds the points sunk in (found among
// the rows and points read in place), and the factorisation of J W J' and its solves are
// asked for through ProjectedPositions, which also resolves the impacts and projects the
// velocities at the end.

#include <utility>
#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/LargeBuffer.h"
#include "solver/dynamics/contacts/ContactKey.h"
#include "solver/dynamics/contacts/ContactSet.h"
#include "solver/dynamics/rows/Row.h"

namespace yb::dynamics {

// One row as the projection of the positions reads it.
struct PositionRow {
  int begin = 0, count = 0;  // Jacobian entries
  // The key of the point of a contact's normal row, which the projection may hold; else null.
  const ContactKey* point = nullptr;
  double g = 0;           // position residual, or one-sided gap
  double reachable = 0;   // a contact's: the overlap its projection can always bring it within
  bool contact = false;   // a contact's row, normal or friction
  bool position = false;  // a position row (else a velocity or acceleration row)
  bool oneSided = false;
  bool saturated = false;
};

// What the projection reads, besides the rows and points, to find the points sunk in.
struct SunkContacts {
  // The points within the contact gap at the last state and opening, sorted.
  const std::vector<ContactKey>& leaving;
  const Eigen::VectorXd& velocity;  // per coordinate
  double gap;                       // the contact gap
  double frameStep;
};

// What the projection of the positions reads of the rows (by their index among all rows) and
// asks of the rest of the solver at each of its steps. The rows and the contact points are
// handed over whole and read in place (each step reads every row of the solve several times);
// the lists are read as each step's build left them.
class ProjectedPositions {
 public:
  // `holdsDrivenIn`: each step holds the points it drove in (a fast run with a frame step).
  ProjectedPositions(const Eigen::VectorXd& invMass, int dofCount, bool holdsDrivenIn,
                     const LargeVector<dynamics::Row>& rows,
                     const LargeVector<ContactPoint>& points)
      : invMass_(invMass),
        dofCount_(dofCount),
        holdsDrivenIn_(holdsDrivenIn),
        rows_(rows),
        points_(points) {}
  ProjectedPositions(const ProjectedPositions&) = delete;
  ProjectedPositions& operator=(const ProjectedPositions&) = delete;
  // Per coordinate.
  const Eigen::VectorXd& InvMass() const { return invMass_; }
  int DofCount() const { return dofCount_; }
  bool HoldsDrivenIn() const { return holdsDrivenIn_; }

  // Every row, by its index, and the contacts' points, as the last build left them.
  const LargeVector<dynamics::Row>& Rows() const { return rows_; }
  const LargeVector<ContactPoint>& Points() const { return points_; }
  PositionRow Row(int row) const {
    const dynamics::Row& r = rows_[row];
    PositionRow projected;
    projected.begin = r.begin;
    projected.count = r.count;
    if (r.contact >= 0 && !r.friction) projected.point = &points_[r.contact].key;
    projected.g = r.g;
    projected.reachable = r.reachable;
    projected.contact = r.contact >= 0;
    projected.position = r.level == RowLevel::Position;
    projected.oneSided = r.oneSided;
    projected.saturated = r.saturated;
    return projected;
  }
  // Every row's Jacobian entries (coordinate, value), as the last build made them.
  virtual const std::pair<int, double>* Entries() const = 0;
  // The rows of the last selection: active and independent.
  virtual const std::vector<int>& SolveRows() const = 0;
  // Puts the bodies where the first DofCount() values of `state` say.
  virtual void MoveBodies(const Eigen::VectorXd& state) = 0;
  virtual void BuildRows() = 0;
  // Selects the rows to solve of those built, unless the build kept the last selection.
  virtual void SelectRows() = 0;
  // Where the projection begins: refreshes which contacts touch, reports overlaps and
  // remembers the points closed before the steps move the bodies.
  virtual void RefreshContacts() = 0;
  // The contacts' points and rows as the last build left them.
  virtual SunkContacts Contacts() const = 0;
  // The rows the factorisation in use was made for, and whether it is that of the last
  // evaluation's positions, which the first step may start from.
  virtual const std::vector<int>& FactorisedRows() const = 0;
  virtual bool FactorisationStands() const = 0;
  // Factorises J W J' over the rows where the bodies stand.
  virtual void Factorise(const std::vector<int>& rows) = 0;
  // The bodies went back to where the steps began: the factorisation of the last evaluation no
  // longer stands for them.
  virtual void ForgetFactorisation() = 0;
  // (J W J') x = g with the factorisation in use; the answer stands until the next solve.
  virtual const Eigen::VectorXd& Solve(const Eigen::VectorXd& g) = 0;
  // Warns of the record of `worstRow` (none where -1, or a contact's), and of every record whose
  // row left out as redundant misses by more than `tolerance` now the others hold.
  virtual void WarnInconsistent(int worstRow, double tolerance) = 0;
  // The impacts at the projected positions, then the projection of the velocities.
  virtual void ProjectVelocities(Eigen::VectorXd& state) = 0;
  // Takes up the projected state; `flagsStand`: the contacts' flags were refreshed at its rows
  // and velocities.
  virtual void Accept(Eigen::VectorXd& state, bool flagsStand) = 0;

 protected:
  ~ProjectedPositions() = default;

 private:
  const Eigen::VectorXd& invMass_;
  int dofCount_;
  bool holdsDrivenIn_;
  const LargeVector<dynamics::Row>& rows_;
  const LargeVector<ContactPoint>& points_;
};

class PositionProjection {
 public:
  // Moves the positions of `state`, then its velocities, onto the rows; returns the largest
  // position residual left (at most `tolerance` where the projection met the rows).
  double Project(ProjectedPositions& view, Eigen::VectorXd& state, double tolerance);
  // The contact points the last projection brought onto their surfaces and held there, sorted.
  const std::vector<ContactKey>& Held() const { return held_; }
  bool Holds(const ContactKey& point) const;

 private:
  void Begin(ProjectedPositions& view, const Eigen::VectorXd& state);
  void BodiesMoved(ProjectedPositions& view, const Eigen::VectorXd& state);
  void StepAfresh();
  // Builds the rows where the bodies stand, holds what sinks, and gathers the rows the step
  // solves for with their residuals.
  void Measure(ProjectedPositions& view, const Eigen::VectorXd& state, int iteration);
  void HoldSunk(ProjectedPositions& view, int iteration);
  // The rows of the points sunk in and opening too slowly to be out within a frame (where the
  // projection begins), or of those its own steps drove in (after a step), none of them held
  // yet, into `rows`: whether there are any.
  bool FindSunk(const ProjectedPositions& view, std::vector<int>& rows);
  bool FindDrivenIn(const ProjectedPositions& view, std::vector<int>& rows) const;
  // The rows of the held points that no solve takes part in, into sunkRows_.
  void FindSunkRows(const ProjectedPositions& view);
  bool HeldPoint(const ProjectedPositions& view, const Row& row) const {
    return row.contact >= 0 && !row.friction && Holds(view.Points()[row.contact].key);
  }
  void GatherRows(const ProjectedPositions& view);
  bool Held(const PositionRow& row) const { return row.point != nullptr && Holds(*row.point); }
  // Where the first try ran out: starts again from where the steps began; false where it
  // does not.
  bool TryAgain(ProjectedPositions& view, Eigen::VectorXd& state, double tolerance);
  // On the second try, where the steps crawl: lets go of the holds standing open; whether any.
  bool LetGoWhereStuck(const ProjectedPositions& view, double solvedFor);
  // A step that made the residuals worse is halved; whether it was.
  bool HalveStep(ProjectedPositions& view, Eigen::VectorXd& state, double merit, double solvedFor);
  void TakeStep(ProjectedPositions& view, Eigen::VectorXd& state, double merit, int iteration);
  void Finish(ProjectedPositions& view, Eigen::VectorXd& state, double tolerance);
  void Hold(const ProjectedPositions& view, const std::vector<int>& rows);
  bool LetGoOfOpenHolds(const ProjectedPositions& view);
  double SolvedForMerit(const ProjectedPositions& view) const;
  double MissedByRows(const ProjectedPositions& view);

  std::vector<ContactKey> held_;  // sorted
  // The holds where the steps began, and before the last step taken (given back if that step
  // went far off).
  std::vector<ContactKey> heldAtStart_, heldBeforeStep_;
  std::vector<int> rows_, sunkRows_;  // the rows a step solves for; the held sunk ones
  Eigen::VectorXd g_;                 // their residuals
  Eigen::VectorXd lastStep_;
  Eigen::VectorXd start_;  // the positions the steps started from
  // The velocities the contacts' flags were refreshed with.
  Eigen::VectorXd flagsVelocities_;
  double residual_ = 0;
  int worstRow_ = -1;
  // The sum of squared residuals before the last step taken.
  double previous_ = 0;
  int halvings_ = 0;
  // The part of the Newton step taken (see Begin).
  double reach_ = 1;
  bool moved_ = false;  // the rows were built before the positions last changed
  // Whether the rows still stand where the contacts' flags were refreshed: no step moved the
  // bodies since.
  bool flagsStand_ = false;
  // Points sunk in and opening slowly, or driven in by the projection itself, are held; and
  // whether they were where the steps began.
  bool sunk_ = false, sunkAtStart_ = false;
  // The points sunk in where a fast run's projection began, and how deep, sorted.
  std::vector<std::pair<ContactKey, double>> sunkDepths_;
  // Whether a step undone for making the residuals worse gives back every contact it held.
  bool giveBackHolds_ = false;
};

}  // namespace yb::dynamics
