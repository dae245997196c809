// The short cuts a search takes through a crowd answer as the long way does: keys looked up by a
// cursor as by a binary search, two circles met without placing their pieces as when placed,
// and an evaluation kept across a frame's collisions as one made anew; the points of two
// nearly parallel faces keep their names whichever face they are measured from, two boxes
// meet only where a face of one lies over the other, and the deepest faces kept between searches
// meet each pair as the whole way does; a kept search is taken up only where it was made.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "solver/contact/ContactShape.h"
#include "solver/contact/KeyCursor.h"
#include "solver/contact/NarrowPhase.h"
#include "solver/dynamics/LargeBuffer.h"
#include "solver/dynamics/Simulation.h"
#include "solver/dynamics/contacts/ContactSearch.h"
#include "solver/dynamics/contacts/KeptPolygonFaces.h"
#include "solver/dynamics/contacts/KeptSearches.h"
#include "solver/dynamics/contacts/StepLimit.h"
#include "solver/dynamics/contacts/StepSearchPairs.h"
#include "solver/dynamics/contacts/TouchableBodies.h"
#include "solver/dynamics/contacts/WorldPieces.h"
#include "solver/dynamics/kinematics/Kinematics.h"

namespace yb::contact {
namespace {

using Key = std::pair<uint64_t, uint64_t>;

// Sorted keys with repeats of the first half, as contact keys of one pair of bodies share it.
std::vector<Key> SortedKeys(std::mt19937& random, int count) {
  std::uniform_int_distribution<uint64_t> body(0, 40), feature(0, 5);
  std::vector<Key> keys;
  for (int k = 0; k < count; ++k)
    keys.emplace_back(body(random), feature(random));
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

// Look-ups in ascending order (a pass over contacts), in any order, and descending, over lists
// empty, short and long: each finds what a binary search finds, and the same place.
TEST(KeyCursor, AnswersAsABinarySearchInAnyOrderOfLookUps) {
  std::mt19937 random(11);
  for (const int count : {0, 1, 7, 300}) {
    const std::vector<Key> list = SortedKeys(random, count);
    std::vector<Key> asked = SortedKeys(random, 200);
    asked.push_back({0, 0});
    asked.push_back({1000, 0});
    std::vector<std::vector<Key>> orders{asked, asked, asked};
    std::shuffle(orders[1].begin(), orders[1].end(), random);
    std::reverse(orders[2].begin(), orders[2].end());
    for (const std::vector<Key>& order : orders) {
      KeyCursor cursor(list);
      for (const Key& key : order) {
        const auto expected = std::lower_bound(list.begin(), list.end(), key) - list.begin();
        EXPECT_EQ(cursor.LowerBound(key), static_cast<size_t>(expected));
        EXPECT_EQ(cursor.Contains(key), std::binary_search(list.begin(), list.end(), key));
      }
    }
  }
}

// A pile's lists live in the solver's large arrays, of another allocator: one as long as a
// pile's is put in order and looked up as an ordinary list is.
TEST(KeyCursor, ListsFromAnyAllocatorAreSortedAndSearchedAlike) {
  std::mt19937 random(3);
  const int count = 70000;
  std::vector<Key> plain;
  for (int k = 0; k < count; ++k)
    plain.emplace_back(static_cast<uint64_t>(k / 3), static_cast<uint64_t>(2 * (k % 3)));
  dynamics::LargeVector<Key> large(plain.begin(), plain.end());
  std::shuffle(large.begin(), large.end(), random);
  SortKept(large);
  ASSERT_TRUE(std::equal(large.begin(), large.end(), plain.begin(), plain.end()));
  KeyCursor cursor(large);
  std::uniform_int_distribution<uint64_t> first(0, count / 3 + 2), second(0, 5);
  for (int k = 0; k < 2000; ++k) {
    const Key key{first(random), second(random)};
    const auto expected = std::lower_bound(plain.begin(), plain.end(), key) - plain.begin();
    EXPECT_EQ(cursor.LowerBound(key), static_cast<size_t>(expected));
    EXPECT_EQ(cursor.Contains(key), std::binary_search(plain.begin(), plain.end(), key));
  }
}

TEST(KeyCursor, ReadsTheValueKeptForAKeyOrZero) {
  const std::vector<std::pair<Key, double>> kept{{{1, 2}, 0.5}, {{1, 3}, -2.0}, {{4, 0}, 7.0}};
  KeyCursor cursor(kept, FirstOf{});
  EXPECT_EQ(ValueOr0(cursor, Key{1, 2}), 0.5);
  EXPECT_EQ(ValueOr0(cursor, Key{2, 0}), 0.0);
  EXPECT_EQ(ValueOr0(cursor, Key{4, 0}), 7.0);
  EXPECT_EQ(ValueOr0(cursor, Key{1, 3}), -2.0);  // back again
  EXPECT_EQ(ValueOr0(cursor, Key{9, 9}), 0.0);
}

// Circles placed on turned bodies, apart, touching, overlapping and right at the margin (where
// the test that passes far pairs over without a square root must keep what the exact one keeps).
TEST(CollideCircles, MeetsAsTheirPlacedPiecesDo) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> place(-2, 2), angle(-3, 3), radius(0.05, 0.5);
  const double margin = 0.01;
  int kept = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    ConvexPiece pa, pb;
    pa.circle = pb.circle = true;
    pa.radius = radius(random);
    pb.radius = radius(random);
    pa.centre = Eigen::Vector2d(place(random), place(random)) * 0.1;
    pb.centre = Eigen::Vector2d(place(random), place(random)) * 0.1;
    const double ta = angle(random), tb = angle(random);
    const PlacedPiece a{&pa, Eigen::Vector2d(place(random), place(random)), std::cos(ta),
                        std::sin(ta)};
    PlacedPiece b{&pb, Eigen::Vector2d(place(random), place(random)), std::cos(tb), std::sin(tb)};
    const Eigen::Vector2d ca = a.World(pa.centre);
    // Every fourth pair is moved to just at the margin apart, by a ulp or two either way.
    if (trial % 4 == 0) {
      Eigen::Vector2d cb = b.World(pb.centre);
      const Eigen::Vector2d d = (cb - ca).normalized();
      const double apart = pa.radius + pb.radius + margin;
      const double ulps = std::nextafter(apart, 10.0) - apart;
      b.position += ca + d * (apart + (trial % 3 - 1) * ulps) - cb;
    }
    const Eigen::Vector2d cb = b.World(pb.centre);
    Manifold placed, straight;
    CollideScratch scratch;
    const bool found = Collide(a, b, margin, placed, scratch);
    ASSERT_EQ(CollideCircles(ca, pa.radius, cb, pb.radius, margin, straight), found) << trial;
    if (!found) continue;
    ++kept;
    EXPECT_EQ(straight.count, placed.count);
    EXPECT_EQ(straight.normal, placed.normal);
    EXPECT_EQ(straight.points[0].point, placed.points[0].point);
    EXPECT_EQ(straight.points[0].separation, placed.points[0].separation);
  }
  // Both ways are tried: pairs kept and pairs passed over.
  EXPECT_GT(kept, 300);
  EXPECT_LT(kept, 3700);
}

// A box resting across the edge of an equal box below, turned a little either way: which of the
// two nearly parallel faces the points are measured from changes with the sign of the turn, yet
// the same corners make the points, and they keep their names (a contact renamed between one
// search and the next would be taken for a new one, not yet touching).
TEST(CollidePolygons, NearlyParallelFacesKeepTheirPointsNamesEitherWayTurned) {
  dynamics::Shape square;
  square.kind = dynamics::Shape::Kind::Rectangle;
  square.w = square.h = 0.5;
  const BodyOutline outline = MakeOutline(square, 0, 0);
  ASSERT_EQ(outline.pieces.size(), 1u);
  const ConvexPiece& piece = outline.pieces[0];
  const PlacedPiece below{&piece, Eigen::Vector2d(0, 0.25), 1, 0};
  auto names = [&](double turn, double shift) {
    const PlacedPiece above{&piece, Eigen::Vector2d(shift, 0.75 - 1e-6), std::cos(turn),
                            std::sin(turn)};
    Manifold m;
    CollideScratch scratch;
    EXPECT_TRUE(Collide(below, above, 0.01, m, scratch));
    std::vector<int> features;
    for (int k = 0; k < m.count; ++k)
      features.push_back(m.points[k].feature);
    std::sort(features.begin(), features.end());
    return features;
  };
  for (const double shift : {0.1, -0.1, 0.2}) {
    const std::vector<int> one = names(1e-5, shift), other = names(-1e-5, shift);
    EXPECT_EQ(one.size(), 2u) << shift;
    EXPECT_EQ(one, other) << shift;
  }
}

// Two boxes placed diagonally, their corners within the margin of each other yet past each
// other's faces, in each of the four diagonal directions and either order: no face of one lies
// over the other, so there is no contact (a box passing over another's corner is not held up).
// A box resting across the other's corner touches only where their faces overlap.
TEST(CollidePolygons, BoxesCornerToCornerMakeNoContact) {
  dynamics::Shape square;
  square.kind = dynamics::Shape::Kind::Rectangle;
  square.w = square.h = 0.5;
  const BodyOutline outline = MakeOutline(square, 0, 0);
  ASSERT_EQ(outline.pieces.size(), 1u);
  const ConvexPiece& piece = outline.pieces[0];
  const PlacedPiece centre{&piece, Eigen::Vector2d(0, 0), 1, 0};
  for (const Eigen::Vector2d& direction : {Eigen::Vector2d(1, 1), Eigen::Vector2d(-1, 1),
                                           Eigen::Vector2d(-1, -1), Eigen::Vector2d(1, -1)})
    for (const double gap : {0.001, 0.008}) {
      const PlacedPiece corner{&piece, direction * (0.5 + gap), 1, 0};
      Manifold m;
      CollideScratch scratch;
      EXPECT_FALSE(Collide(centre, corner, 0.01, m, scratch)) << direction.transpose() << gap;
      EXPECT_EQ(m.count, 0);
      EXPECT_FALSE(Collide(corner, centre, 0.01, m, scratch)) << direction.transpose() << gap;
      EXPECT_EQ(m.count, 0);
    }
  // Resting across the other's corner, the points stay on the face both share.
  const PlacedPiece across{&piece, Eigen::Vector2d(0.3, 0.499), 1, 0};
  Manifold m;
  CollideScratch scratch;
  ASSERT_TRUE(Collide(centre, across, 0.01, m, scratch));
  ASSERT_EQ(m.count, 2);
  for (const ManifoldPoint& p : {m.points[0], m.points[1]}) {
    EXPECT_GE(p.point.x(), 0.05 - 1e-12);
    EXPECT_LE(p.point.x(), 0.25 + 1e-12);
  }
}

// A convex polygon's outline with its corners listed from corner `first` on.
ConvexPiece ListedFrom(const std::vector<Eigen::Vector2d>& corners, size_t first) {
  dynamics::Shape shape;
  shape.kind = dynamics::Shape::Kind::Polygon;
  for (size_t k = 0; k < corners.size(); ++k) {
    const Eigen::Vector2d& v = corners[(first + k) % corners.size()];
    shape.xs.push_back(v.x());
    shape.ys.push_back(v.y());
  }
  const BodyOutline outline = MakeOutline(shape, 0, 0);
  EXPECT_EQ(outline.pieces.size(), 1u);
  return outline.pieces[0];
}

// Triangles, boxes and pentagons, each against each, placed at random near one another: two
// polygons meet as the same outlines listed from other corners do, with the same normal, the
// same points to the bit and each point named by the same corner (boxes against boxes take a
// way of their own through the faces).
TEST(CollidePolygons, MeetAsTheSameOutlinesListedFromOtherCorners) {
  const std::vector<std::vector<Eigen::Vector2d>> shapes{
      {{-0.3, -0.2}, {0.3, -0.2}, {0.05, 0.25}},
      {{-0.25, -0.15}, {0.25, -0.15}, {0.25, 0.15}, {-0.25, 0.15}},
      {{-0.2, -0.2}, {0.2, -0.2}, {0.3, 0.1}, {0, 0.3}, {-0.3, 0.1}}};
  std::mt19937 random(17);
  std::uniform_real_distribution<double> offset(-0.7, 0.7), angle(-3.2, 3.2);
  int met = 0;
  for (const auto& cornersA : shapes)
    for (const auto& cornersB : shapes)
      for (int trial = 0; trial < 60; ++trial) {
        const double ta = angle(random), tb = angle(random);
        const Eigen::Vector2d at(offset(random), offset(random));
        const size_t shiftA = trial % cornersA.size(), shiftB = (trial / 3) % cornersB.size();
        const ConvexPiece a0 = ListedFrom(cornersA, 0), b0 = ListedFrom(cornersB, 0);
        const ConvexPiece a1 = ListedFrom(cornersA, shiftA), b1 = ListedFrom(cornersB, shiftB);
        auto collide = [&](const ConvexPiece& a, const ConvexPiece& b, Manifold& m) {
          CollideScratch scratch;
          return Collide(PlacedPiece{&a, Eigen::Vector2d(0, 0), std::cos(ta), std::sin(ta)},
                         PlacedPiece{&b, at, std::cos(tb), std::sin(tb)}, 0.05, m, scratch);
        };
        Manifold m0, m1;
        const bool found = collide(a0, b0, m0);
        ASSERT_EQ(collide(a1, b1, m1), found) << trial;
        if (!found) continue;
        ++met;
        ASSERT_EQ(m1.count, m0.count) << trial;
        EXPECT_EQ(m1.normal, m0.normal) << trial;
        // A corner's name is its place in the list (and which polygon it is on).
        auto corner = [&](int feature, size_t shiftA, size_t shiftB) {
          const bool onA = (feature & (1 << 20)) == 0;
          const size_t n = onA ? cornersA.size() : cornersB.size();
          return std::pair(onA, ((feature & ~(1 << 20)) + (onA ? shiftA : shiftB)) % n);
        };
        for (int k = 0; k < m0.count; ++k) {
          EXPECT_EQ(m1.points[k].point, m0.points[k].point) << trial;
          EXPECT_EQ(m1.points[k].separation, m0.points[k].separation) << trial;
          EXPECT_EQ(corner(m1.points[k].feature, shiftA, shiftB),
                    corner(m0.points[k].feature, 0, 0))
              << trial;
        }
      }
  EXPECT_GT(met, 150);  // most placements meet
}

// A polygon placed in the world where its body stands at `at`, turned by `angle`.
struct Placed {
  std::vector<Eigen::Vector2d> corners, normals;
  WorldPiece world;
  Placed(const ConvexPiece& piece, const Eigen::Vector2d& at, double angle)
      : corners(piece.vertices.size()), normals(piece.normals.size()) {
    world = PlaceInWorld(PlacedPiece{&piece, at, std::cos(angle), std::sin(angle)}, corners.data(),
                         normals.data());
  }
};

void ExpectSameManifold(const Manifold& m, const Manifold& expected, int trial) {
  ASSERT_EQ(m.count, expected.count) << trial;
  EXPECT_EQ(m.normal, expected.normal) << trial;
  for (int k = 0; k < m.count; ++k) {
    EXPECT_EQ(m.points[k].point, expected.points[k].point) << trial;
    EXPECT_EQ(m.points[k].separation, expected.points[k].separation) << trial;
    EXPECT_EQ(m.points[k].feature, expected.points[k].feature) << trial;
    EXPECT_EQ(m.points[k].radiusA, expected.points[k].radiusA) << trial;
    EXPECT_EQ(m.points[k].radiusB, expected.points[k].radiusB) << trial;
  }
}

// Boxes, planks, triangles and pentagons far from the origin, each pair near one another, then
// moved and turned by amounts from a rounding up to past where other faces become the deepest (a
// box turned past 45 degrees on another; a plank's ends swing far for a small turn). Wherever the
// faces kept for the pair are taken to hold, a search anew finds the same deepest faces, and one
// starting from the faces kept finds its manifold to the bit; they are taken to hold through small
// moves, and not past the turn.
TEST(CollidePolygons, KeptFacesAreTakenOnlyWhileStillTheDeepest) {
  const std::vector<std::vector<Eigen::Vector2d>> shapes{
      {{-0.3, -0.2}, {0.3, -0.2}, {0.05, 0.25}},
      {{-0.25, -0.25}, {0.25, -0.25}, {0.25, 0.25}, {-0.25, 0.25}},
      {{-0.2, -0.2}, {0.2, -0.2}, {0.3, 0.1}, {0, 0.3}, {-0.3, 0.1}},
      {{-1, -0.05}, {1, -0.05}, {1, 0.05}, {-1, 0.05}}};
  std::mt19937 random(23);
  std::uniform_real_distribution<double> unit(-1, 1);
  const double margin = 0.05;
  int held = 0, changed = 0;
  for (const auto& cornersA : shapes)
    for (const auto& cornersB : shapes) {
      const ConvexPiece a = ListedFrom(cornersA, 0), b = ListedFrom(cornersB, 0);
      for (int trial = 0; trial < 40; ++trial) {
        const Eigen::Vector2d atA = Eigen::Vector2d(unit(random), unit(random)) * 60;
        const Eigen::Vector2d atB = atA + Eigen::Vector2d(unit(random), unit(random)) * 0.55;
        const double turnA = 3 * unit(random), turnB = 3 * unit(random);
        DeepestFaces found;
        Manifold m;
        const Placed placedA(a, atA, turnA), placedB(b, atB, turnB);
        CollidePolygons(placedA.world, placedB.world, margin, m, found);
        const KeptFaces kept(found, PairPose{atA, atB, turnA, turnB}, CornerReach(a),
                             CornerReach(b));
        // Each step moves and turns both, or only moves one, or only turns one.
        for (double size = 1e-13; size < 2; size *= 2) {
          const int kind = std::uniform_int_distribution<int>(0, 2)(random);
          const double move = kind != 2 ? size : 0, turn = kind != 1 ? size : 0;
          const double other = kind == 0 ? 1 : 0;
          const Eigen::Vector2d nowA =
              atA + Eigen::Vector2d(unit(random), unit(random)) * move * other;
          const Eigen::Vector2d nowB = atB + Eigen::Vector2d(unit(random), unit(random)) * move;
          const double nowTurnA = turnA + unit(random) * turn * other;
          const double nowTurnB = turnB + unit(random) * turn;
          const Placed movedA(a, nowA, nowTurnA), movedB(b, nowB, nowTurnB);
          DeepestFaces fresh;
          Manifold anew;
          const bool met = CollidePolygons(movedA.world, movedB.world, margin, anew, fresh);
          if (!kept.Hold(KeptFaces::MoveOf(atA, turnA, nowA, nowTurnA),
                         KeptFaces::MoveOf(atB, turnB, nowB, nowTurnB))) {
            changed += fresh.faceA != found.faceA || fresh.faceB != found.faceB;
            continue;
          }
          ++held;
          ASSERT_EQ(fresh.faceA, found.faceA) << trial << " moved " << size;
          ASSERT_EQ(fresh.faceB, found.faceB) << trial << " moved " << size;
          Manifold onFaces;
          ASSERT_EQ(CollideOnFaces(movedA.world, movedB.world, kept.FaceA(), kept.FaceB(), margin,
                                   onFaces),
                    met);
          if (met) ExpectSameManifold(onFaces, anew, trial);
        }
      }
    }
  EXPECT_GT(held, 2000);
  EXPECT_GT(changed, 300);
  // A box resting on another, turned about its middle: its faces are kept through a small
  // turn, and not through one past 45 degrees, where its deepest face is another.
  const ConvexPiece box = ListedFrom(shapes[1], 0);
  const Eigen::Vector2d below(10, 0.25), above(10.1, 0.75);
  DeepestFaces found;
  Manifold m;
  CollidePolygons(Placed(box, below, 0).world, Placed(box, above, 0).world, margin, m, found);
  const KeptFaces kept(found, PairPose{below, above, 0, 0}, CornerReach(box), CornerReach(box));
  const BodyMove still = KeptFaces::MoveOf(below, 0, below, 0);
  EXPECT_TRUE(kept.Hold(still, KeptFaces::MoveOf(above, 0, above, 1e-6)));
  EXPECT_FALSE(kept.Hold(still, KeptFaces::MoveOf(above, 0, above, 0.8)));
  DeepestFaces turned;
  CollidePolygons(Placed(box, below, 0).world, Placed(box, above, 0.8).world, margin, m, turned);
  EXPECT_NE(turned.faceB, found.faceB);
}

// Three boxes, the second resting on the first and the third beside it, met by a run of searches:
// the first keeps the faces of only two pairs; the second meets a pair with none kept between two
// that have; the third keeps them anew, after so many were missed; the fourth comes after the
// second box turned past where other faces are the deepest; the fifth keeps them anew again and
// the sixth takes them. Every pair meets to the bit as the pieces met the whole way do, whether
// the faces kept were taken, passed over or found anew.
TEST(KeptPolygonFaces, EverySearchMeetsThePairsAsTheWholeWayDoes) {
  const std::vector<Eigen::Vector2d> corners{
      {-0.25, -0.25}, {0.25, -0.25}, {0.25, 0.25}, {-0.25, 0.25}};
  const ConvexPiece box = ListedFrom(corners, 0);
  const auto pose = [](double x, double y, double angle) {
    return dynamics::KeptPose{Eigen::Vector2d(x, y), angle};
  };
  using Pairs = std::vector<std::pair<size_t, size_t>>;
  const Pairs all{{0, 1}, {0, 2}, {1, 2}};
  struct Search {
    std::vector<dynamics::KeptPose> poses;
    Pairs pairs;
  };
  const std::vector<Search> searches{
      {{pose(0, 0, 0), pose(0.1, 0.49, 0), pose(0.52, 0.1, 0)}, Pairs{{0, 1}, {1, 2}}},
      {{pose(0, 0, 1e-9), pose(0.1, 0.49, 0), pose(0.52, 0.1, 0)}, all},
      {{pose(0, 0, 1e-9), pose(0.1, 0.49, 0), pose(0.52, 0.1, 0)}, all},
      {{pose(0, 0, 1e-9), pose(0.1, 0.52, 0.9), pose(0.52, 0.1, 0)}, all},
      {{pose(0, 0, 1e-9), pose(0.1, 0.52, 0.9), pose(0.52, 0.1, 0)}, all},
      {{pose(0, 0, 0), pose(0.1, 0.52, 0.9 + 1e-9), pose(0.52, 0.1, 1e-9)}, all}};
  const double margin = 0.05;
  dynamics::KeptPolygonFaces faces;
  faces.SetUp(3, {0, 1, 2});
  int trial = 0, met = 0;
  for (const Search& search : searches) {
    faces.Start([&](int k) { return search.poses[k]; });
    std::vector<Placed> placed;
    placed.reserve(search.poses.size());
    for (const dynamics::KeptPose& p : search.poses)
      placed.emplace_back(box, p.at, p.angle);
    for (const auto& [ka, kb] : search.pairs) {
      Manifold kept, whole;
      const bool found = faces.Meet(ka, kb, placed[ka].world, placed[kb].world, CornerReach(box),
                                    CornerReach(box), margin, kept);
      ASSERT_EQ(found, CollidePlaced(placed[ka].world, placed[kb].world, margin, whole)) << trial;
      if (found) ExpectSameManifold(kept, whole, trial);
      met += found;
      ++trial;
    }
    faces.End();
  }
  EXPECT_GE(met, 11);  // the box on the box and the one beside it meet in every search
}

// Three colliders (two pieces, one circle, one box) placed by the searches that ask for them: a
// collider is placed where its body stands when its search first asks, and stays placed there
// for the rest of that search though the body has moved since; the next search that asks places
// it anew. Placing one collider leaves the others' pieces as they were.
TEST(WorldPieces, EachColliderIsPlacedOncePerSearchAndAnewInTheNext) {
  BodyOutline two, ball, box;
  two.pieces = {ListedFrom({{0, 0}, {0.4, 0}, {0, 0.3}}, 0),
                ListedFrom({{-0.2, -0.1}, {0.2, -0.1}, {0.2, 0.1}, {-0.2, 0.1}}, 1)};
  ConvexPiece circle;
  circle.circle = true;
  circle.radius = 0.2;
  circle.centre = {0.1, -0.05};
  ball.pieces = {circle};
  box.pieces = {ListedFrom({{-0.25, -0.25}, {0.25, -0.25}, {0.25, 0.25}, {-0.25, 0.25}}, 0)};
  const std::vector<const BodyOutline*> outlines{&two, &ball, &box};
  dynamics::WorldPieces world;
  world.SetUp(outlines);
  struct Pose {
    Eigen::Vector2d at;
    double angle;
  };
  std::vector<Pose> poses{{{0, 0}, 0.3}, {{1, 0.5}, -0.7}, {{-1, 2}, 2.1}};
  int asked = 0;
  const auto standingOf = [&](size_t k) {
    ++asked;
    return dynamics::StandingOutline{outlines[k], poses[k].at, std::cos(poses[k].angle),
                                     std::sin(poses[k].angle)};
  };
  const auto expectPlacedAt = [&](size_t k, int64_t search, const Pose& pose) {
    const WorldPiece* placed = world.Placed(k, search, standingOf);
    for (size_t p = 0; p < outlines[k]->pieces.size(); ++p) {
      const ConvexPiece& piece = outlines[k]->pieces[p];
      const Placed alone(piece, pose.at, pose.angle);
      ASSERT_EQ(placed[p].piece, &piece) << k;
      EXPECT_EQ(placed[p].centre, alone.world.centre) << k;
      for (size_t i = 0; i < piece.vertices.size(); ++i) {
        EXPECT_EQ(placed[p].vertices[i], alone.corners[i]) << k << ' ' << p << ' ' << i;
        EXPECT_EQ(placed[p].normals[i], alone.normals[i]) << k << ' ' << p << ' ' << i;
      }
    }
  };
  const std::vector<Pose> first = poses;
  for (const size_t k : {0, 1, 2, 0, 2})
    expectPlacedAt(k, 0, first[k]);
  EXPECT_EQ(asked, 3);
  poses = {{{0.1, 0}, 0.35}, {{1, 0.4}, -0.6}, {{-1.2, 2}, 2}};
  expectPlacedAt(0, 0, first[0]);
  EXPECT_EQ(asked, 3);
  expectPlacedAt(2, 1, poses[2]);
  expectPlacedAt(0, 1, poses[0]);
  EXPECT_EQ(asked, 5);
  expectPlacedAt(2, 1, poses[2]);
  EXPECT_EQ(asked, 5);
  expectPlacedAt(1, 1, poses[1]);
  EXPECT_EQ(asked, 6);
}

}  // namespace
}  // namespace yb::contact

namespace yb::dynamics {
namespace {

RunSettings SixtiethFrames(RunMode mode) {
  RunSettings settings;
  settings.SetRunMode(mode);
  settings.animationStep = 1.0 / 60;
  return settings;
}

// A ball dropped onto a floor bounces; a force on it reads (or not) how many collisions it had
// in the frame. A run that keeps the evaluation ending each frame must move as one that makes
// every frame's first evaluation anew: where the force reads the collisions, the evaluation is
// made anew once they are forgotten, else a struck ball would be pushed on into the next frame.
struct BouncingBall {
  double push = 0;         // newtons per collision of the frame, up
  int collisionsSeen = 0;  // evaluations that read a collision
  std::vector<double> heights;

  void Run(RunMode mode, bool forgetEachFrame) {
    Model model;
    Body floor;
    floor.y = -0.5;
    floor.anchored = 1;
    floor.elasticity = 0.6;
    floor.shape.kind = Shape::Kind::Rectangle;
    floor.shape.w = 4;
    floor.shape.h = 1;
    model.AddBody(floor);
    Body ball;
    ball.y = 0.5;
    ball.mass = 1;
    ball.moment = 0.5 * 0.1 * 0.1;
    ball.elasticity = 0.6;
    ball.staticFriction = ball.kineticFriction = 0.3;
    ball.shape.kind = Shape::Kind::Circle;
    ball.shape.w = ball.shape.h = 0.2;
    const int body = model.AddBody(ball);
    const int centre = model.AddPoint(body, 0, 0);
    model.AddField(MakeLineGravity({body}, 9.81));
    model.collisionGroups.push_back(CollisionGroup{1, false, kNone, {}});
    const double perCollision = push;
    int* seen = &collisionsSeen;
    const Value up = Value::Formula([body, perCollision, seen](const Context& context) {
      if (perCollision == 0) return context.Time() * 0.0;
      const int count = context.GetMechanics().CollisionPairCount(body);
      *seen += count > 0 ? 1 : 0;
      return perCollision * count;
    });
    model.AddConstraint(MakeForce(centre, 0.0, up));
    Simulation sim(std::move(model), SixtiethFrames(mode));
    std::vector<BodyFrame> frame;
    for (int f = 0; f < 90; ++f) {
      if (forgetEachFrame) sim.ForgetEvaluation();
      sim.NextFrame(frame);
      heights.push_back(frame[body].y);
    }
  }
};

TEST(KeptEvaluation, AnswersAsOneMadeAnewAcrossTheFramesCollisions) {
  for (const RunMode mode : {RunMode::Fast, RunMode::Accurate}) {
    for (const double push : {0.0, 40.0}) {
      BouncingBall kept, fresh;
      kept.push = fresh.push = push;
      kept.Run(mode, false);
      fresh.Run(mode, true);
      ASSERT_EQ(kept.heights.size(), fresh.heights.size());
      // The ball bounced: it came down onto the floor and went up again.
      const auto landed =
          std::find_if(kept.heights.begin(), kept.heights.end(), [](double y) { return y < 0.11; });
      ASSERT_NE(landed, kept.heights.end());
      EXPECT_GT(*std::max_element(landed, kept.heights.end()), 0.15);
      if (push != 0) {
        EXPECT_GT(kept.collisionsSeen, 0);
      }
      for (size_t f = 0; f < kept.heights.size(); ++f)
        ASSERT_NEAR(kept.heights[f], fresh.heights[f], 1e-9)
            << "frame " << f << " push " << push << " mode " << static_cast<int>(mode);
    }
  }
}

// A world of a fixed floor, its top at y = 0, where everything collides.
Model OnAFloor() {
  Model model;
  Body floor;
  floor.y = -0.5;
  floor.anchored = 1;
  floor.shape.kind = Shape::Kind::Rectangle;
  floor.shape.w = 20;
  floor.shape.h = 1;
  model.AddBody(floor);
  model.collisionGroups.push_back(CollisionGroup{1, false, kNone, {}});
  return model;
}

// Bodies of one shape in a row share their outline; one after them that differs only in its
// height, or only in where its centre of mass lies, rests on the floor by its own. A body with
// no outline among them meets nothing and falls through the floor, and the box after it, of the
// first boxes' shape, rests by its own again.
TEST(SharedOutlines, EachBodyRestsOnItsOwnShape) {
  Model model = OnAFloor();
  // (height, centre of mass above the middle): each box starts and stays with its bottom on
  // the floor, its middle (the body's place) half its height above it. A height of 0 is the
  // body without an outline.
  const std::vector<std::pair<double, double>> boxes{{0.4, 0}, {0.4, 0}, {0.2, 0},
                                                     {0.2, 0.05}, {0, 0}, {0.4, 0}};
  std::vector<int> members;
  const double start = 0.3;  // where the body without an outline starts
  for (size_t k = 0; k < boxes.size(); ++k) {
    Body box;
    if (boxes[k].first == 0) {
      box.x = static_cast<double>(k);
      box.y = start;
      box.moment = 0.01;
      members.push_back(model.AddBody(box));
      continue;
    }
    box.x = static_cast<double>(k);
    box.y = boxes[k].first / 2;
    box.comY = boxes[k].second;
    box.moment = 0.01;
    box.staticFriction = box.kineticFriction = 0.5;
    box.shape.kind = Shape::Kind::Rectangle;
    box.shape.w = 0.4;
    box.shape.h = boxes[k].first;
    members.push_back(model.AddBody(box));
  }
  model.AddField(MakeLineGravity(members, 9.81));
  for (const RunMode mode : {RunMode::Fast, RunMode::Accurate}) {
    Simulation sim(Model(model), SixtiethFrames(mode));
    sim.AdvanceTo(0.5);
    for (size_t k = 0; k < boxes.size(); ++k) {
      const double y = sim.GetMechanics().Body(members[k]).y;
      if (boxes[k].first == 0) {
        EXPECT_NEAR(y, start - 9.81 * 0.5 * 0.5 / 2, 0.05) << "mode " << static_cast<int>(mode);
        continue;
      }
      EXPECT_NEAR(y, boxes[k].first / 2, 2e-3) << "box " << k << " mode " << static_cast<int>(mode);
    }
  }
}

// A box of w by h on the floor's level y (its middle h / 2 above it), fixed or free.
Body Plank(double x, double y, double w, double h, bool fixed) {
  Body b;
  b.x = x;
  b.y = y + h / 2;
  b.anchored = fixed ? 1 : 0;
  b.moment = (w * w + h * h) / 12;
  b.shape.kind = Shape::Kind::Rectangle;
  b.shape.w = w;
  b.shape.h = h;
  return b;
}

// Polygons meet wherever their outlines reach, however far apart their centres: a small box
// rests near the end of a 5 m plank, and a 5 m plank lands on two small boxes near its ends.
TEST(FarPairs, BoxesMeetNearTheEndsOfALongPlank) {
  Model model;
  model.AddBody(Plank(0, 0, 5, 0.1, true));
  const int box = model.AddBody(Plank(2.3, 0.1, 0.2, 0.2, false));
  model.AddBody(Plank(-10, 0, 0.2, 0.2, true));
  model.AddBody(Plank(-5.7, 0, 0.2, 0.2, true));
  const int plank = model.AddBody(Plank(-8, 0.3, 5, 0.1, false));
  model.AddField(MakeLineGravity({box, plank}, 9.81));
  model.collisionGroups.push_back(CollisionGroup{1, false, kNone, {}});
  for (const RunMode mode : {RunMode::Fast, RunMode::Accurate}) {
    Simulation sim(Model(model), SixtiethFrames(mode));
    sim.AdvanceTo(1);
    EXPECT_NEAR(sim.GetMechanics().Body(box).y, 0.2, 2e-3) << static_cast<int>(mode);
    EXPECT_NEAR(sim.GetMechanics().Body(plank).y, 0.25, 2e-3) << static_cast<int>(mode);
  }
}

// A step limit passes over the pairs that cannot limit the step below it: below the step asked
// for it answers as the limit found over every pair does, and above it no shorter than the step.
TEST(ContactStepLimit, AnswersBelowTheStepAsOverEveryPair) {
  Model model = OnAFloor();
  std::vector<int> members;
  // A ball falling fast onto the floor, one at rest on it, a box sliding on it.
  for (int k = 0; k < 3; ++k) {
    Body body;
    body.x = 2.0 * k;
    body.y = k == 0 ? 1.0 : 0.1;
    body.vx = k == 2 ? 3.0 : 0.0;
    body.vy = k == 0 ? -30.0 : 0.0;
    body.moment = 0.005;
    body.staticFriction = body.kineticFriction = 0.2;
    body.shape.kind = k == 2 ? Shape::Kind::Rectangle : Shape::Kind::Circle;
    body.shape.w = body.shape.h = 0.2;
    members.push_back(model.AddBody(body));
  }
  model.AddField(MakeLineGravity(members, 9.81));
  for (const RunMode mode : {RunMode::Fast, RunMode::Accurate}) {
    Simulation sim(Model(model), SixtiethFrames(mode));
    int limited = 0, passed = 0;
    for (int f = 1; f <= 12; ++f) {
      sim.AdvanceTo(f / 60.0);
      Mechanics& mechanics = sim.GetMechanics();
      // Steps close together, so that some are only a little longer than their limit.
      for (double h = 1e-5; h < 0.2; h *= 1.25) {
        const double everyPair = mechanics.ContactStepLimit(h, HUGE_VAL);
        const double limit = mechanics.ContactStepLimit(h);
        if (everyPair < h) {
          ++limited;
          EXPECT_EQ(limit, everyPair) << "frame " << f << " step " << h;
        } else {
          ++passed;
          EXPECT_GE(limit, h) << "frame " << f << " step " << h;
        }
      }
    }
    // Both kinds of answer were asked for.
    EXPECT_GT(limited, 0);
    EXPECT_GT(passed, 0);
  }
}

// A pair that touches where a fast step starts lies on either side of the line it touches along:
// sliding along it closes nothing, so a box sliding fast on the floor under constant forces
// limits no step once its slide goes on from step to step. An outline of several pieces (an L)
// sliding as fast keeps the limit of its whole speed, for the line one piece touches along says
// nothing of where the others go.
TEST(ContactStepLimit, SlideOnAFixedBodyLimitsAFastStepByItsApproachAlongTheNormal) {
  const double h = 1.0 / 60, speed = 20;
  for (const bool withL : {false, true}) {
    Model model = OnAFloor();
    std::vector<int> members;
    Body box;
    box.x = -5;
    box.y = 0.1;
    box.vx = speed;
    box.moment = 0.005;
    box.shape.kind = Shape::Kind::Rectangle;
    box.shape.w = box.shape.h = 0.2;
    members.push_back(model.AddBody(box));
    int l = kNone;
    if (withL) {
      Body shape = box;
      shape.x = 5;
      shape.y = 0;
      shape.shape.kind = Shape::Kind::Polygon;
      shape.shape.xs = {-0.2, 0.2, 0.2, -0.1, -0.1, -0.2};
      shape.shape.ys = {0, 0, 0.1, 0.1, 0.4, 0.4};
      l = model.AddBody(shape);
      members.push_back(l);
    }
    model.AddField(MakeLineGravity(members, 9.81));
    Simulation sim(std::move(model), SixtiethFrames(RunMode::Fast));
    sim.AdvanceTo(3 * h);
    Mechanics& mechanics = sim.GetMechanics();
    ASSERT_NEAR(mechanics.Body(members[0]).vx, speed, 1e-6);
    const double limit = mechanics.ContactStepLimit(h);
    if (!withL) {
      EXPECT_GE(limit, h);
      continue;
    }
    EXPECT_LT(limit, h);
    EXPECT_EQ(mechanics.LimitingPair().first, l);
  }
}


// A small fast ball thrown sideways at a thin wall stops there, whichever body it is: the way
// ahead of each body is read from its own velocity (here a ball after it flies the other way).
TEST(ContactStepLimit, AFastBallThatIsNotTheFirstBodyStopsAtAThinWall) {
  Model model;
  model.AddBody(Plank(-20, 0, 1, 1, true));
  Body ball;
  ball.vx = 200;
  ball.mass = 0.01;
  ball.moment = 0.5 * 0.01 * 0.005 * 0.005;
  ball.elasticity = 1;
  ball.shape.kind = Shape::Kind::Circle;
  ball.shape.w = 0.01;
  const int fast = model.AddBody(ball);
  ball.x = -50;
  ball.vx = -300;
  model.AddBody(ball);
  Body wall = Plank(1, -1, 0.01, 2, true);
  wall.elasticity = 1;
  model.AddBody(wall);
  model.collisionGroups.push_back(CollisionGroup{1, false, kNone, {}});
  for (const RunMode mode : {RunMode::Fast, RunMode::Accurate}) {
    Simulation sim(Model(model), SixtiethFrames(mode));
    sim.AdvanceTo(0.02);
    const BodyState s = sim.GetMechanics().Body(fast);
    EXPECT_NEAR(s.vx, -200, 1e-6 * 200) << static_cast<int>(mode);
    EXPECT_LT(s.x, 1 - 0.005 - 0.005) << static_cast<int>(mode);
  }
}

// A floor (collider 0, fixed) and a ball of outline speed `speed` just above it (collider 1),
// over a step of 0.1 s with a margin of 0.02; the swept boxes grow as the step limit grows them.
struct BallOverFloor {
  static constexpr double kMargin = 0.02, kStep = 0.1;
  std::vector<contact::Box> outlines{{-10, -1, 10, 0, 0}, {-0.5, 0.5, 0.5, 1.5, 1}};
  std::vector<contact::Box> swept;
  std::vector<double> speeds;
  std::vector<std::pair<int, int>> pairs{{0, 1}};
  explicit BallOverFloor(double speed) : swept(outlines), speeds{0, speed} {
    for (size_t k = 0; k < swept.size(); ++k) {
      const double grow = kMargin / 2 + 2 * speeds[k] * kStep;
      swept[k] = {swept[k].minX - grow, swept[k].minY - grow, swept[k].maxX + grow,
                  swept[k].maxY + grow, swept[k].body};
    }
  }
};

class BallOverFloorStep final : public BallOverFloor, public StepBoxes {
 public:
  BallOverFloorStep(Eigen::Vector2d velocity, double speed, bool leftOut = false)
      : BallOverFloor(speed),
        StepBoxes(BallOverFloor::outlines, BallOverFloor::swept, BallOverFloor::speeds,
                  BallOverFloor::pairs),
        velocity_(velocity),
        leftOut_(leftOut) {}
  Eigen::Vector2d Velocity(size_t k) const override {
    return k == 0 ? Eigen::Vector2d::Zero() : velocity_;
  }
  bool Overlap(const contact::Box& a, const contact::Box& b) const override {
    return !(a.maxX < b.minX || b.maxX < a.minX || a.maxY < b.minY || b.maxY < a.minY);
  }
  bool LeftOut(size_t, size_t) const override { return leftOut_; }

 private:
  Eigen::Vector2d velocity_;
  bool leftOut_;
};

bool BothTouchable(const BallOverFloorStep& step) {
  TouchableBodies touchable;
  touchable.Find(step, BallOverFloor::kMargin, BallOverFloor::kStep);
  return touchable.Touchable(0) && touchable.Touchable(1);
}

// A ball flying off the floor cannot meet it in the step, though their swept boxes overlap;
// falling, or turning fast enough to reach it whichever way it flies, it can.
TEST(TouchableBodies, OnlyABallWhoseWayAheadReachesTheFloorCanMeetIt) {
  EXPECT_FALSE(BothTouchable(BallOverFloorStep({0, 5}, 5)));
  EXPECT_TRUE(BothTouchable(BallOverFloorStep({0, -5}, 5)));
  EXPECT_TRUE(BothTouchable(BallOverFloorStep({0, 1}, 5)));
  EXPECT_FALSE(BothTouchable(BallOverFloorStep({0, -5}, 5, true))) << "a pair left out";
  // The floor is still reached by the ball flying off: the ball alone cannot be met.
  TouchableBodies touchable;
  touchable.Find(BallOverFloorStep({0, 5}, 5), BallOverFloor::kMargin, BallOverFloor::kStep);
  EXPECT_TRUE(touchable.Touchable(0));
  EXPECT_FALSE(touchable.Touchable(1));
}


// Circles of radius 0.5 along the x axis at the given centres, the last a box (no circle), every
// one at rest, all paired.
class CirclesInARow final : public StepCircles {
 public:
  explicit CirclesInARow(std::vector<double> x)
      : StepCircles(speeds_, pairs_), x_(std::move(x)), speeds_(x_.size(), 0.0) {
    for (int a = 0; a < static_cast<int>(x_.size()); ++a)
      for (int b = a + 1; b < static_cast<int>(x_.size()); ++b)
        pairs_.emplace_back(a, b);
  }
  Eigen::Vector2d Centre(size_t k) const override { return {x_[k], 0}; }
  double Radius(size_t k) const override { return k + 1 == x_.size() ? -1 : 0.5; }

 private:
  std::vector<double> x_;
  std::vector<double> speeds_;
  std::vector<std::pair<int, int>> pairs_;
};

// Circles too far apart to be near in any search inside the step are passed over, in order;
// an outline that is not one circle keeps all its pairs, however far.
TEST(StepSearchPairs, CirclesBeyondTheirReachOverTheStepAreLeftOut) {
  const CirclesInARow row({0, 1.02, 2.07, 100});
  StepSearchPairs search;
  search.List(row, 0.02, 0.0025, 0.1);
  const std::vector<std::pair<int, int>> near{{0, 1}, {0, 3}, {1, 3}, {2, 3}};
  EXPECT_EQ(search.Pairs(), near);
}

// Balls along the x axis, each body its own collider (body k + 1 is collider k), with its place,
// its speed along x, its thickness and whether it is fixed; the step limit sees every pair kept.
// No search stands where they are, and the run is an accurate one.
class BallsOnALine final : public LimitedBodies {
 public:
  struct Ball {
    double x, vx, thickness;
    bool fixed = false;
  };
  explicit BallsOnALine(std::vector<Ball> balls)
      : LimitedBodies(colliders_, kin_, leftOut, manifolds_, points_),
        balls_(std::move(balls)),
        model_(Line(balls_)),
        kin_(model_) {
    kin_.Update(model_);
    colliders_.SetUp(model_);
    for (int k = 0; k < static_cast<int>(balls_.size()); ++k)
      for (int other = k + 1; other < static_cast<int>(balls_.size()); ++other)
        kept.emplace_back(k, other);
  }
  std::vector<std::pair<int, int>> kept;
  LeftOutBodies leftOut;
  std::vector<char> asleep;  // per body, where any sleeps

  double Margin() const override { return 0.02; }
  const std::vector<contact::Box>* OutlinesHere() const override { return nullptr; }
  const std::vector<double>* ReachHere() const override { return nullptr; }
  bool Immobile(int body) const override { return Of(body).fixed; }
  bool Asleep(int body) const override { return !asleep.empty() && asleep[body] != 0; }
  bool Collides(int a, int b) const override { return !(Immobile(a) && Immobile(b)); }
  bool FastRun() const override { return false; }
  bool HeldByRecord(int) const override { return false; }
  double RowedGap(const std::vector<double>*, int, int) const override { return 0.01; }
  bool AcrossGaps() const override { return false; }
  bool SlidesUnderConstantForces(int) const override { return false; }
  double TouchingGap() const override { return 0.01; }

 private:
  static Model Line(const std::vector<Ball>& balls) {
    Model model;
    for (const Ball& b : balls) {
      Body ball;
      ball.x = b.x;
      ball.vx = b.fixed ? 0.0 : b.vx;
      ball.anchored = b.fixed ? 1 : 0;
      ball.shape.kind = Shape::Kind::Circle;
      ball.shape.w = ball.shape.h = b.thickness;
      model.AddBody(ball);
    }
    CollisionGroup all;
    all.mode = 1;
    all.includes = false;
    model.collisionGroups.push_back(all);
    return model;
  }
  const Ball& Of(int body) const { return balls_[body - 1]; }
  std::vector<Ball> balls_;
  Model model_;
  Kinematics kin_;
  dynamics::Colliders colliders_;
  LargeVector<ContactManifold> manifolds_;
  LargeVector<ContactPoint> points_;
};

double LimitOf(StepLimit& limit, BallsOnALine& balls, double h, bool everyBody = false) {
  if (!limit.Sweep(balls, h)) return HUGE_VAL;
  limit.ListPairs(balls, balls.kept, h);
  return limit.Limit(balls, h, 0, everyBody);
}

// Two pairs closing at once, apart: a ball running into a thinner one limits the step to a
// tenth of the thinner over their closing speed, and names the thinner first; the other pair's
// limit, just short of the step, cuts it into equal parts. Leaving a body out passes over its
// pair, unless every body is read: the limit of the others' pairs is then found beside it.
TEST(ContactStepLimit, ThePairThatClosesSoonestLimitsAndLeftOutPairsStayApart) {
  const double h = 0.1;
  BallsOnALine balls({{0, 5, 1}, {1.05, 0, 0.5}, {10, 2.5, 1}, {11.05, 0, 1, true}});
  StepLimit limit;
  EXPECT_DOUBLE_EQ(LimitOf(limit, balls, h), 0.1 * 0.5 / 5);
  EXPECT_EQ(limit.LimitingPair(), std::make_pair(2, 1));
  const std::vector<std::pair<int, int>> listed{{0, 1}, {2, 3}};
  EXPECT_EQ(limit.Pairs(), listed);

  // The island of the limiting pair: the two balls, which meet nothing fixed.
  std::vector<int> moving, fixed;
  ASSERT_TRUE(limit.Island(balls, moving, fixed));
  EXPECT_EQ(moving, std::vector<int>({1, 2}));
  EXPECT_TRUE(fixed.empty());

  balls.leftOut.Set({1}, balls.BodyCount());
  EXPECT_DOUBLE_EQ(LimitOf(limit, balls, h), h / 3) << "0.04 is cut into three equal parts";
  EXPECT_EQ(limit.LimitingPair(), std::make_pair(3, 4));
  ASSERT_TRUE(limit.Island(balls, moving, fixed));
  EXPECT_EQ(moving, std::vector<int>({3}));
  EXPECT_EQ(fixed, std::vector<int>({4}));

  EXPECT_DOUBLE_EQ(LimitOf(limit, balls, h, true), 0.1 * 0.5 / 5);
  EXPECT_EQ(limit.LimitingPair(), std::make_pair(2, 1));
  EXPECT_DOUBLE_EQ(limit.TakeStayingLimit(), h / 3);
  EXPECT_EQ(limit.LimitingPair(), std::make_pair(3, 4));
}

// A limiting pair whose island holds a sleeping body has no island: a world of its own could not
// take the sleeper's step.
TEST(ContactStepLimit, AnIslandThatHoldsASleepingBodyIsNone) {
  BallsOnALine balls({{0, 5, 1}, {1.05, 0, 0.5}, {1.8, 0, 1}});
  balls.asleep.assign(balls.BodyCount(), 0);
  balls.asleep[3] = 1;
  StepLimit limit;
  LimitOf(limit, balls, 0.1);
  ASSERT_EQ(limit.LimitingPair(), std::make_pair(2, 1));
  std::vector<int> moving{1}, fixed{4};
  EXPECT_FALSE(limit.Island(balls, moving, fixed));
  EXPECT_TRUE(moving.empty());
  EXPECT_TRUE(fixed.empty());
  balls.asleep[3] = 0;
  ASSERT_TRUE(limit.Island(balls, moving, fixed));
  EXPECT_EQ(moving, std::vector<int>({1, 2, 3}));
}

// A search reads the listed pairs alone while every box lies within its swept one grown by the
// slack (an eighth of the margin), and not once one box leaves it; nor once the pairs were
// forgotten.
TEST(ContactStepLimit, ASearchInsideTheSweptBoxesAndTheirSlackReadsTheListedPairs) {
  BallsOnALine balls({{0, 5, 1}, {1.05, 0, 0.5}});
  StepLimit limit;
  LimitOf(limit, balls, 0.1);
  std::vector<contact::Box> boxes = limit.SweptBoxes();
  boxes[1].maxX += 0.002;
  EXPECT_TRUE(limit.InsideSweptBoxes(boxes));
  boxes[1].maxX += 0.001;
  EXPECT_FALSE(limit.InsideSweptBoxes(boxes));
  boxes = limit.SweptBoxes();
  limit.ForgetPairs();
  EXPECT_FALSE(limit.InsideSweptBoxes(boxes));
}


// A row of balls of radius 0.5, 1.5 apart, every pair free to collide but the first two, which a
// pin joins.
Model RowOfBalls(int count) {
  Model model;
  for (int i = 0; i < count; ++i) {
    Body ball;
    ball.x = 1.5 * i;
    ball.shape.kind = Shape::Kind::Circle;
    ball.shape.w = ball.shape.h = 1;
    model.AddBody(ball);
  }
  CollisionGroup all;
  all.mode = 1;
  all.includes = false;
  model.collisionGroups.push_back(all);
  model.AddConstraint(MakePin(model.AddPoint(1, 0, 0), model.AddPoint(2, 0, 0)));
  return model;
}

std::vector<contact::Box> BallBoxes(const std::vector<double>& x) {
  std::vector<contact::Box> boxes;
  for (size_t k = 0; k < x.size(); ++k)
    boxes.push_back({x[k] - 0.5, -0.5, x[k] + 0.5, 0.5, static_cast<int>(k)});
  return boxes;
}

// However the boxes move, the kept pairs hold every pair of them that overlaps and may collide,
// and never the pair a joint joins.
TEST(ContactSearch, KeptPairsHoldEveryOverlappingPairThatMayCollide) {
  const Model model = RowOfBalls(12);
  Colliders colliders;
  colliders.SetUp(model);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> speed(-3, 3);
  std::vector<double> x(12), vx(12);
  for (size_t k = 0; k < x.size(); ++k) {
    x[k] = 1.5 * static_cast<double>(k);
    vx[k] = speed(random);
  }
  ContactSearch search;
  const double margin = 0.1, frame = 0.1;
  for (int step = 0; step < 60; ++step) {
    for (size_t k = 0; k < x.size(); ++k)
      x[k] += vx[k] * frame;
    const std::vector<contact::Box> boxes = BallBoxes(x);
    search.KeepPairsNear(boxes, colliders, margin, frame, [&](size_t k) {
      return KeptMotion{.moves = true, .speed = std::abs(vx[k]), .vx = vx[k], .vy = 0};
    });
    const auto& pairs = search.Pairs();
    EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end()));
    EXPECT_EQ(std::count(pairs.begin(), pairs.end(), std::make_pair(0, 1)), 0);
    for (int a = 0; a < 12; ++a)
      for (int b = a + 1; b < 12; ++b) {
        const bool overlap = std::abs(x[a] - x[b]) < 1 - 1e-9;
        if (!overlap || (a == 0 && b == 1)) continue;
        EXPECT_TRUE(std::binary_search(pairs.begin(), pairs.end(), std::make_pair(a, b)))
            << "step " << step << ": " << a << ", " << b;
      }
  }
}

// Pairs kept for a speed since lost are found anew only where they are many more than the step
// listed, and then at the eighth step limit since they were found.
TEST(ContactSearch, PairsKeptForASpeedLostAreDroppedEveryFewSteps) {
  const Model model = RowOfBalls(12);
  Colliders colliders;
  colliders.SetUp(model);
  std::vector<double> x(12);
  for (size_t k = 0; k < x.size(); ++k)
    x[k] = 1.5 * static_cast<double>(k);
  const std::vector<contact::Box> boxes = BallBoxes(x);
  const double margin = 0.1, frame = 0.1;
  auto fast = [](size_t) { return KeptMotion{.moves = true, .speed = 20, .vx = 20, .vy = 0}; };
  auto still = [](size_t) { return KeptMotion{.moves = true}; };

  ContactSearch search;
  search.KeepPairsNear(boxes, colliders, margin, frame, fast);
  const size_t kept = search.Pairs().size();
  ASSERT_GT(kept, 20u);
  // As many listed as kept: never stale.
  for (int step = 0; step < 20; ++step) {
    search.DropStalePairs(kept, boxes, margin, frame, still);
    search.KeepPairsNear(boxes, colliders, margin, frame, still);
  }
  EXPECT_EQ(search.Pairs().size(), kept);
  for (int step = 1; step < 8; ++step) {
    search.DropStalePairs(1, boxes, margin, frame, still);
    search.KeepPairsNear(boxes, colliders, margin, frame, still);
    ASSERT_EQ(search.Pairs().size(), kept) << "step " << step;
  }
  search.DropStalePairs(1, boxes, margin, frame, still);
  search.KeepPairsNear(boxes, colliders, margin, frame, still);
  EXPECT_TRUE(search.Pairs().empty());
}


// Of the pairs handed, those of circles further apart than their extents and those with a body
// left out are passed over; the near ones keep their order, and a pair of two circles has the
// distance of their centres, a pair with another outline none.
TEST(ContactSearch, NearPairsLeaveOutCirclesApartAndBodiesLeftOut) {
  const Model model = RowOfBalls(4);
  Colliders colliders;
  colliders.SetUp(model);
  ContactSearch search;
  search.Size(4);
  const double margin = 0.1;
  const double x[4] = {0, 1.05, 2.2, 3.1};
  for (size_t k = 0; k < 4; ++k) {
    SearchedCollider& c = search.Searched(k);
    c.centre = Eigen::Vector2d(x[k], 0);
    c.radius = 0.5;
    c.extent = c.radius + margin / 2;
  }
  search.Searched(3).radius = -1;  // not one circle: never passed over by its extent
  search.Searched(3).extent = HUGE_VAL;
  const std::vector<std::pair<int, int>> pairs = {{0, 1}, {0, 2}, {1, 2}, {2, 3}};
  ASSERT_EQ(search.FindNear(pairs, colliders, nullptr, margin), 2u);
  EXPECT_EQ(search.NearPair(0), 0);
  EXPECT_EQ(search.NearPair(1), 3);
  EXPECT_NEAR(search.CircleDistance(0), 1.05, 1e-12);
  EXPECT_EQ(search.CircleDistance(1), -1);

  std::vector<char> leftOut(model.bodies.size(), 0);
  leftOut[colliders.Body(1)] = 1;
  ASSERT_EQ(search.FindNear(pairs, colliders, &leftOut, margin), 1u);
  EXPECT_EQ(search.NearPair(0), 3);
}


// The separation of the one point a search held in use was given, or -1 where it holds none.
double HeldMark(const LargeVector<ContactPoint>& points) {
  return points.size() == 1 ? points[0].separation : -1;
}

// A kept search is taken up only where every collider stands where it was made, with the lists
// it left behind, whichever of the two it is and whether or not the colliders are a run of
// bodies; the oldest gives way to a new one, and a forgotten one is never taken up.
TEST(KeptSearches, TakeUpOnlyWhereMadeWithTheListsLeftBehind) {
  Model gapped = RowOfBalls(4);
  gapped.bodies[1].shape.kind = Shape::Kind::None;
  for (const Model& model : {RowOfBalls(4), gapped}) {
    Colliders colliders;
    colliders.SetUp(model);
    KeptSearches kept;
    const LargeVector<ContactPoint>& points = kept.Points();
    std::vector<double> q(3 * model.bodies.size(), 0.0);
    // Moves collider 2 to x and makes a search there unless one was made there.
    auto searchAt = [&](double x, double mark) {
      q[3 * static_cast<size_t>(colliders.Body(2))] = x;
      kept.Moved();
      if (kept.TakeUpHere(colliders, q)) return true;
      FoundContacts& searched = kept.StartSearch(colliders, q);
      searched.reach.assign(colliders.Count(), 0.0);
      EXPECT_TRUE(points.empty());
      ContactPoint marked;
      marked.separation = mark;
      kept.Points().push_back(marked);
      kept.Far().count = static_cast<int>(mark);
      return false;
    };
    EXPECT_FALSE(searchAt(1, 1));
    EXPECT_FALSE(searchAt(2, 2));
    EXPECT_TRUE(searchAt(1, 0));
    EXPECT_EQ(kept.InUse(), 1);
    EXPECT_EQ(HeldMark(points), 1);
    EXPECT_EQ(kept.Far().count, 1);
    EXPECT_FALSE(kept.NoPairsFound());
    EXPECT_TRUE(searchAt(2, 0));
    EXPECT_EQ(HeldMark(points), 2);
    ASSERT_NE(kept.SearchHere(colliders, q), nullptr);
    // A third search takes the place of the first, the older one.
    EXPECT_FALSE(searchAt(3, 3));
    EXPECT_EQ(kept.Searches(), 3);
    EXPECT_FALSE(searchAt(1, 4));
    EXPECT_TRUE(searchAt(3, 0));
    EXPECT_EQ(HeldMark(points), 3);
    // A change of the other two positions of a collider tells as well.
    q[3 * static_cast<size_t>(colliders.Body(0)) + 2] = 0.5;
    kept.Moved();
    EXPECT_EQ(kept.SearchHere(colliders, q), nullptr);
    EXPECT_FALSE(kept.TakeUpHere(colliders, q));
    q[3 * static_cast<size_t>(colliders.Body(0)) + 2] = 0;
    kept.Forget();
    EXPECT_FALSE(kept.TakeUpHere(colliders, q));
    EXPECT_EQ(kept.SearchHere(colliders, q), nullptr);
  }
}

}  // namespace
}  // namespace yb::dynamics
