// The tripwire on the message road: a message whose delivery changes a world's stored state
// without a sanctioned road fails, naming the road and the object; the same change made by a
// sanctioned road passes, as does a delivery that changes nothing stored; and the environment
// turns the watch on and off.

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/world/WorldWrites.h"
#include "platform/win32/Message.h"
#include "tests/model/world/WorldTestSupport.h"

namespace world_test {
namespace {

// What the delivered message does; a timer procedure is the one window procedure a message
// carries with it, so no window is needed.
std::function<void()> g_delivery;

void Deliver(HWND, UINT, UINT_PTR, DWORD) { g_delivery(); }

class WorldWritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!WorldWritesWatched()) GTEST_SKIP() << "the tripwire is compiled into the test builds only";
    scope_ = std::make_unique<WorldScope>();
    previous_ =
        SetWorldWritesTrip([this](const std::string& message) { trips_.push_back(message); });
  }
  void TearDown() override {
    world_.reset();
    SetWorldWritesTrip(std::move(previous_));
    unsetenv("YB_WATCH_MESSAGES");
    scope_.reset();
  }
  // A world with one object of the test kind; made after the environment is set.
  TTestObject& MakeWorld() {
    world_ = std::make_unique<TWorldDoc>();
    world_->InitWorld(0);
    auto object = std::make_unique<TTestObject>();
    object->Initialize();
    object->SetIdentifier(7);
    TTestObject& kept = *object;
    world_->AdoptObject(std::move(object));
    return kept;
  }
  void Dispatch(std::function<void()> delivery) {
    g_delivery = std::move(delivery);
    MSG message{};
    message.message = WM_TIMER;
    message.lParam = reinterpret_cast<LPARAM>(&Deliver);
    DispatchMessage(&message);
    g_delivery = nullptr;
  }

  std::unique_ptr<WorldScope> scope_;
  std::unique_ptr<TWorldDoc> world_;
  WorldWritesTrip previous_;
  std::vector<std::string> trips_;
};

TEST_F(WorldWritesTest, AMessageThatChangesAWorldOutsideACommandTripsNamingTheRoad) {
  setenv("YB_WATCH_MESSAGES", "1", 1);
  TTestObject& object = MakeWorld();
  Dispatch([&] { object.value = 3.0; });
  ASSERT_EQ(trips_.size(), 1u);
  EXPECT_NE(trips_[0].find("a message dispatched to a window"), std::string::npos) << trips_[0];
  EXPECT_NE(trips_[0].find("TTestObject 7 changed"), std::string::npos) << trips_[0];

  // Made by a sanctioned road (a command performed, a frame shown, a read), the change passes.
  Dispatch([&] {
    object.value = 4.0;
    SanctionWorldWrites();
  });
  // A delivery that changes nothing stored passes.
  Dispatch([&] { object.framesShown.push_back(1); });
  EXPECT_EQ(trips_.size(), 1u);
}

TEST_F(WorldWritesTest, TheEnvironmentTurnsTheMessageWatchOnAndOff) {
  setenv("YB_WATCH_MESSAGES", "0", 1);
  TTestObject& object = MakeWorld();
  Dispatch([&] { object.value = 3.0; });
  EXPECT_TRUE(trips_.empty());
  setenv("YB_WATCH_MESSAGES", "1", 1);
  TTestObject& watched = MakeWorld();
  Dispatch([&] { watched.value = 3.0; });
  EXPECT_EQ(trips_.size(), 1u);
}

}  // namespace
}  // namespace world_test
