#include "solver/dynamics/impacts/Impacts.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "solver/contact/KeyCursor.h"
#include "solver/dynamics/PlanarMath.h"

namespace yb::dynamics {

using detail::kContactSpeed;
using detail::kInfinity;

namespace {

// Adds the row's impulse to the velocities (W J' times it), telling the contacts, and the queue
// where one orders the impacts, which coordinates it moved.
void AddImpulse(ImpactContacts& contacts, const ImpactContacts::Row& row, double impulse,
                Eigen::Ref<Eigen::VectorXd> velocity, ImpactQueue* queue) {
  const std::pair<int, double>* entries = contacts.Entries();
  const Eigen::VectorXd& invMass = contacts.InvMass();
  for (int i = row.begin; i < row.begin + row.count; ++i) {
    const int dof = entries[i].first;
    velocity[dof] += invMass[dof] * entries[i].second * impulse;
    contacts.Moved(dof, velocity[dof]);
    if (queue != nullptr) queue->Moved(dof);
  }
}

}  // namespace

// Impacts at the state a collision was located at, manifold by manifold, the fastest approach
// first: each manifold's points leave with their approach speed times the pair's elasticity
// (slower approaches stop), while the joints hold. One manifold at a time carries momentum
// along a row of bodies, as a Newton's cradle does; where nothing would bounce, an accurate run
// settles all its impacts at once instead (see below). Friction acts in the impact as it does in
// contact: the tangential impulse stops the slip where static friction can hold it (at most us
// times the normal impulse), else it is uk times the normal impulse against the slip.
void Impacts::Resolve(ImpactContacts& contacts, Eigen::VectorXd& state) {
  const ImpactContacts::Settings& setup = contacts.Setup();
  const double restSpeed = setup.restSpeed;
  ImpactQueue& queue = queue_;
  // A fast run leaves a point that was in contact and approaches too slowly to bounce to the
  // projection of the velocities that follows, which stops it as the impact would: struck one
  // by one, a pile's resting contacts would be passed over again and again for the small
  // approach its swept forces leave.
  queue.restingApproach = setup.fastRun ? restSpeed : 0.0;
  if (!queue.AnyApproaches(contacts)) return;
  queue.Begin(contacts);
  if (queue.Empty()) return;
  // The joints' rows take part in every impact; they are the same for all of them.
  std::vector<int>& jointRows = queue.jointRows;
  jointRows.clear();
  for (int i : contacts.SolveRows())
    if (contacts.RowAt(i).joint) jointRows.push_back(i);
  std::vector<int>& rows = queue.rows;
  Eigen::VectorXd &b = queue.b, &lower = queue.lower, &upper = queue.upper,
                  &impulse = queue.impulse;
  const int dofCount = contacts.DofCount();
  auto velocity = state.tail(dofCount);
  const int manifoldCount = static_cast<int>(contacts.ManifoldCount());
  const int limit = 20 * (manifoldCount + setup.pairsApart) + 20;
  // A pile struck at once passes its impacts up and down between its bodies, a smaller part each
  // round: one manifold at a time they settle slowly, and a crowd's may not within the limit at
  // all. Past a few rounds per manifold struck, once nothing left approaches fast enough to
  // bounce, what is left of an accurate run's is settled at once (SettleSlow); a fast run leaves
  // its resting approaches to its swept projection already.
  int struckManifolds = 0;
  for (int j = 0; j < manifoldCount; ++j) {
    const ImpactContacts::Manifold m = contacts.ManifoldAt(j);
    for (int k = m.first; k < m.first + m.count; ++k)
      if (queue.isStruck[k]) {
        ++struckManifolds;
        break;
      }
  }
  const int settleAfter = setup.fastRun ? limit : 4 * struckManifolds;
  // Where nothing struck would bounce, an accurate run settles it all at once from the start.
  // One manifold at a time, an impact meets the bodies it strikes as if they were free: a box
  // landing off centre on one that rests on the floor pushes the lower box down and turns it, the
  // floor's impact after it throws the lower box back up turning the other way, and impulses
  // that are never taken back leave the two rocking apart, or a pile chattering until its steps
  // shrink to nothing. A fast run goes on one manifold at a time: settled at once, the approaches
  // its step's projection gives back leave a frictionless stack rocking more, not less.
  if (!setup.fastRun && !queue.AnyBounces(contacts, restSpeed)) {
    SettleSlow(contacts, state);
    return;
  }
  for (int round = 0; round < limit; ++round) {
    const int worst = queue.Fastest();
    if (worst < 0) break;
    if (round >= settleAfter && queue.FastestRate() >= -restSpeed) {
      SettleSlow(contacts, state);
      break;
    }
    const ImpactContacts::Manifold m = contacts.ManifoldAt(worst);
    rows = jointRows;
    const int joints = static_cast<int>(rows.size());
    for (int k = m.first; k < m.first + m.count; ++k)
      if (contacts.Struck(k)) rows.push_back(contacts.PointAt(k).row);
    const int friction = m.frictionRow >= 0 ? static_cast<int>(rows.size()) : -1;
    if (friction >= 0) rows.push_back(m.frictionRow);
    const int n = static_cast<int>(rows.size());
    b.resize(n);
    lower.resize(n);
    upper.resize(n);
    for (int k = 0; k < n; ++k) {
      const ImpactContacts::Row row = contacts.RowAt(rows[k]);
      const double rate = contacts.RowRate(rows[k]);
      upper[k] = kInfinity;
      if (k < joints || k == friction) {
        b[k] = (k < joints ? row.velocityTarget : 0.0) - rate;
        lower[k] = -kInfinity;
        continue;
      }
      const double bounce =
          rate < -std::max(restSpeed, contacts.StepApproach(rows[k])) ? m.elasticity : 0.0;
      b[k] = -(1 + bounce) * std::min(rate, 0.0);
      lower[k] = 0;
    }
    // The friction bound follows the normal impulse, which the friction impulse changes in turn
    // (a corner struck obliquely): solve until they agree.
    bool sliding = false, agreed = false;
    double normal = 0, least = HUGE_VAL;
    for (int pass = 0; pass < kFrictionPasses && !agreed; ++pass) {
      contacts.SolveBounded(rows, b, lower, upper, impulse,
                            pass == 0 ? Passes::First : Passes::Again);
      double total = 0;
      for (int k = joints; k < n; ++k)
        if (k != friction) total += impulse[k];
      if (friction < 0) break;
      const double held = std::abs(impulse[friction]);
      sliding = sliding || held > m.staticFriction * total * (1 + 1e-12) + 1e-300;
      agreed = !sliding || (pass > 0 && std::abs(total - normal) <= 1e-13 * std::abs(total));
      normal = total;
      if (agreed) break;
      KeepLeastEnergetic(contacts, rows, impulse, velocity, least);
      lower[friction] = -m.kineticFriction * total;
      upper[friction] = m.kineticFriction * total;
    }
    if (friction >= 0 && !agreed) TakeLeastEnergeticIfGaining(contacts, rows, impulse, velocity);
    double total = 0;
    for (int k = joints; k < n; ++k)
      if (k != friction) total += impulse[k];
    for (int k = 0; k < n; ++k) {
      const ImpactContacts::Row row = contacts.RowAt(rows[k]);
      AddImpulse(contacts, row, impulse[k], velocity, &queue);
      if (k < joints || k == friction || impulse[k] == 0) continue;
      // The friction impulse is reported shared among the points as the normal one is.
      Eigen::Vector2d onB = impulse[k] * m.normal;
      if (friction >= 0 && total > 0) onB += impulse[friction] * impulse[k] / total * m.Tangent();
      recorded_.push_back(Impact{m.a, m.b, contacts.PointAt(row.contact).location, onB});
    }
    queue.Refresh(contacts);
  }
}

// Where a point held to its gap in the step has been struck at its end, the impulse that held
// it is given back first: the impact then meets the approach the bodies arrived with, and
// bounces, with friction in the impact, as a located one does. What the joints passed on of
// that impulse the impact's joint rows take up again.
void Impacts::GiveBackHeld(ImpactContacts& contacts, const HeldByKey& held,
                           const HeldByKey& arrivals, Eigen::VectorXd& state) {
  auto velocity = state.tail(contacts.DofCount());
  const std::pair<int, double>* entries = contacts.Entries();
  const Eigen::VectorXd& invMass = contacts.InvMass();
  contact::KeyCursor heldAt(held, contact::FirstOf{});
  contact::KeyCursor arrived(arrivals, contact::FirstOf{});
  const size_t points = contacts.PointCount();
  for (size_t k = 0; k < points; ++k) {
    const ImpactContacts::Point p = contacts.PointAt(k);
    if (p.row < 0 || !contacts.Struck(k)) continue;
    double impulse = contact::ValueOr0(heldAt, *p.key);
    if (impulse == 0) continue;
    const ImpactContacts::Row row = contacts.RowAt(p.row);
    // The projection held the point together with the rest of the pile, whose friction and
    // other points it stopped as well: its impulse alone, given back, could make the point
    // approach faster than it ever did, and the impact would throw it off with energy the step
    // never had. It is given back as far as the approach the point arrived with.
    double reach = 0;
    for (int i = row.begin; i < row.begin + row.count; ++i)
      reach += entries[i].second * entries[i].second * invMass[entries[i].first];
    const double arrival = std::min(contact::ValueOr0(arrived, *p.key), 0.0);
    if (reach > 0)
      impulse = std::min(impulse, std::max(contacts.RowRate(p.row) - arrival, 0.0) / reach);
    if (!(impulse > 0)) continue;
    for (int i = row.begin; i < row.begin + row.count; ++i) {
      const int dof = entries[i].first;
      velocity[dof] -= invMass[dof] * entries[i].second * impulse;
      contacts.Moved(dof, velocity[dof]);
    }
  }
}

// The change of kinetic energy that `impulse` on `rows` makes of `velocity`, from the coordinates
// the rows reach alone: an impact's rows reach a few bodies of a world.
double Impacts::EnergyChangeOfImpulses(const ImpactContacts& contacts,
                                       const std::vector<int>& rows,
                                       const Eigen::VectorXd& impulse,
                                       const Eigen::Ref<const Eigen::VectorXd>& velocity) {
  const std::pair<int, double>* entries = contacts.Entries();
  const Eigen::VectorXd& invMass = contacts.InvMass();
  Eigen::VectorXd& change = queue_.velocityChange;
  if (change.size() != contacts.DofCount()) change.setZero(contacts.DofCount());
  for (size_t k = 0; k < rows.size(); ++k) {
    const ImpactContacts::Row row = contacts.RowAt(rows[k]);
    for (int i = row.begin; i < row.begin + row.count; ++i) {
      const int dof = entries[i].first;
      change[dof] += invMass[dof] * entries[i].second * impulse[static_cast<int>(k)];
    }
  }
  // Each coordinate counted once, and left at zero for the next call.
  double energy = 0;
  for (int r : rows) {
    const ImpactContacts::Row row = contacts.RowAt(r);
    for (int i = row.begin; i < row.begin + row.count; ++i) {
      const int dof = entries[i].first;
      const double dv = std::exchange(change[dof], 0.0);
      if (dv != 0) energy += (velocity[dof] + dv / 2) * dv / invMass[dof];
    }
  }
  return energy;
}

// Friction passes that do not come to agree may end on bounds from a pass whose normal impulses
// were far too large: a friction impulse that pushes bodies into each other raises the normal
// impulse that bounds it, and the next pass's bound with it. The impulses of each pass that did
// not agree are kept where they leave less kinetic energy than any before them.
void Impacts::KeepLeastEnergetic(const ImpactContacts& contacts, const std::vector<int>& rows,
                                 const Eigen::VectorXd& impulse,
                                 const Eigen::Ref<const Eigen::VectorXd>& velocity,
                                 double& least) {
  const double energy = EnergyChangeOfImpulses(contacts, rows, impulse, velocity);
  if (energy >= least) return;
  least = energy;
  queue_.leastImpulse = impulse;
}

// An impact neither bounces more than its elasticity nor settles more than it stops: it gives
// the bodies no kinetic energy. Where the passes ended without agreeing on impulses that would,
// the pass that left the least is taken instead (a pile struck on a corner was seen thrown apart
// at tens of metres a second by the last of twenty such passes).
void Impacts::TakeLeastEnergeticIfGaining(const ImpactContacts& contacts,
                                          const std::vector<int>& rows, Eigen::VectorXd& impulse,
                                          const Eigen::Ref<const Eigen::VectorXd>& velocity) {
  if (EnergyChangeOfImpulses(contacts, rows, impulse, velocity) > 0)
    impulse = queue_.leastImpulse;
}

// The impacts left in a pile whose approaches are all too slow to bounce, settled together: every
// struck point stops approaching and every struck manifold's slip stops where static friction
// can hold it (else kinetic friction acts against it), in one solve over all of them with the
// joints, which the rounds one manifold at a time would only have come near.
void Impacts::SettleSlow(ImpactContacts& contacts, Eigen::VectorXd& state) {
  ImpactQueue& queue = queue_;
  std::vector<int>& rows = queue.rows;
  rows = queue.jointRows;
  const int joints = static_cast<int>(rows.size());
  std::vector<ImpactQueue::Settling>& settling = queue.settling;
  settling.clear();
  const int manifoldCount = static_cast<int>(contacts.ManifoldCount());
  for (int m = 0; m < manifoldCount; ++m) {
    const ImpactContacts::Manifold manifold = contacts.ManifoldAt(m);
    const int first = static_cast<int>(rows.size());
    for (int k = manifold.first; k < manifold.first + manifold.count; ++k)
      if (queue.isStruck[k]) rows.push_back(contacts.PointAt(k).row);
    const int end = static_cast<int>(rows.size());
    if (end == first) continue;
    const int friction = manifold.frictionRow >= 0 ? end : -1;
    if (friction >= 0) rows.push_back(manifold.frictionRow);
    settling.push_back({m, first, end, friction});
  }
  const int n = static_cast<int>(rows.size());
  Eigen::VectorXd &b = queue.b, &lower = queue.lower, &upper = queue.upper,
                  &impulse = queue.impulse;
  b.resize(n);
  lower.resize(n);
  upper.resize(n);
  std::vector<char>& isFriction = queue.isFriction;
  isFriction.assign(n, 0);
  for (const auto& entry : settling)
    if (entry.friction >= 0) isFriction[entry.friction] = 1;
  for (int k = 0; k < n; ++k) {
    const ImpactContacts::Row row = contacts.RowAt(rows[k]);
    const double rate = contacts.RowRate(rows[k]);
    upper[k] = kInfinity;
    lower[k] = -kInfinity;
    if (k < joints || isFriction[k]) {
      b[k] = (k < joints ? row.velocityTarget : 0.0) - rate;
      continue;
    }
    b[k] = -std::min(rate, 0.0);
    lower[k] = 0;
  }
  // Each manifold's normal impulse, in the pass before and this one.
  auto normalOf = [&](const ImpactQueue::Settling& entry) {
    double total = 0;
    for (int k = entry.first; k < entry.end; ++k)
      total += impulse[k];
    return total;
  };
  std::vector<double>& normals = queue.normals;
  normals.assign(settling.size(), 0.0);
  std::vector<char>& sliding = queue.sliding;
  sliding.assign(settling.size(), 0);
  auto velocity = state.tail(contacts.DofCount());
  double least = HUGE_VAL;
  bool settled = false;
  // Between passes only the sliding friction's bounds move: the rows, their matrix and b stay,
  // and each pass takes again what the first solved of them before any bound was read.
  for (int pass = 0; pass < kFrictionPasses && !settled; ++pass) {
    contacts.SolveBounded(rows, b, lower, upper, impulse,
                          pass == 0 ? Passes::First : Passes::Again);
    settled = true;
    for (size_t j = 0; j < settling.size(); ++j) {
      const auto& entry = settling[j];
      const double total = normalOf(entry);
      const double before = normals[j];
      normals[j] = total;
      if (entry.friction < 0) continue;
      const ImpactContacts::Manifold m = contacts.ManifoldAt(entry.manifold);
      const bool slips = sliding[j] || std::abs(impulse[entry.friction]) >
                                           m.staticFriction * total * (1 + 1e-12) + 1e-300;
      if (!slips) continue;
      if (!sliding[j] || std::abs(total - before) > 1e-13 * std::abs(total)) settled = false;
      sliding[j] = 1;
      lower[entry.friction] = -m.kineticFriction * total;
      upper[entry.friction] = m.kineticFriction * total;
    }
    if (!settled) KeepLeastEnergetic(contacts, rows, impulse, velocity, least);
  }
  if (!settled) TakeLeastEnergeticIfGaining(contacts, rows, impulse, velocity);
  for (int k = 0; k < n; ++k)
    AddImpulse(contacts, contacts.RowAt(rows[k]), impulse[k], velocity, nullptr);
  // The impulses reported, the friction shared among a manifold's points as the normal one is.
  for (size_t j = 0; j < settling.size(); ++j) {
    const auto& entry = settling[j];
    const ImpactContacts::Manifold m = contacts.ManifoldAt(entry.manifold);
    for (int k = entry.first; k < entry.end; ++k) {
      if (impulse[k] == 0) continue;
      Eigen::Vector2d onB = impulse[k] * m.normal;
      if (entry.friction >= 0 && normals[j] > 0)
        onB += impulse[entry.friction] * impulse[k] / normals[j] * m.Tangent();
      const int point = contacts.RowAt(rows[k]).contact;
      recorded_.push_back(Impact{m.a, m.b, contacts.PointAt(point).location, onB});
    }
  }
}

// The struck points by their approach, the fastest first. An impact changes the velocities of
// the bodies its rows reach (its pair, and whatever the joints carry it to), so only the points
// on those bodies are looked at again: a heap that holds each approaching point once, moved
// where its rate changes, so that a pile's hundreds of impacts leave no stale entries to pass
// over.
void ImpactQueue::Begin(const ImpactContacts& contacts) {
  const int bodies = contacts.BodyCount();
  bodyOfDof.assign(contacts.DofCount(), -1);
  for (int i = 0; i < bodies; ++i) {
    const int first = contacts.FirstDof(i);
    if (first >= 0)
      for (int k = 0; k < 3; ++k)
        bodyOfDof[first + k] = i;
  }
  // Per body the struck points on it, in compressed rows.
  start.assign(bodies + 1, 0);
  const size_t points = contacts.PointCount();
  isStruck.assign(points, 0);
  rowOf.assign(points, -1);
  manifoldOf.assign(points, -1);
  resting.assign(points, 0);
  for (size_t k = 0; k < points; ++k) {
    if (!contacts.Struck(k)) continue;
    isStruck[k] = 1;
    const ImpactContacts::Point p = contacts.PointAt(k);
    rowOf[k] = p.row;
    manifoldOf[k] = p.manifold;
    resting[k] = contacts.RowAt(p.row).candidate;
    const ImpactContacts::Manifold m = contacts.ManifoldAt(p.manifold);
    ++start[m.a + 1];
    ++start[m.b + 1];
  }
  for (int i = 0; i < bodies; ++i)
    start[i + 1] += start[i];
  onBody.resize(start[bodies]);
  fill.assign(start.begin(), start.end() - 1);
  rate.assign(points, 0.0);
  heap.clear();
  heapAt.assign(points, -1);
  for (size_t k = 0; k < points; ++k) {
    if (!isStruck[k]) continue;
    const ImpactContacts::Manifold m = contacts.ManifoldAt(manifoldOf[k]);
    onBody[fill[m.a]++] = static_cast<int>(k);
    onBody[fill[m.b]++] = static_cast<int>(k);
    rate[k] = contacts.RowRate(rowOf[k]);
    Place(static_cast<int>(k));
  }
  movedBody.assign(bodies, 0);
  moved.clear();
}

bool ImpactQueue::ApproachesAt(double pointRate, bool pointResting) const {
  return pointRate < -(pointResting ? std::max(kContactSpeed, restingApproach) : kContactSpeed);
}

void ImpactQueue::Place(int point) {
  const int at = heapAt[point];
  if (!ApproachesAt(rate[point], resting[point])) {
    if (at < 0) return;
    // The last point takes its place, and moves whichever way its rate says.
    const size_t last = heap.size() - 1;
    Swap(static_cast<size_t>(at), last);
    heap.pop_back();
    heapAt[point] = -1;
    if (static_cast<size_t>(at) == last) return;
    const int moved = heap[static_cast<size_t>(at)];
    SiftUp(static_cast<size_t>(at));
    SiftDown(static_cast<size_t>(heapAt[moved]));
    return;
  }
  if (at < 0) {
    heapAt[point] = static_cast<int>(heap.size());
    heap.push_back(point);
    SiftUp(heap.size() - 1);
    return;
  }
  SiftUp(static_cast<size_t>(at));
  SiftDown(static_cast<size_t>(heapAt[point]));
}

void ImpactQueue::Swap(size_t i, size_t j) {
  std::swap(heap[i], heap[j]);
  heapAt[heap[i]] = static_cast<int>(i);
  heapAt[heap[j]] = static_cast<int>(j);
}

// Each sift carries its point in hand and moves the others it passes by one place, writing the
// point once where it stops.
void ImpactQueue::SiftUp(size_t at) {
  const int point = heap[at];
  while (at > 0) {
    const size_t parent = (at - 1) / 2;
    if (!Before(point, heap[parent])) break;
    heap[at] = heap[parent];
    heapAt[heap[at]] = static_cast<int>(at);
    at = parent;
  }
  heap[at] = point;
  heapAt[point] = static_cast<int>(at);
}

void ImpactQueue::SiftDown(size_t at) {
  const int point = heap[at];
  const size_t size = heap.size();
  for (;;) {
    const size_t left = 2 * at + 1, right = left + 1;
    if (left >= size) break;
    const size_t child = right < size && Before(heap[right], heap[left]) ? right : left;
    if (!Before(heap[child], point)) break;
    heap[at] = heap[child];
    heapAt[heap[at]] = static_cast<int>(at);
    at = child;
  }
  heap[at] = point;
  heapAt[point] = static_cast<int>(at);
}

bool ImpactQueue::AnyApproaches(const ImpactContacts& contacts) const {
  // Whether a point approaches is asked first: a pile's points far outnumber those it has kept
  // closed, and its rate costs less than looking its key up among those.
  const size_t points = contacts.PointCount();
  for (size_t k = 0; k < points; ++k) {
    const int row = contacts.PointAt(k).row;
    if (row < 0) continue;
    const double rate = contacts.RowRate(row);
    if (ApproachesAt(rate, contacts.RowAt(row).candidate) && contacts.Struck(k)) return true;
  }
  return false;
}

// Whether any struck point approaches faster than `restSpeed` on a manifold that bounces.
bool ImpactQueue::AnyBounces(const ImpactContacts& contacts, double restSpeed) const {
  const size_t points = contacts.PointCount();
  for (size_t k = 0; k < points; ++k)
    if (isStruck[k] && rate[k] < -restSpeed &&
        contacts.ManifoldAt(contacts.PointAt(k).manifold).elasticity > 0)
      return true;
  return false;
}

void ImpactQueue::Moved(int dof) {
  const int body = bodyOfDof[dof];
  if (body < 0 || movedBody[body]) return;
  movedBody[body] = 1;
  moved.push_back(body);
}

// After an impact: the rates of the points on every body it moved. The struck manifold's own
// points are among them: each impulse counts every body its row reaches as moved, and a point's
// row reaches both its bodies (save a fixed one), whose velocities alone make its rate.
void ImpactQueue::Refresh(const ImpactContacts& contacts) {
  auto update = [&](int point) {
    const double now = contacts.RowRate(rowOf[point]);
    if (now == rate[point]) return;
    rate[point] = now;
    Place(point);
  };
  for (int body : moved) {
    movedBody[body] = 0;
    for (int k = start[body]; k < start[body + 1]; ++k)
      update(onBody[k]);
  }
  moved.clear();
}

}  // namespace yb::dynamics
