#include "solver/dynamics/contacts/ContactFinder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "solver/contact/KeyCursor.h"
#include "solver/contact/NarrowPhase.h"
#include "solver/dynamics/PlanarMath.h"
#include "solver/dynamics/StageTimer.h"
#include "solver/dynamics/contacts/PairMeeting.h"

namespace yb::dynamics {

using namespace detail;
using Eigen::Vector2d;

namespace {

// A fast run, which holds every pair with a row to its gap and so may step as far as a pair can
// close from beyond its rows, follows a moving body's points further out, and gives them rows,
// by the way it travels in a frame, up to this many parts of the thinnest outline more.
constexpr double kMostFastReach = 0.5;

}  // namespace

void ContactFinder::SetUp(const Colliders& colliders) {
  std::vector<const contact::BodyOutline*> outlines;
  outlines.reserve(colliders.Count());
  for (const int i : colliders.Bodies())
    outlines.push_back(&colliders.Outline(i));
  worldPieces_.SetUp(outlines);
  std::vector<int> polygons;
  for (size_t k = 0; k < colliders.Count(); ++k)
    if (colliders.Collider(k).cornerReach >= 0) polygons.push_back(static_cast<int>(k));
  keptFaces_.SetUp(colliders.Count(), std::move(polygons));
}

void ContactFinder::KeepPairsNear(const std::vector<contact::Box>& boxes,
                                  const Colliders& colliders, const Kinematics& kin, double margin,
                                  double frameStep) {
  search_.KeepPairsNear(boxes, colliders, margin, frameStep, [&colliders, &kin](size_t k) {
    return KeptMotionOf(colliders, kin, k);
  });
}

void ContactFinder::DropStalePairs(size_t listed, const std::vector<contact::Box>& sweptBoxes,
                                   const Colliders& colliders, const Kinematics& kin,
                                   double margin, double frameStep) {
  search_.DropStalePairs(listed, sweptBoxes, margin, frameStep, [&colliders, &kin](size_t k) {
    return KeptMotionOf(colliders, kin, k);
  });
}

KeptMotion ContactFinder::KeptMotionOf(const Colliders& colliders, const Kinematics& kin,
                                       size_t collider) {
  const int body = colliders.Body(collider);
  if (kin.bodies[body].dof < 0) return KeptMotion{};
  return KeptMotion{.moves = true,
                    .speed = kin.OutlineSpeed(body, 0.0, colliders.Outline(body).reach),
                    .vx = kin.v[3 * body],
                    .vy = kin.v[3 * body + 1]};
}

void ContactFinder::Search(SearchedWorld& world) {
  const Colliders& colliders = world.colliders;
  const Kinematics& kin = world.kin;
  KeptSearches& kept = world.kept;
  FoundContacts& searched = kept.StartSearch(colliders, kin.q);
  std::vector<double>& reach = searched.reach;
  reach.assign(colliders.Count(), 0.0);
  if (world.settings.swept)
    for (size_t k = 0; k < colliders.Count(); ++k) {
      const int i = colliders.Body(k);
      if (kin.bodies[i].dof < 0) continue;
      reach[k] = std::min(world.OutlineSpeed(i) * world.settings.frameStep,
                          kMostFastReach * world.settings.thinnest);
    }
  kept.Points().clear();
  kept.Manifolds().clear();
  kept.Far() = FarPairs{};
  GrowBoxes(world, searched);
  // Every kept pair that can meet here has boxes that overlap; where each box lies in its swept
  // box of the step, their swept boxes overlap too, and the step limit listed the pair. Only
  // a search outside them reads the kept pairs, which are brought up to its boxes first (the
  // step limit brings them up to its own).
  const bool insideStep = world.stepLimit.InsideSweptBoxes(search_.Boxes());
  if (!insideStep) {
    const StageTimer timer(world.timers.findPairs, world.timers.on);
    KeepPairsNear(search_.Boxes(), colliders, kin, world.settings.margin,
                  world.settings.frameStep);
  }
  MeetNearPairs(world, insideStep ? world.stepLimit.SearchPairs() : search_.Pairs());
}

void ContactFinder::GrowBoxes(const SearchedWorld& world, FoundContacts& searched) {
  const Colliders& colliders = world.colliders;
  const Kinematics& kin = world.kin;
  const std::vector<double>& reach = searched.reach;
  const double margin = world.settings.margin;
  const StageTimer timer(world.timers.findPairs, world.timers.on);
  // Each outline's own box, so that a long wall or floor meets only what is near it.
  // Each box is written member by member to both its places: a whole box copied from one
  // just written reads its body with the padding after it in one load, which waits for the
  // store of the body to finish.
  search_.Size(colliders.Count());
  std::vector<contact::Box>& outlines = searched.outlines;
  outlines.resize(colliders.Count());
  for (size_t k = 0; k < colliders.Count(); ++k) {
    const int i = colliders.Body(k);
    SearchedCollider& c = search_.Searched(k);
    const ColliderOutline& outline = colliders.Collider(k);
    c.radius = outline.radius;
    c.reach = reach[k];
    c.extent = outline.radius >= 0 ? outline.radius + reach[k] + margin / 2 : HUGE_VAL;
    contact::Box& own = outlines[k];
    if (outline.radius >= 0) {
      const Vector2d centre =
          contact::PlacedPiece{nullptr, Vector2d(kin.q[3 * i], kin.q[3 * i + 1]), kin.bodies[i].cos,
                               kin.bodies[i].sin}
              .World(outline.centre);
      c.centre = centre;
      own = CircleBox(centre, outline.radius, i);
    } else {
      own = OutlineBox(colliders, kin, i);
    }
    const double grow = margin / 2 + reach[k];
    contact::Box& box = search_.BoxOf(k);
    box.minX = own.minX - grow;
    box.minY = own.minY - grow;
    box.maxX = own.maxX + grow;
    box.maxY = own.maxY + grow;
    box.body = i;
  }
}

void ContactFinder::MeetNearPairs(SearchedWorld& world,
                                  const std::vector<std::pair<int, int>>& pairs) {
  const Colliders& colliders = world.colliders;
  const Kinematics& kin = world.kin;
  KeptSearches& kept = world.kept;
  const SearchedWorld::Settings& settings = world.settings;
  const StageTimer timer(world.timers.narrowPhase, world.timers.on);
  const size_t near = search_.FindNear(pairs, colliders, settings.isLeftOut, settings.margin);
  // Room for a manifold per near pair at once, and for the two points a pair of polygons may
  // give: the lists of a crowd are long, and grown one by one they would be moved many times
  // over, each move onto memory not yet written. Room a crowd of balls leaves unused is never
  // written either.
  ReserveAtLeast(kept.Manifolds(), near);
  ReserveAtLeast(kept.Points(), 2 * near);
  contact::Manifold found;
  world.ListKeptPairs();
  contact::KeyCursor<uint64_t> keptPairs(world.flags.KeptPairs());
  const auto immobile = [&world](int body) { return world.Immobile(body); };
  // Each body's pieces are placed where it stands in this search, by the first pair that meets it.
  const auto standing = [&colliders, &kin](size_t k) {
    const int body = colliders.Body(k);
    return StandingOutline{&colliders.Outline(body), Vector2d(kin.q[3 * body], kin.q[3 * body + 1]),
                           kin.bodies[body].cos, kin.bodies[body].sin};
  };
  PairMeeting meeting(colliders, search_.Boxes(), worldPieces_, keptFaces_, kept.Searches(),
                      kept.Manifolds(), kept.Points());
  keptFaces_.Start([&colliders, &kin](int k) {
    const int i = colliders.Body(k);
    return KeptPose{Vector2d(kin.q[3 * i], kin.q[3 * i + 1]), kin.bodies[i].angle};
  });
  for (size_t n = 0; n < near; ++n) {
    const auto [ka, kb] = pairs[search_.NearPair(n)];
    const SearchedCollider& ca = search_.Searched(ka);
    const SearchedCollider& cb = search_.Searched(kb);
    const double distance = search_.CircleDistance(n);
    if (ca.radius >= 0 && cb.radius >= 0) {
      if (distance < 0 ||
          (world.Immobile(colliders.Body(ka)) && world.Immobile(colliders.Body(kb))))
        continue;
      // The gap as MeetCircles makes it.
      const double separation = distance - ca.radius - cb.radius;
      if (PairMeeting::LeftFar(colliders.Body(ka), colliders.Body(kb), separation, settings.swept,
                               settings.rowlessGap, immobile, keptPairs)) {
        kept.Far().leastGap = std::min(kept.Far().leastGap, separation);
        ++kept.Far().count;
        continue;
      }
      contact::MeetCircles(ca.centre, ca.radius, cb.centre, cb.radius, distance, found);
      meeting.Add(ka, kb, 0, 0, found);
      continue;
    }
    meeting.MeetPieces(ka, kb, settings.margin + ca.reach + cb.reach, immobile, standing, found);
  }
  keptFaces_.End();
  world.flags.AssignSlides(kept.Manifolds());
}

contact::Box ContactFinder::CircleBox(const Vector2d& centre, double r, int body) {
  return contact::Box{centre.x() - r, centre.y() - r, centre.x() + r, centre.y() + r, body};
}

contact::Box ContactFinder::OutlineBox(const Colliders& colliders, const Kinematics& kin,
                                       int body) {
  const int k = colliders.Empty() ? -1 : colliders.Of(body);
  const std::vector<contact::Box>& fixedBoxes = colliders.FixedBoxes();
  if (k >= 0 && static_cast<size_t>(k) < fixedBoxes.size() && kin.bodies[body].dof < 0)
    return fixedBoxes[k];
  const contact::PlacedPiece placed{nullptr, Vector2d(kin.q[3 * body], kin.q[3 * body + 1]),
                                    kin.bodies[body].cos, kin.bodies[body].sin};
  if (k >= 0 && colliders.Collider(k).radius >= 0)
    return CircleBox(placed.World(colliders.Collider(k).centre), colliders.Collider(k).radius,
                     body);
  contact::Box box{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL, body};
  auto add = [&](const Vector2d& p, double r) {
    box.minX = std::min(box.minX, p.x() - r);
    box.minY = std::min(box.minY, p.y() - r);
    box.maxX = std::max(box.maxX, p.x() + r);
    box.maxY = std::max(box.maxY, p.y() + r);
  };
  for (const contact::ConvexPiece& piece : colliders.Outline(body).pieces) {
    if (piece.circle) add(placed.World(piece.centre), piece.radius);
    for (const Vector2d& v : piece.vertices)
      add(placed.World(v), 0);
  }
  return box;
}

}  // namespace yb::dynamics
