#include "solver/dynamics/projection/PositionProjection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "solver/contact/KeyCursor.h"

namespace yb::dynamics {

namespace {

// The Newton steps a projection takes before it tries again from where it began, and again before
// it gives up.
constexpr int kProjectionSteps = 100;
// The halvings of one step before the projection takes the next whatever it gives.
constexpr int kMostHalvings = 20;
// A projection's Newton step after which the sum of squared residuals is more than this many times
// what it was before went far off, rather than merely meeting new contacts on the way.
constexpr double kFarOff = 1e4;

}  // namespace

bool PositionProjection::Holds(const ContactKey& point) const {
  return std::binary_search(held_.begin(), held_.end(), point);
}

// Newton steps on the positions; a step that makes the residuals worse is halved, so a state far
// off the constraints (a long fixed step) still comes back.
double PositionProjection::Project(ProjectedPositions& view, Eigen::VectorXd& state,
                                   double tolerance) {
  Begin(view, state);
  for (int iteration = 0; iteration < 2 * kProjectionSteps; ++iteration) {
    Measure(view, state, iteration);
    if (residual_ <= tolerance) break;
    if (iteration == kProjectionSteps) {
      if (!TryAgain(view, state, tolerance)) break;
      continue;
    }
    // The Newton direction always lowers the sum of squared residuals, so that sum decides. On
    // the second try it is the sum over the rows the last step solved for (the joints' and the
    // contacts held): a contact that step drove in for the first time joins the next step's rows
    // rather than undo the step, which would only come back to where it was.
    const double merit = g_.head(static_cast<int>(rows_.size())).squaredNorm();
    const double solvedFor = giveBackHolds_ ? SolvedForMerit(view) : merit;
    if (LetGoWhereStuck(view, solvedFor)) {
      StepAfresh();
      continue;
    }
    Hold(view, rows_);
    if (HalveStep(view, state, merit, solvedFor)) continue;
    TakeStep(view, state, merit, iteration);
  }
  Finish(view, state, tolerance);
  return residual_;
}

void PositionProjection::Begin(ProjectedPositions& view, const Eigen::VectorXd& state) {
  residual_ = 0;
  worstRow_ = -1;
  moved_ = true;
  // Near a stretched run of links a full step can overshoot by far more than the residual it
  // corrects, and the next full step again: a step that had to be halved leaves the next ones
  // as short, and each that did not lets them grow back (reach_).
  StepAfresh();
  held_.clear();
  heldBeforeStep_.clear();
  heldAtStart_.clear();
  flagsStand_ = false;
  sunk_ = sunkAtStart_ = false;
  // Where the steps start, and what they hold there, for a second try (see TryAgain).
  start_ = state.head(view.DofCount());
  giveBackHolds_ = false;
}

// The bodies put where `state` says: the rows and flags stand for where they were.
void PositionProjection::BodiesMoved(ProjectedPositions& view, const Eigen::VectorXd& state) {
  view.MoveBodies(state);
  moved_ = true;
  flagsStand_ = false;
}

// The next Newton step taken whole, as if none came before it.
void PositionProjection::StepAfresh() {
  lastStep_.resize(0);
  previous_ = HUGE_VAL;
  halvings_ = 0;
  reach_ = 1;
}

void PositionProjection::Measure(ProjectedPositions& view, const Eigen::VectorXd& state,
                                 int iteration) {
  view.BuildRows();
  moved_ = false;
  if (iteration == 0) {
    view.RefreshContacts();
    flagsVelocities_ = state.tail(view.DofCount());
    flagsStand_ = true;
  }
  HoldSunk(view, iteration);
  view.SelectRows();
  GatherRows(view);
}

// Points sunk in and opening slowly where the projection begins, or driven in by its own steps
// (a fast run's), are held.
void PositionProjection::HoldSunk(ProjectedPositions& view, int iteration) {
  if (iteration == 0) {
    sunk_ = FindSunk(view, sunkRows_);
    if (sunk_) Hold(view, sunkRows_);
    heldAtStart_ = held_;
    sunkAtStart_ = sunk_;
    return;
  }
  // (Where the first try ran out, the rows are only measured: see TryAgain.)
  if (!view.HoldsDrivenIn() || iteration == kProjectionSteps) return;
  if (!FindDrivenIn(view, sunkRows_)) return;
  Hold(view, sunkRows_);
  sunk_ = true;
}

// A fast step may leave a point sunk in by up to its overlap and opening, too slowly to be out of
// it within a frame: it counts as opening, so no solve takes part in it, yet the projection of
// the positions must still bring it out. Left out, it would be pressed further in at every
// step by the bodies the projection moves off their other contacts, while its neighbours took
// its load.
bool PositionProjection::FindSunk(const ProjectedPositions& view, std::vector<int>& sunk) {
  sunkDepths_.clear();
  const SunkContacts contacts = view.Contacts();
  // A point sunk in and not touching is one of those the flags found leaving.
  if (!view.HoldsDrivenIn() || contacts.leaving.empty()) return false;
  sunk.clear();
  for (const ContactPoint& p : view.Points()) {
    if (p.row < 0) continue;
    const Row& row = view.Rows()[p.row];
    if (row.candidate || row.g >= -contacts.gap) continue;
    sunkDepths_.emplace_back(p.key, row.g);
    if (RowRate(row, view.Entries(), contacts.velocity) * contacts.frameStep >= -row.g) continue;
    sunk.push_back(p.row);
  }
  if (sunkDepths_.empty()) return false;
  contact::SortKept(sunkDepths_);
  return !sunk.empty();
}

// The points the projection's own steps have driven in (apart where it began, or deeper than
// they were), held from then on as the sunk ones are: it moves the bodies to bring their other
// contacts onto their surfaces, and would otherwise push them into one it had not yet met.
bool PositionProjection::FindDrivenIn(const ProjectedPositions& view,
                                      std::vector<int>& driven) const {
  const SunkContacts contacts = view.Contacts();
  if (view.Points().empty()) return false;
  driven.clear();
  contact::KeyCursor before(sunkDepths_, contact::FirstOf{});
  for (const ContactPoint& p : view.Points()) {
    if (p.row < 0) continue;
    const Row& row = view.Rows()[p.row];
    if (row.candidate || row.g >= -contacts.gap || HeldPoint(view, row)) continue;
    if (before.Contains(p.key) && row.g >= contact::ValueOr0(before, p.key) - contacts.gap)
      continue;
    driven.push_back(p.row);
  }
  return !driven.empty();
}

void PositionProjection::FindSunkRows(const ProjectedPositions& view) {
  sunkRows_.clear();
  for (const ContactPoint& p : view.Points())
    if (p.row >= 0 && !view.Rows()[p.row].candidate && HeldPoint(view, view.Rows()[p.row]))
      sunkRows_.push_back(p.row);
}

void PositionProjection::GatherRows(const ProjectedPositions& view) {
  const std::vector<int>& solveRows = view.SolveRows();
  rows_.clear();
  g_.resize(static_cast<int>(solveRows.size()));
  residual_ = 0;
  for (int i : solveRows) {
    const PositionRow row = view.Row(i);
    if (row.saturated) continue;
    if (!row.position) {
      // A drive's coordinate stays where its own goal took it: the correction moves the
      // other coordinates, so a velocity motor's crank does not fall behind its angle.
      if (row.oneSided) continue;
      g_[static_cast<int>(rows_.size())] = 0;
      rows_.push_back(i);
      continue;
    }
    // A contact brought onto its surface stays held there for the rest of the projection:
    // let go once it is out, it would be pushed back in by its neighbours, and a pile would
    // take a step for every contact passed to and fro between them.
    if (row.oneSided && row.g >= 0 && !Held(row)) continue;
    g_[static_cast<int>(rows_.size())] = row.g;
    // A contact within what its projection can reach counts as closed (see `reachable`).
    const bool reached = row.contact && std::abs(row.g) <= row.reachable;
    if (!reached && std::abs(row.g) > residual_) {
      residual_ = std::abs(row.g);
      worstRow_ = i;
    }
    rows_.push_back(i);
  }
  if (!sunk_) return;
  FindSunkRows(view);
  g_.conservativeResize(static_cast<int>(rows_.size() + sunkRows_.size()));
  for (int i : sunkRows_) {
    const double g = view.Row(i).g;
    g_[static_cast<int>(rows_.size())] = g;
    if (std::abs(g) > residual_) residual_ = std::abs(g);
    rows_.push_back(i);
  }
}

// The steps ran out short of the constraints, and not on a contact held open by a hair (see
// MissedByRows): a step that overshot held contacts it had driven in, and the halvings that
// brought the bodies back kept them, so that later steps pull against rows no positions meet
// together. Where the steps held contacts, they start again from where they began, each step
// undone giving back what it held. Only a projection that would fail tries this: a step that
// met contacts nearby keeps them held on the first try, which spares a pile the steps of
// passing each contact to and fro between its neighbours.
bool PositionProjection::TryAgain(ProjectedPositions& view, Eigen::VectorXd& state,
                                  double tolerance) {
  if (held_ == heldAtStart_ || MissedByRows(view) <= tolerance) return false;
  giveBackHolds_ = true;
  state.head(view.DofCount()) = start_;
  BodiesMoved(view, state);
  held_ = heldAtStart_;
  sunk_ = sunkAtStart_;
  StepAfresh();
  view.ForgetFactorisation();
  return true;
}

// On the second try, steps halved to nothing, or that take off less than half of what is left,
// hold contacts that no positions close together: those standing open are let go, and the steps
// start afresh from here.
bool PositionProjection::LetGoWhereStuck(const ProjectedPositions& view, double solvedFor) {
  const bool crawling = solvedFor > 0.5 * previous_ && solvedFor <= previous_;
  return giveBackHolds_ && lastStep_.size() == view.DofCount() &&
         ((solvedFor > previous_ && halvings_ == kMostHalvings) || crawling) &&
         LetGoOfOpenHolds(view);
}

bool PositionProjection::HalveStep(ProjectedPositions& view, Eigen::VectorXd& state, double merit,
                                   double solvedFor) {
  const bool worse =
      solvedFor > previous_ && halvings_ < kMostHalvings && lastStep_.size() == view.DofCount();
  if (!worse) return false;
  // A step that took the bodies far off (nearly dependent rows of a crowd) held the contacts it
  // met there: kept, they would pull bodies onto neighbours they have come nowhere near, rows no
  // positions can meet, and the projection would halve its steps to nothing. A step that only
  // met contacts nearby keeps them held.
  if (giveBackHolds_ || merit > kFarOff * previous_) held_ = heldBeforeStep_;
  lastStep_ *= 0.5;
  state.head(view.DofCount()) -= lastStep_;
  ++halvings_;
  BodiesMoved(view, state);
  return true;
}

void PositionProjection::TakeStep(ProjectedPositions& view, Eigen::VectorXd& state, double merit,
                                  int iteration) {
  // A step factorises J W J' where the bodies are; later steps keep that factorisation while
  // the rows are the same and it still gains two digits of the residual per step (the Jacobian
  // then changes only by the small corrections).
  const bool slow = merit > 1e-4 * previous_;
  previous_ = merit;
  reach_ = halvings_ > 0 ? std::ldexp(reach_, -halvings_) : std::min(1.0, 2 * reach_);
  halvings_ = 0;
  const int n = static_cast<int>(rows_.size());
  // The first step may start from the last evaluation's factorisation of the same rows.
  const bool fresh =
      iteration == 0 && !(view.FactorisationStands() && rows_ == view.FactorisedRows());
  if (fresh || slow || rows_ != view.FactorisedRows()) view.Factorise(rows_);
  g_.conservativeResize(n);
  const Eigen::VectorXd& delta = view.Solve(g_);
  const int dofCount = view.DofCount();
  lastStep_.setZero(dofCount);
  const std::pair<int, double>* entries = view.Entries();
  const Eigen::VectorXd& invMass = view.InvMass();
  for (int k = 0; k < n; ++k) {
    const PositionRow row = view.Row(rows_[k]);
    const double part = reach_ * delta[k];
    for (int i = row.begin; i < row.begin + row.count; ++i)
      lastStep_[entries[i].first] -= invMass[entries[i].first] * entries[i].second * part;
  }
  heldBeforeStep_ = held_;
  state.head(dofCount) += lastStep_;
  BodiesMoved(view, state);
}

void PositionProjection::Finish(ProjectedPositions& view, Eigen::VectorXd& state,
                                double tolerance) {
  view.WarnInconsistent(residual_ > tolerance ? worstRow_ : -1, tolerance);
  if (moved_) {
    view.BuildRows();
    view.SelectRows();
  }
  // The steps ran out on a contact they held at its surface, which the rows around it keep open
  // by a hair: one-sided, it is met open, and the bodies are on their constraints after all.
  if (residual_ > tolerance) residual_ = std::min(residual_, MissedByRows(view));
  view.ProjectVelocities(state);
  // The rows were built at these positions; only the velocities changed since, if anything did:
  // a resting pile's impacts and velocity projection often change nothing, and the flags are
  // then those the first refresh made.
  const int dofCount = view.DofCount();
  flagsStand_ = flagsStand_ && flagsVelocities_.size() == dofCount &&
                (dofCount == 0 || std::memcmp(flagsVelocities_.data(), state.data() + dofCount,
                                              sizeof(double) * dofCount) == 0);
  view.Accept(state, flagsStand_);
}

void PositionProjection::Hold(const ProjectedPositions& view, const std::vector<int>& rows) {
  const size_t before = held_.size();
  for (int i : rows) {
    const PositionRow row = view.Row(i);
    if (row.point != nullptr) held_.push_back(*row.point);
  }
  if (held_.size() == before) return;
  std::sort(held_.begin(), held_.end());
  held_.erase(std::unique(held_.begin(), held_.end()), held_.end());
}

// The contacts among the rows of the step held that stand open beyond what the projection can
// reach let go; whether there were any.
bool PositionProjection::LetGoOfOpenHolds(const ProjectedPositions& view) {
  bool let = false;
  for (int i : rows_) {
    const PositionRow row = view.Row(i);
    if (row.point == nullptr || row.g <= row.reachable) continue;
    const auto at = std::lower_bound(held_.begin(), held_.end(), *row.point);
    if (at == held_.end() || *at != *row.point) continue;
    held_.erase(at);
    let = true;
  }
  return let;
}

// The sum of the squared residuals of the rows of the step that the projection solved for in its
// last step: the joints' and the contacts it holds (not those the step drove in).
double PositionProjection::SolvedForMerit(const ProjectedPositions& view) const {
  double sum = 0;
  for (size_t k = 0; k < rows_.size(); ++k) {
    const PositionRow row = view.Row(rows_[k]);
    if (!row.contact || Held(row)) sum += g_[static_cast<int>(k)] * g_[static_cast<int>(k)];
  }
  return sum;
}

// The most any position row the projection meets misses by where the bodies stand: a one-sided
// row only by how far it is sunk, a contact not where it is within what its projection can reach
// (see `reachable`). The sunk points it holds count as the rows it solves.
double PositionProjection::MissedByRows(const ProjectedPositions& view) {
  double missed = 0;
  auto miss = [&](const PositionRow& row) {
    if (row.saturated || !row.position) return;
    const double off = row.oneSided ? std::max(-row.g, 0.0) : std::abs(row.g);
    if (row.contact && off <= row.reachable) return;
    missed = std::max(missed, off);
  };
  for (int i : view.SolveRows())
    miss(view.Row(i));
  FindSunkRows(view);
  for (int i : sunkRows_)
    miss(view.Row(i));
  return missed;
}

}  // namespace yb::dynamics
