// Finding contacts over the other stages: which near pairs of circles become manifolds and which
// are left far, that the kept pairs are listed before any pair is left far, and that a search
// where nothing moved is taken up again rather than made anew.

#include <gtest/gtest.h>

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

// Two balls of radius 0.5 that collide, `gap` apart along x.
struct TwoBalls {
  explicit TwoBalls(double gap) : model(Balls(gap)), kin(model) {
    kin.Update(model);
    colliders.SetUp(model);
    NoSleepBodies bodies(colliders, kin);
    sleep.SetUp(bodies, std::vector<char>(model.bodies.size(), 1));
    finder.SetUp(colliders);
  }
  static Model Balls(double gap) {
    Model model;
    Body ball;
    ball.shape.kind = Shape::Kind::Circle;
    ball.shape.w = ball.shape.h = 1;
    model.AddBody(ball);
    ball.x = 1 + gap;
    model.AddBody(ball);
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

// The world of a search, with the keys the lists kept between steps hold.
class World final : public SearchedWorld {
 public:
  World(TwoBalls& scene, bool swept, std::vector<ContactKey> keys = {})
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
