// Finding contacts over the other stages: which near pairs of circles become manifolds and which
// are left far, that the kept pairs are listed before any pair is left far, that a search
// where nothing moved is taken up again rather than made anew, and that a box slid sideways past
// a corner meets as a search made afresh does.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "solver/contact/KeyCursor.h"
#include "solver/dynamics/contacts/ContactFinder.h"

namespace yb::dynamics {
namespace {

constexpr double kMargin = 0.1;
constexpr double kRowlessGap = 0.05;

// Sleep over the bodies as the world stands; nothing is held, nothing found.
class NoSleepBodies final : public SleepBodies {
 public:
  NoSleepBodies(const dynamics::Colliders& colliders, Kinematics& kin)
      : SleepBodies(colliders.Bodies(), kin.invMass), kin_(kin) {}
  int BodyCount() const override { return static_cast<int>(kin_.bodies.size()); }
  int Dof(int body) const override { return kin_.bodies[body].dof; }
  double OutlineSpeed(int) const override { return 0; }
  size_t ManifoldCount() const override { return 0; }
  std::pair<int, int> ManifoldBodies(size_t) const override { return {0, 0}; }
  bool ManifoldTouching(size_t) const override { return false; }
  const std::vector<Touch>& Touches() const override { return touches_; }
  void ForgetFoundContacts() override {}

 private:
  const Kinematics& kin_;
  std::vector<Touch> touches_;
};

// The stages a search reads and writes, over the bodies of `world`, every pair colliding.
struct Scene {
  explicit Scene(Model world) : model(AllCollide(std::move(world))), kin(model) {
    kin.Update(model);
    colliders.SetUp(model);
    NoSleepBodies bodies(colliders, kin);
    sleep.SetUp(bodies, std::vector<char>(model.bodies.size(), 1));
    finder.SetUp(colliders);
  }
  static Model AllCollide(Model model) {
    CollisionGroup all;
    all.mode = 1;
    all.includes = false;
    model.collisionGroups.push_back(all);
    return model;
  }

  Model model;
  Kinematics kin;
  Colliders colliders;
  Sleep sleep;
  StepLimit stepLimit;
  KeptSearches kept;
  ContactFlags flags;
  ContactFinder finder;
};

// Two balls of radius 0.5, `gap` apart along x.
struct TwoBalls : Scene {
  explicit TwoBalls(double gap) : Scene(Balls(gap)) {}
  static Model Balls(double gap) {
    Model model;
    Body ball;
    ball.shape.kind = Shape::Kind::Circle;
    ball.shape.w = ball.shape.h = 1;
    model.AddBody(ball);
    ball.x = 1 + gap;
    model.AddBody(ball);
    return model;
  }
};

// The world of a search, with the keys the lists kept between steps hold.
class World final : public SearchedWorld {
 public:
  World(Scene& scene, bool swept, std::vector<ContactKey> keys = {})
      : SearchedWorld(scene.colliders, scene.kin, scene.sleep, scene.stepLimit, scene.kept,
                      scene.flags, Settings{kMargin, 0.1, 1, kRowlessGap, swept, nullptr},
                      Timers{findPairs_, narrowPhase_, false}),
        keys_(std::move(keys)) {}
  void ListKeptPairs() override {
    ++listed;
    flags.StartKeptPairs();
    flags.AddKeptPairs(keys_, contact::Itself{});
    flags.EndKeptPairs();
  }
  int listed = 0;

 private:
  std::vector<ContactKey> keys_;
  double findPairs_ = 0, narrowPhase_ = 0;
};

TEST(ContactFinder, NearCirclesMeetWithinTheRowlessGapAndAreLeftFarBeyondIt) {
  TwoBalls touching(0.02);
  World world(touching, false);
  touching.finder.Find(world);
  ASSERT_EQ(touching.kept.Manifolds().size(), 1u);
  ASSERT_EQ(touching.kept.Points().size(), 1u);
  EXPECT_NEAR(touching.kept.Points()[0].separation, 0.02, 1e-12);
  EXPECT_EQ(touching.kept.Far().count, 0);
  EXPECT_EQ(world.listed, 1);

  TwoBalls apart(0.08);
  World far(apart, false);
  apart.finder.Find(far);
  EXPECT_TRUE(apart.kept.Manifolds().empty());
  EXPECT_EQ(apart.kept.Far().count, 1);
  EXPECT_NEAR(apart.kept.Far().leastGap, 0.08, 1e-12);

  TwoBalls beyond(0.2);
  World none(beyond, false);
  beyond.finder.Find(none);
  EXPECT_TRUE(beyond.kept.Manifolds().empty());
  EXPECT_EQ(beyond.kept.Far().count, 0);
}

TEST(ContactFinder, AKeptOrFastPairIsNeverLeftFar) {
  TwoBalls kept(0.08);
  const int a = kept.colliders.Body(0), b = kept.colliders.Body(1);
  World listing(kept, false, {ContactKey{PairKey(a, b), 0}});
  kept.finder.Find(listing);
  EXPECT_EQ(kept.kept.Manifolds().size(), 1u);
  EXPECT_EQ(kept.kept.Far().count, 0);

  TwoBalls fast(0.08);
  World swept(fast, true);
  fast.finder.Find(swept);
  EXPECT_EQ(fast.kept.Manifolds().size(), 1u);
  EXPECT_EQ(fast.kept.Far().count, 0);
}

TEST(ContactFinder, ASearchWhereNothingMovedIsTakenUpAgain) {
  TwoBalls scene(0.02);
  World world(scene, false);
  scene.finder.Find(world);
  const int64_t searches = scene.kept.Searches();
  scene.finder.Find(world);
  EXPECT_EQ(scene.kept.Searches(), searches);
  EXPECT_EQ(world.listed, 1);
  EXPECT_EQ(scene.kept.Manifolds().size(), 1u);

  // Moved out of the margin: a search is made anew, and finds nothing.
  scene.kin.q[3 * scene.colliders.Body(1)] += 0.5;
  scene.kept.Moved();
  scene.finder.Find(world);
  EXPECT_EQ(scene.kept.Searches(), searches + 1);
  EXPECT_EQ(world.listed, 2);
  EXPECT_TRUE(scene.kept.Manifolds().empty());
}

// A roof 2 wide and 1 high, a box far off, and a box 0.02 above the roof's left slope, which
// then slides along x alone over the ridge to as far above the right slope: the faces the first
// search kept for the roof and the sliding box no longer face each other, and the search after
// the slide finds what a search made afresh there finds.
TEST(ContactFinder, ABoxSlidOverARidgeMeetsAsAFreshSearchDoes) {
  const double above = 0.6 + 0.02 * std::sqrt(2.0);
  const auto world = [above](double x) {
    Model model;
    Body roof;
    roof.shape.kind = Shape::Kind::Polygon;
    roof.shape.xs = {-1, 1, 0};
    roof.shape.ys = {-0.5, -0.5, 0.5};
    model.AddBody(roof);
    Body box;
    box.shape.kind = Shape::Kind::Rectangle;
    box.shape.w = box.shape.h = 0.4;
    box.x = 5;
    model.AddBody(box);
    box.x = x;
    box.y = above;
    model.AddBody(box);
    return model;
  };
  Scene scene(world(-0.3));
  World search(scene, false);
  scene.finder.Find(search);
  ASSERT_EQ(scene.kept.Manifolds().size(), 1u);
  scene.kin.q[3 * scene.colliders.Body(2)] = 0.3;
  scene.kept.Moved();
  scene.finder.Find(search);

  Scene fresh(world(0.3));
  World afresh(fresh, false);
  fresh.finder.Find(afresh);
  ASSERT_EQ(fresh.kept.Manifolds().size(), 1u);
  ASSERT_EQ(scene.kept.Manifolds().size(), 1u);
  EXPECT_EQ(scene.kept.Manifolds()[0].normal, fresh.kept.Manifolds()[0].normal);
  ASSERT_EQ(scene.kept.Points().size(), fresh.kept.Points().size());
  for (size_t k = 0; k < fresh.kept.Points().size(); ++k)
    EXPECT_EQ(scene.kept.Points()[k].separation, fresh.kept.Points()[k].separation) << k;
}

TEST(ContactFinder, AnOutlinesBoxIsWhereItsBodyStands) {
  TwoBalls scene(0.02);
  const int ball = scene.colliders.Body(1);
  const contact::Box box = ContactFinder::OutlineBox(scene.colliders, scene.kin, ball);
  EXPECT_NEAR(box.minX, 0.52, 1e-12);
  EXPECT_NEAR(box.maxX, 1.52, 1e-12);
  EXPECT_NEAR(box.minY, -0.5, 1e-12);
  EXPECT_NEAR(box.maxY, 0.5, 1e-12);
  EXPECT_EQ(box.body, ball);
}

}  // namespace
}  // namespace yb::dynamics
