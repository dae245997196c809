#include "solver/dynamics/contacts/Colliders.h"

#include <algorithm>
#include <bit>

#include "solver/contact/NarrowPhase.h"
#include "solver/dynamics/contacts/ContactKey.h"

namespace yb::dynamics {

namespace {

// Whether two bodies' outlines are made alike: their shapes and centres of mass the same to
// the bit (a zero's sign included, which a centre of mass passes on to the outline).
bool SameOutline(const dynamics::Body& a, const dynamics::Body& b) {
  auto same = [](double x, double y) {
    return std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y);
  };
  auto sameAll = [&](const std::vector<double>& x, const std::vector<double>& y) {
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
      if (!same(x[i], y[i])) return false;
    return true;
  };
  return a.shape.kind == b.shape.kind && a.shape.curved == b.shape.curved &&
         same(a.shape.w, b.shape.w) && same(a.shape.h, b.shape.h) && same(a.comX, b.comX) &&
         same(a.comY, b.comY) && sameAll(a.shape.xs, b.shape.xs) && sameAll(a.shape.ys, b.shape.ys);
}

bool Listed(const std::vector<int>& members, int body) {
  return std::find(members.begin(), members.end(), body) != members.end();
}

// Whether the group lets bodies a and b collide, read as the world's group record reads.
bool GroupApplies(const CollisionGroup& g, int a, int b) {
  switch (g.mode) {
    case 0:
      if (g.reference == a) return Listed(g.members, b) == g.includes;
      if (g.reference == b) return Listed(g.members, a) == g.includes;
      return false;
    case 1:
      return (Listed(g.members, a) && Listed(g.members, b)) == g.includes;
    case 2: {
      bool listed = false;
      for (size_t k = 0; k + 1 < g.members.size(); k += 2)
        listed = listed || (g.members[k] == a && g.members[k + 1] == b) ||
                 (g.members[k] == b && g.members[k + 1] == a);
      return listed == g.includes;
    }
    default:
      return false;
  }
}

bool JoinsBodies(ConstraintKind kind) {
  switch (kind) {
    case ConstraintKind::Pin:
    case ConstraintKind::Slot:
    case ConstraintKind::CurvedSlot:
    case ConstraintKind::Custom:
    case ConstraintKind::Gear:
    case ConstraintKind::Rack:
      return true;
    default:
      return false;
  }
}

}  // namespace

void Colliders::SetUp(const Model& model) {
  const int bodyCount = static_cast<int>(model.bodies.size());
  shapes_.assign(1, contact::BodyOutline{});
  outlineOf_.assign(bodyCount, 0);
  // Bodies of one shape in a row (a stack's boxes, a crowd's balls) share their outline: each
  // takes the one made last when its shape is the same to the bit.
  int madeFor = 0;
  for (int i = 1; i < bodyCount; ++i) {
    const dynamics::Body& b = model.bodies[i];
    if (madeFor > 0 && SameOutline(model.bodies[madeFor], b)) {
      outlineOf_[i] = outlineOf_[madeFor];
    } else {
      contact::BodyOutline made = contact::MakeOutline(b.shape, b.comX, b.comY);
      madeFor = i;
      if (made.Empty()) continue;
      outlineOf_[i] = static_cast<int>(shapes_.size());
      shapes_.push_back(std::move(made));
    }
    if (Outline(i).Empty()) continue;
    bodies_.push_back(i);
  }
  if (bodies_.empty()) return;
  inARun_ = bodies_.back() - bodies_.front() + 1 == static_cast<int>(bodies_.size());
  colliderOf_.assign(bodyCount, -1);
  outlines_.resize(bodies_.size());
  for (size_t k = 0; k < bodies_.size(); ++k) {
    colliderOf_[bodies_[k]] = static_cast<int>(k);
    const contact::BodyOutline& outline = Outline(bodies_[k]);
    ColliderOutline& c = outlines_[k];
    c.thickness = outline.thickness;
    const dynamics::Body& body = model.bodies[bodies_[k]];
    c.staticFriction = body.staticFriction;
    c.kineticFriction = body.kineticFriction;
    c.elasticity = body.elasticity;
    const auto& pieces = outline.pieces;
    const bool polygon = pieces.size() == 1 && !pieces[0].circle;
    c.cornerReach = polygon ? contact::CornerReach(pieces[0]) : -1;
    if (pieces.size() != 1 || !pieces[0].circle || !pieces[0].vertices.empty()) continue;
    c.centre = pieces[0].centre;
    c.radius = pieces[0].radius;
  }
  groups_ = model.collisionGroups;
  // Bodies joined by a joint never collide with each other.
  for (const Constraint& record : model.constraints) {
    if (!JoinsBodies(record.kind)) continue;
    for (size_t i = 0; i < record.points.size(); ++i)
      for (size_t j = i + 1; j < record.points.size(); ++j) {
        const int a = model.points[record.points[i]].body;
        const int b = model.points[record.points[j]].body;
        if (a != b) joined_.push_back(PairKey(std::min(a, b), std::max(a, b)));
      }
  }
  std::sort(joined_.begin(), joined_.end());
  joined_.erase(std::unique(joined_.begin(), joined_.end()), joined_.end());
}

bool Colliders::MayCollide(int a, int b) const {
  const uint64_t pair = PairKey(std::min(a, b), std::max(a, b));
  if (std::binary_search(joined_.begin(), joined_.end(), pair)) return false;
  for (const CollisionGroup& g : groups_)
    if (GroupApplies(g, a, b)) return true;
  return false;
}

}  // namespace yb::dynamics
