// The constraint tools that are not dragged straight between two bodies, taken from the Tools
// menu on the spring-and-pin sample (a box held by a spring, a wheel on a pin) and used as a
// person does: a slot dragged along the box, a curved slot clicked point by point from the box,
// a gear pair dragged from the wheel to a circle sketched beside it, a force clicked onto the box
// and a torque clicked onto the wheel. Each is proved by the world saved and read back: which
// objects of which class, on which bodies.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <filesystem>
#include <functional>
#include <set>
#include <utility>

#include "bodies/Shapes.h"
#include "bodies/points/Point.h"
#include "constraints/Constraint.h"
#include "constraints/CurvedSlot.h"
#include "constraints/Pin.h"
#include "constraints/Springs.h"
#include "core/geometry/Vector.h"
#include "inout/inputs/Input.h"
#include "model/world/QVDoc.h"
#include "platform/win32/Window.h"
#include "simulation/HistoryStore.h"
#include "tests/scenarios/BodiesSeen.h"
#include "tests/scenarios/Harness.h"
#include "tests/scenarios/WorldWindowSeen.h"

namespace scenario {
namespace {

struct Spot {
  int x = 0, y = 0;
};

// The box with corners a and b, grown by a margin.
Box Around(Spot a, Spot b, int margin) {
  const int left = std::min(a.x, b.x) - margin, top = std::min(a.y, b.y) - margin;
  return Box{left, top, std::abs(b.x - a.x) + 2 * margin + 1, std::abs(b.y - a.y) + 2 * margin + 1};
}

// Whether a pixel within `reach` pixels of the spot differs between two pictures of one box.
bool ChangedNear(const Picture& before, const Picture& now, Spot spot, int reach) {
  for (int y = spot.y - reach; y <= spot.y + reach; ++y) {
    for (int x = spot.x - reach; x <= spot.x + reach; ++x) {
      const int px = x - now.box.x, py = y - now.box.y;
      if (px < 0 || py < 0 || px >= now.box.width || py >= now.box.height) continue;
      if (before.At(px, py) != now.At(px, py)) return true;
    }
  }
  return false;
}

// The share of spots every four pixels along the segment from a to b, its first and last
// eighths left out, near which (within `reach` pixels) the picture changed.
double ShownAlong(const Picture& before, const Picture& now, Spot a, Spot b, int reach) {
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  const int steps = std::max(8, static_cast<int>(length / 4));
  int shown = 0, spots = 0;
  for (int i = steps / 8; i <= steps - steps / 8; ++i, ++spots) {
    const Spot spot{a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps};
    shown += ChangedNear(before, now, spot, reach);
  }
  return static_cast<double>(shown) / spots;
}

// A saved curved slot: its control points in the curve's own coordinates (metres, y up), and
// whether its curve is closed.
struct SavedCurve {
  std::vector<TVector> points;
  bool closed = false;
};

// The curved slots of a saved world, in the order the world holds them.
std::vector<SavedCurve> CurvedSlotsOf(const std::string& path) {
  std::vector<SavedCurve> slots;
  ProgramUnits units;
  TQVDoc document;
  document.ReadDocument(path);
  for (TLink* object : document.World().Objects()) {
    auto* slot = dynamic_cast<TCurvedSlot*>(object);
    if (slot == nullptr) continue;
    SavedCurve& curve = slots.emplace_back();
    curve.closed = slot->IsClosed();
    for (int32_t i = 1; i <= slot->ControlPointCount(); ++i)
      curve.points.push_back(slot->ControlPoint(i));
  }
  return slots;
}

class SampleTools : public window_seen::WorldWindowScenario {
 protected:
  // The sample as it opened: its box and wheel in the saved world and on the screen.
  struct SampleSeen {
    SavedWorld saved;
    SavedBody box, wheel;
    Spot boxCentre, wheelCentre;
    int boxSide = 0;      // pixels
    int wheelRadius = 0;  // pixels
    // A spot inside the box, below and right of its middle, where the spring ends.
    Spot InBox() const { return {boxCentre.x + boxSide * 3 / 10, boxCentre.y + boxSide * 3 / 10}; }
    // A spot inside the wheel, above its pin and clear of the line it shows its turn by.
    Spot InWheel() const { return {wheelCentre.x, wheelCentre.y - wheelRadius / 2}; }
    // The spot so many metres right of and above the box's middle.
    Spot FromBox(double right, double up) const {
      return {boxCentre.x + static_cast<int>(std::lround(right * saved.scale)),
              boxCentre.y - static_cast<int>(std::lround(up * saved.scale))};
    }
  };

  // The program on a private copy of the sample, and the sample found on the screen.
  SampleSeen StartOnCopy(const std::string& name) {
    SampleSeen seen;
    if (::testing::AssertionResult opened = OpenCopy(name); !opened) {
      ADD_FAILURE() << opened.message();
      return seen;
    }
    seen.saved = Opened();
    const std::vector<SavedBody> boxes = seen.saved.BodiesOfKind("TRectangle");
    const std::vector<SavedBody> wheels = seen.saved.BodiesOfKind("TOval");
    if (boxes.size() != 1 || wheels.size() != 1) {
      ADD_FAILURE() << seen.saved.Description();
      return seen;
    }
    seen.box = boxes[0];
    seen.wheel = wheels[0];
    const double scale = seen.saved.scale;
    seen.boxSide = Pixels(seen.box.width);
    const Box outline = OutlineOf("TRectangle");
    if (outline.Empty()) {
      ADD_FAILURE() << "no box on the screen";
      return seen;
    }
    seen.boxCentre = {outline.x + outline.width / 2, outline.y + outline.height / 2};
    seen.wheelCentre = {
        seen.boxCentre.x + static_cast<int>(std::lround((seen.wheel.x - seen.box.x) * scale)),
        seen.boxCentre.y - static_cast<int>(std::lround((seen.wheel.y - seen.box.y) * scale))};
    seen.wheelRadius = static_cast<int>(std::lround(seen.wheel.width * scale / 2));
    return seen;
  }

  ::testing::AssertionResult Tool(const std::string& label) { return Choose({"Tools", label}); }

  // The pointer brought to the spot, and seen there by the program, before the click, as a hand
  // moves it.
  void ClickAndWait(Spot at) {
    Me().MoveTo(at.x, at.y);
    ASSERT_TRUE(Me().Idle());
    Me().Click(at.x, at.y);
    ASSERT_TRUE(Me().Idle());
  }
};

// What the README's first walk leaves in its saved world: the circle's centre in each recorded
// frame, the pin's place, and the range of each slider.
struct SavedWalk {
  std::vector<TVector> circle;
  TVector pin;
  int pins = 0, springs = 0;
  // How many of the pin's ends lie on the circle, and how many on the background.
  int pinEndsOnCircle = 0, pinEndsOnBackground = 0;
  std::vector<std::pair<double, double>> sliders;
};

SavedWalk ReadWalk(const std::string& path) {
  SavedWalk walk;
  ProgramUnits units;
  TQVDoc document;
  document.ReadDocument(path);
  TWorldDoc& world = document.World();
  TMass* circle = nullptr;
  for (TLink* object : world.Objects()) {
    if (auto* oval = dynamic_cast<TOval*>(object)) circle = oval;
    if (dynamic_cast<TLSpring*>(object) != nullptr) ++walk.springs;
    if (auto* pin = dynamic_cast<TPin*>(object)) {
      ++walk.pins;
      if (auto* point = dynamic_cast<TPoint*>(pin->Attached().front()))
        walk.pin = point->GetWorldXY();
      for (TLink* end : pin->Attached()) {
        auto* point = dynamic_cast<TPoint*>(end);
        if (point == nullptr || point->GetBody() == nullptr) continue;
        if (dynamic_cast<TOval*>(point->GetBody()) != nullptr) ++walk.pinEndsOnCircle;
        if (point->GetBody()->GetIdentifier() == kBackgroundIdentifier) ++walk.pinEndsOnBackground;
      }
    }
    if (auto* input = dynamic_cast<TInput*>(object)) {
      double low = 0.0, high = 0.0;
      input->GetMinMax(low, high);
      walk.sliders.emplace_back(low, high);
    }
  }
  const TFrameStore* store = world.GetStore();
  const int32_t offset = circle != nullptr ? world.BodyValueOffset(circle) : -1;
  if (store == nullptr || offset < 0) return walk;
  for (int32_t frame = store->FirstHeldFrame(); frame <= store->LastFrame(); ++frame)
    walk.circle.emplace_back(store->Value(frame, offset), store->Value(frame, offset + 1));
  return walk;
}

// The group: the sample's tools, and the README's walk, which starts from a new world, its steps
// placed by the main window's corner.
class ConstraintTools : public SampleTools {
 protected:
  Spot At(int x, int y) const {
    const Box frame = Frame();
    return {frame.x + x, frame.y + y};
  }
  // The palettes docked along the main window's left edge, below the tool bars.
  Box Palettes() const {
    const Box frame = Frame();
    return Box{frame.x, frame.y + 60, 70, frame.height - 120};
  }

  // Ctrl+S on a world never saved: the name typed into the folder the dialog offers; the path of
  // the file written.
  std::string SaveNewWorldAs(const std::string& name) {
    Me().Control("s");
    if (!Me().WaitUntil([&] { return Me().FocusedTitle() == "Save the world as"; })) {
      ADD_FAILURE() << "Ctrl+S did not ask where to save: " << Me().FocusedTitle();
      return "";
    }
    EXPECT_TRUE(Me().Idle());
    Me().Type(name);
    Me().Key("Return");
    if (!Me().WaitUntil([&] { return Me().WindowTitled("Yarrowby - " + name) != 0; })) {
      ADD_FAILURE() << "the title does not name " << name;
      return "";
    }
    EXPECT_TRUE(Me().Idle());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Home().Root()))
      if (entry.path().filename() == name) return entry.path().string();
    ADD_FAILURE() << name << " was not written";
    return "";
  }

  // A fresh program with a new world in front.
  ::testing::AssertionResult NewWorld() {
    if (::testing::AssertionResult ready = Ready(true); !ready) return ready;
    Me().Control("n");
    if (!Me().WaitUntil([] { return Me().UntitledWorldWindow() != 0; }))
      return ::testing::AssertionFailure() << "Ctrl+N showed no new world";
    return Me().Idle();
  }

  // A body dragged out with its tool from corner to opposite, then left unselected: the box its
  // outline takes on the screen.
  Box Sketch(const std::string& tool, Spot corner, Spot opposite) {
    const Box around = Around(corner, opposite, 20);
    const Picture before = Me().Grab(around);
    EXPECT_TRUE(Tool(tool));
    Me().SlowDrag(corner.x, corner.y, opposite.x, opposite.y);
    EXPECT_TRUE(Tool("Select"));
    const Spot empty = At(700, 400);
    Me().Click(empty.x, empty.y);
    EXPECT_TRUE(Settle());
    return ChangedBox(before, Me().Grab(around));
  }

  // A tool of the Tools menu pressed at one spot, the pointer seen there first, and dragged to
  // another.
  void Drag(const std::string& tool, Spot from, Spot to) {
    ASSERT_TRUE(Tool(tool));
    Me().MoveTo(from.x, from.y);
    ASSERT_TRUE(Me().Idle());
    Me().SlowDrag(from.x, from.y, to.x, to.y);
    ASSERT_TRUE(Me().Idle());
  }
};

// A new world shows a metre as this many pixels and rounds what tools place to its grid of
// whole centimetres while Snap Turns is on, as it is in a new world.
constexpr double kNewWorldScale = 2834.64576;
int Centimetres(int count) { return static_cast<int>(std::lround(count * kNewWorldScale / 100.0)); }

// A body found on the screen and in the saved world: how a screen spot maps to world metres.
struct BodyOnScreen {
  SavedBody body;
  double centreX = 0.0, centreY = 0.0;  // screen pixels
  double scale = 0.0;
  TVector World(Spot spot) const {
    return TVector(body.x + (spot.x - centreX) / scale, body.y - (spot.y - centreY) / scale);
  }
  Spot Screen(double dx, double dy) const {
    return {static_cast<int>(std::lround(centreX + dx)), static_cast<int>(std::lround(centreY + dy))};
  }
};

BodyOnScreen Seen(const SavedBody& body, const Box& outline, double scale) {
  return {body, outline.x + (outline.width - 1) / 2.0, outline.y + (outline.height - 1) / 2.0,
          scale};
}

// Spots nine pixels inside a circle's rim whose nearest grid node lies outside the circle, at
// least `apart` degrees from each other and from the quarter turns; farthest out first. Each
// comes with the direction out of the circle.
struct RimSpot {
  Spot at;
  double outX = 0.0, outY = 0.0;  // a unit vector on the screen, y down
};

std::vector<RimSpot> SpotsRoundingOffTheRim(const BodyOnScreen& circle, double apart) {
  const double radius = circle.body.width / 2 * circle.scale;
  struct Candidate {
    double angle, outside;
    RimSpot spot;
  };
  std::vector<Candidate> candidates;
  for (int degrees = 0; degrees < 360; degrees += 2) {
    if (degrees % 90 < 12 || degrees % 90 > 78) continue;
    const double angle = degrees * M_PI / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    const Spot at = circle.Screen((radius - 9) * c, -(radius - 9) * s);
    const TVector world = circle.World(at);
    const TVector node(std::round(world.x * 100) / 100, std::round(world.y * 100) / 100);
    const double outside =
        (std::hypot(node.x - circle.body.x, node.y - circle.body.y) - circle.body.width / 2) *
        circle.scale;
    if (outside >= 1.5) candidates.push_back({static_cast<double>(degrees), outside, {at, c, -s}});
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.outside > b.outside; });
  std::vector<Candidate> chosen;
  for (const Candidate& candidate : candidates) {
    const bool clear = std::none_of(chosen.begin(), chosen.end(), [&](const Candidate& other) {
      const double gap = std::fmod(std::abs(candidate.angle - other.angle), 360.0);
      return std::min(gap, 360.0 - gap) < apart;
    });
    if (clear) chosen.push_back(candidate);
  }
  std::vector<RimSpot> spots;
  for (const Candidate& candidate : chosen) spots.push_back(candidate.spot);
  return spots;
}

// The bodies under a saved world's anchors, and under its points that no constraint holds.
struct LonePoints {
  std::vector<int> anchors, points;
};

LonePoints LonePointsOf(const std::string& path) {
  std::set<int> held;
  std::vector<std::pair<int, int>> points;
  LonePoints lone;
  ForEachSavedObject(path, [&](TLink& object) {
    if (auto* constraint = dynamic_cast<TCnstr*>(&object)) {
      for (TLink* end : constraint->Attached()) held.insert(end->GetIdentifier());
      return;
    }
    auto* point = dynamic_cast<TPoint*>(&object);
    if (point == nullptr || dynamic_cast<TCOMPoint*>(&object) != nullptr) return;
    const int body = point->GetBody() != nullptr ? point->GetBody()->GetIdentifier() : -1;
    if (dynamic_cast<TAnchor*>(&object) != nullptr)
      lone.anchors.push_back(body);
    else
      points.emplace_back(object.GetIdentifier(), body);
  });
  for (const auto& [id, body] : points)
    if (held.count(id) == 0) lone.points.push_back(body);
  return lone;
}

// A saved run: each body's x, y and turn, frame by frame, and the frame the world shows.
struct SavedRun {
  std::vector<std::vector<TVector>> places;  // [body][frame], with the turn in `turns`
  std::vector<std::vector<double>> turns;
  int shownFrame = -1;
};

SavedRun ReadRun(const std::string& path, const std::vector<int>& bodies) {
  SavedRun run;
  ProgramUnits units;
  TQVDoc document;
  document.ReadDocument(path);
  TWorldDoc& world = document.World();
  run.shownFrame = world.CurrentFrame();
  const TFrameStore* store = world.GetStore();
  for (const int id : bodies) {
    std::vector<TVector>& places = run.places.emplace_back();
    std::vector<double>& turns = run.turns.emplace_back();
    const int32_t offset = world.BodyValueOffset(world.FindObject(id));
    if (store == nullptr || offset < 0) continue;
    for (int32_t frame = store->FirstHeldFrame(); frame <= store->LastFrame(); ++frame) {
      places.emplace_back(store->Value(frame, offset), store->Value(frame, offset + 1));
      turns.push_back(store->Value(frame, offset + 2));
    }
  }
  return run;
}

// The constraints of a kind whose points lie on exactly the given bodies, in order.
int CountOn(const SavedWorld& saved, const std::string& kind, const std::vector<int>& bodies) {
  const std::vector<SavedConstraint> made = saved.ConstraintsOfKind(kind);
  return static_cast<int>(std::count_if(
      made.begin(), made.end(), [&](const SavedConstraint& c) { return c.bodies == bodies; }));
}

// A slot dragged along the box, from its left part to its right part: the box carries the
// slot, and the slot's other end, which may not lie on the box as well, holds the background.
TEST_F(ConstraintTools, ASlotDraggedAlongTheBoxHoldsIt) {
  const SampleSeen seen = StartOnCopy("slotted.yb");
  ASSERT_FALSE(HasFailure());
  const int inside = seen.boxSide * 3 / 10;
  ASSERT_GE(inside, 6) << "the box is too small to drag along";
  const Spot from{seen.boxCentre.x - inside, seen.boxCentre.y + inside};
  const Spot to{seen.boxCentre.x + inside, seen.boxCentre.y + inside};
  ASSERT_TRUE(Tool("Slot"));
  Me().SlowDrag(from.x, from.y, to.x, to.y);
  ASSERT_TRUE(Settle());

  const SavedWorld saved = SaveAndRead();
  ASSERT_EQ(saved.ConstraintsOfKind("TSlot").size(), 1u) << saved.Description();
  EXPECT_EQ(CountOn(saved, "TSlot", {seen.box.id, 0}), 1) << saved.Description();
}

// A curved slot clicked point by point, from the box out to two spots of empty space, and ended
// by a second click on its last point: one slot whose curve passes through the three clicks,
// carried by the box where the sketch began and holding the background there, and open, as it
// never came back to its start. The later clicks lie on the world's grid, measured from the
// box's middle; the first lands on the box's nearest hot point, its corner. Under Edit Vertices
// the selected curve shows handles.
TEST_F(ConstraintTools, ACurvedSlotClickedPointByPointHoldsTheBox) {
  const SampleSeen seen = StartOnCopy("curved-slot.yb");
  ASSERT_FALSE(HasFailure());
  const Spot onBox = seen.InBox();
  const TVector secondOff(-0.3, -0.4), thirdOff(-0.7, -0.1);
  const Spot second = seen.FromBox(secondOff.x, secondOff.y);
  const Spot third = seen.FromBox(thirdOff.x, thirdOff.y);
  const Box watched = Around(onBox, {third.x, second.y}, 10);
  const Picture before = Me().Grab(watched);
  ASSERT_TRUE(Tool("Curved Slot"));
  for (const Spot& click : {onBox, second, third, third}) {
    ClickAndWait(click);
    if (HasFatalFailure()) return;
  }
  ASSERT_TRUE(Settle());
  EXPECT_GT(before.Differences(Me().Grab(watched)), 200) << "no curve drawn";

  const SavedWorld saved = SaveAndRead();
  ASSERT_EQ(saved.ConstraintsOfKind("TCurvedSlot").size(), 1u) << saved.Description();
  EXPECT_EQ(CountOn(saved, "TCurvedSlot", {seen.box.id, 0}), 1) << saved.Description();
  // Each point lands where the snapper put it: the first on the box's corner, the others on the
  // grid where they were clicked. The curve keeps its points from its first.
  const std::vector<SavedCurve> curves = CurvedSlotsOf(CopyPath());
  ASSERT_EQ(curves.size(), 1u);
  const std::vector<TVector>& points = curves[0].points;
  ASSERT_EQ(points.size(), 3u) << "the curve does not pass through the three clicks alone";
  EXPECT_FALSE(curves[0].closed) << "a sketch that never came back to its start was closed";
  const double pixel = 1.0 / saved.scale;
  const TVector corner(seen.box.width / 2, -seen.box.height / 2);
  const TVector offsets[] = {corner, secondOff, thirdOff};
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_NEAR(points[i].x - points[0].x, offsets[i].x - corner.x, 1.5 * pixel) << i;
    EXPECT_NEAR(points[i].y - points[0].y, offsets[i].y - corner.y, 1.5 * pixel) << i;
  }

  // Selected and then edited by its vertices, the curve shows a square at each control point.
  ASSERT_TRUE(Tool("Select"));
  ClickAndWait(second);
  ASSERT_TRUE(Settle());
  const Picture selected = Me().Grab(watched);
  ASSERT_TRUE(Tool("Edit Vertices"));
  ASSERT_TRUE(Settle());
  const Picture editing = Me().Grab(watched);
  for (const Spot& corner : {second, third})
    EXPECT_TRUE(ChangedNear(selected, editing, corner, 4)) << "no handle at " << corner.x;
}

// A circle sketched right of the wheel, then a gear pair dragged from the wheel to it: one gear
// joining the two circles, the wheel first.
TEST_F(ConstraintTools, AGearPairDraggedBetweenTwoCirclesJoinsThem) {
  const SampleSeen seen = StartOnCopy("geared.yb");
  ASSERT_FALSE(HasFailure());
  // Half the wheel's size, right of it.
  const int radius = seen.wheelRadius / 2;
  const Spot corner{seen.wheelCentre.x + seen.wheelRadius + 40, seen.wheelCentre.y - radius};
  const Spot opposite{corner.x + 2 * radius, corner.y + 2 * radius};
  ASSERT_TRUE(Tool("Circle"));
  Me().SlowDrag(corner.x, corner.y, opposite.x, opposite.y);
  ASSERT_TRUE(Settle());
  const SavedWorld sketched = SaveAndRead();
  std::vector<SavedBody> circles = sketched.BodiesOfKind("TOval");
  ASSERT_EQ(circles.size(), 2u) << sketched.Description();
  const SavedBody& added = circles[0].id == seen.wheel.id ? circles[1] : circles[0];

  const Spot fromWheel = seen.InWheel();
  const Spot toCircle{corner.x + radius, corner.y + radius};
  ASSERT_TRUE(Tool("Gear Pair"));
  Me().SlowDrag(fromWheel.x, fromWheel.y, toCircle.x, toCircle.y);
  ASSERT_TRUE(Settle());

  const SavedWorld saved = SaveAndRead();
  ASSERT_EQ(saved.ConstraintsOfKind("TGear").size(), 1u) << saved.Description();
  EXPECT_EQ(CountOn(saved, "TGear", {seen.wheel.id, added.id}), 1) << saved.Description();
}

// A force clicked onto the box, its tail clicked below: the arrow is drawn from the tail to the
// box and the saved force lies on the box. A torque clicked onto the wheel (the gesture ended by
// a second click there) is drawn there and saved between the wheel and the background.
TEST_F(ConstraintTools, AForceClickedOntoTheBoxAndATorqueOntoTheWheelLieOnThem) {
  const SampleSeen seen = StartOnCopy("pushed.yb");
  ASSERT_FALSE(HasFailure());
  const Spot onBox = seen.InBox();
  const Spot tail{onBox.x, onBox.y + 60};
  const Box watched = Around(onBox, tail, 12);
  const Picture before = Me().Grab(watched);
  ASSERT_TRUE(Tool("Force"));
  ClickAndWait(onBox);
  ClickAndWait(tail);
  ASSERT_TRUE(Settle());
  // The shaft is drawn as two lines either side of the line from the tail to the box.
  EXPECT_GE(ShownAlong(before, Me().Grab(watched), onBox, tail, 8), 0.9)
      << "no arrow drawn from the tail to the box";

  const Spot onWheel = seen.InWheel();
  const Box aroundWheel = Around(onWheel, onWheel, 12);
  const Picture wheelBefore = Me().Grab(aroundWheel);
  ASSERT_TRUE(Tool("Torque"));
  ClickAndWait(onWheel);
  ClickAndWait(onWheel);
  ASSERT_TRUE(Settle());
  EXPECT_GE(wheelBefore.Differences(Me().Grab(aroundWheel)), 10) << "no torque drawn on the wheel";

  const SavedWorld saved = SaveAndRead();
  ASSERT_EQ(saved.ConstraintsOfKind("TForce").size(), 1u) << saved.Description();
  EXPECT_EQ(CountOn(saved, "TForce", {seen.box.id}), 1) << saved.Description();
  ASSERT_EQ(saved.ConstraintsOfKind("TTorque").size(), 1u) << saved.Description();
  EXPECT_EQ(CountOn(saved, "TTorque", {seen.wheel.id, 0}), 1) << saved.Description();
}

// The README's first walk, step 2, as it reads: a new world, a circle dragged out with the first
// button of the bodies palette, Tools > Pin and two clicks near the circle's top, Tools > Spring
// dragged from the circle to an empty place, Gravity 9.81, Ctrl+R, Ctrl+. . The pin holds the
// circle to the background. The spring a tool makes pulls at once, so the saved frames show the
// circle swinging about its pin. The spring's constant, put on a slider on the way, offers no
// negative stiffness.
TEST_F(ConstraintTools, TheReadmesFirstWalkSwingsTheCircleAgainstTheSpring) {
  ASSERT_TRUE(Ready(true));
  Me().Control("n");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().UntitledWorldWindow() != 0; }));
  ASSERT_TRUE(Me().Idle());
  const Spot corner = At(330, 180), opposite = At(430, 280);
  const Spot circleButton = At(15, 81);
  Me().Click(circleButton.x, circleButton.y);
  ASSERT_TRUE(Me().Idle());
  Me().SlowDrag(corner.x, corner.y, opposite.x, opposite.y);
  ASSERT_TRUE(Settle());

  const Spot top{(corner.x + opposite.x) / 2, corner.y + 12};
  ASSERT_TRUE(Tool("Pin"));
  ClickAndWait(top);
  ClickAndWait(top);
  const Spot onCircle{(corner.x + opposite.x) / 2 + 20, (corner.y + opposite.y) / 2 + 20};
  const Spot empty = At(620, 300);
  ASSERT_TRUE(Tool("Spring"));
  Me().SlowDrag(onCircle.x, onCircle.y, empty.x, empty.y);
  ASSERT_TRUE(Settle());

  // The spring, selected at its middle, puts its constant on a slider.
  ASSERT_TRUE(Tool("Select"));
  ClickAndWait({(onCircle.x + empty.x) / 2, (onCircle.y + empty.y) / 2});
  ASSERT_TRUE(Choose({"Input", "Spring constant"}, {.objectMenu = "InSpringMenu"}));
  ASSERT_TRUE(SwitchOnGravity(false));

  // The run goes until the circle is seen to move over a score of frames, and is judged by its
  // recorded frames. Nothing is selected first: the spring's handles, which a run takes away,
  // are no movement.
  ClickAndWait(At(620, 420));
  const Box circleBox = Around(corner, opposite, 30);
  EXPECT_TRUE(RunShowsMotion(circleBox, 20)) << "the circle was never seen to move";
  Me().Control("period");
  ASSERT_TRUE(Settle());
  const std::string path = SaveNewWorldAs("first-walk.yb");
  ASSERT_FALSE(path.empty());

  const SavedWalk walk = ReadWalk(path);
  EXPECT_EQ(walk.pins, 1);
  EXPECT_EQ(walk.pinEndsOnCircle, 1) << "the pin does not hold the circle";
  EXPECT_EQ(walk.pinEndsOnBackground, 1) << "the pin does not hold the background";
  EXPECT_EQ(walk.springs, 1);
  ASSERT_GE(walk.circle.size(), 3u) << "the run recorded no frames";
  // The circle turns about the pin: its centre keeps its distance from the pin and moves off
  // its starting place.
  const TVector start = walk.circle.front();
  const double arm = std::hypot(start.x - walk.pin.x, start.y - walk.pin.y);
  double farthest = 0.0;
  for (const TVector& at : walk.circle) {
    EXPECT_NEAR(std::hypot(at.x - walk.pin.x, at.y - walk.pin.y), arm, 0.01 + 0.02 * arm);
    farthest = std::max(farthest, std::hypot(at.x - start.x, at.y - start.y));
  }
  EXPECT_GT(farthest, 0.2 * arm) << "the circle did not swing";
  ASSERT_EQ(walk.sliders.size(), 1u);
  EXPECT_GE(walk.sliders[0].first, 0.0) << "the spring constant's slider offers a negative one";
  EXPECT_GT(walk.sliders[0].second, walk.sliders[0].first);
}

// The tool chosen from the Tools menu shows as its palette button pressed: Spring changes the
// look of the palettes and Select gives back the look they had.
TEST_F(ConstraintTools, TheSpringButtonShowsPressedWhileChosen) {
  ASSERT_TRUE(Ready());
  ASSERT_TRUE(Tool("Select"));
  const Picture selecting = Me().Grab(Palettes());
  ASSERT_TRUE(Tool("Spring"));
  const Picture spring = Me().Grab(Palettes());
  const Box changed = ChangedBox(selecting, spring);
  EXPECT_FALSE(changed.Empty()) << "no palette button shows the Spring tool";
  ASSERT_TRUE(Tool("Select"));
  EXPECT_EQ(Me().Grab(Palettes()), selecting) << "the Spring button stays pressed";
}

// The palettes show the tool of the world in front: a new world given Edit Vertices and closed
// leaves the sample in front with its Spring tool shown pressed, as it was.
TEST_F(ConstraintTools, ThePalettesShowTheToolOfTheWorldInFront) {
  ASSERT_TRUE(Ready(true));
  ASSERT_TRUE(Tool("Spring"));
  ASSERT_TRUE(Settle());
  const Picture spring = Me().Grab(Palettes());
  Me().Control("n");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().UntitledWorldWindow() != 0; }));
  ASSERT_TRUE(Me().Idle());
  ASSERT_TRUE(Tool("Edit Vertices"));
  ASSERT_TRUE(Settle());
  ASSERT_NE(Me().Grab(Palettes()), spring) << "Edit Vertices shows as the Spring tool did";
  Me().Control("w");
  ASSERT_TRUE(Me().WaitUntil([] {
    return Me().WindowTitled("Yarrowby - spring-and-pin.yb") != 0 || Me().ShownWindows() > 1;
  }));
  if (Me().WindowTitled("Yarrowby - spring-and-pin.yb") == 0) Me().Key("n");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().WindowTitled("Yarrowby - spring-and-pin.yb") != 0; }));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Me().Grab(Palettes()), spring) << "the palettes do not show the sample's Spring tool";
}

// World > Link to External Table... says on the status line what the next click in the world
// does and how to give it up: after Tools > Select a click places nothing, and so after Escape,
// pressed once a menu and a dialog have come and gone.
TEST_F(ConstraintTools, LinkToExternalTableSaysWhatTheNextClickDoes) {
  ASSERT_TRUE(Ready(true));
  const Box frame = Frame();
  const Box status{frame.x + 4, frame.Bottom() - GetSystemMetrics(SM_CYFRAME) - 18,
                   frame.width / 2, 16};
  const Spot empty = At(620, 300);
  const Box around{empty.x - 60, empty.y - 40, 120, 80};
  Me().MoveTo(empty.x, empty.y);
  ASSERT_TRUE(Me().Idle());
  const Picture plainStatus = Me().Grab(status);
  const Picture nothing = Me().Grab(around);

  ASSERT_TRUE(Choose({"World", "Link to External Table..."}));
  Me().MoveTo(empty.x, empty.y);
  ASSERT_TRUE(Me().Idle());
  EXPECT_NE(Me().Grab(status), plainStatus) << "the status line does not say what a click does";
  ASSERT_TRUE(Tool("Select"));
  Me().Click(empty.x, empty.y);
  Me().MoveTo(empty.x + 1, empty.y);
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(Me().Grab(around), nothing) << "the click after Tools > Select placed a table";

  ASSERT_TRUE(Choose({"World", "Link to External Table..."}));
  ASSERT_TRUE(SwitchOnGravity(false));
  Me().MoveTo(empty.x, empty.y);
  Me().Key("Escape");
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(Me().Grab(status), plainStatus) << "the prompt stayed after Escape";
  Me().Click(empty.x, empty.y);
  Me().MoveTo(empty.x + 1, empty.y);
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(Me().Grab(around), nothing) << "the click after Escape placed a table";
}

// With Snap Turns on, a press nine pixels inside a circle's rim, where the grid's nearest node
// lies outside the circle, keeps each tool's point on the circle: a spring and a rod dragged out,
// a pin clicked twice, a point, an anchor and a force, each saved, checked and undone in turn. So
// does a spring pressed nine pixels inside a box's edge.
TEST_F(ConstraintTools, PointsPressedJustInsideABodysRimStayOnIt) {
  ASSERT_TRUE(NewWorld());
  const Box round = Sketch("Circle", At(180, 187), At(180 + Centimetres(8), 187 + Centimetres(8)));
  const Box square =
      Sketch("Rectangle", At(470, 160), At(470 + Centimetres(4), 160 + Centimetres(6)));
  ASSERT_FALSE(round.Empty() || square.Empty()) << "the bodies are not shown";
  const std::string path = SaveNewWorldAs("rim-presses.yb");
  ASSERT_FALSE(path.empty());
  const SavedWorld sketched = ReadSavedWorld(path);
  ASSERT_EQ(sketched.BodiesOfKind("TOval").size(), 1u) << sketched.Description();
  ASSERT_EQ(sketched.BodiesOfKind("TRectangle").size(), 1u) << sketched.Description();
  const BodyOnScreen circle = Seen(sketched.BodiesOfKind("TOval")[0], round, sketched.scale);
  const int id = circle.body.id, box = sketched.BodiesOfKind("TRectangle")[0].id;
  const std::vector<RimSpot> spots = SpotsRoundingOffTheRim(circle, 25.0);
  ASSERT_FALSE(spots.empty()) << "no spot where the grid leads off the circle";
  const Spot at = spots[0].at;
  const Spot out{at.x + static_cast<int>(std::lround(spots[0].outX * 50)),
                 at.y + static_cast<int>(std::lround(spots[0].outY * 50))};

  struct Gesture {
    const char* tool;
    std::function<void()> make;
    std::function<bool(const std::string&)> onCircle;
  };
  const auto constraintOn = [&](const char* kind, std::vector<int> bodies) {
    return [=](const std::string& saved) { return CountOn(ReadSavedWorld(saved), kind, bodies) == 1; };
  };
  const Gesture gestures[] = {
      {"Spring", [&] { Drag("Spring", at, out); }, constraintOn("TLSpring", {id, 0})},
      {"Rod", [&] { Drag("Rod", at, out); }, constraintOn("TRod", {id, 0})},
      {"Pin",
       [&] {
         ClickAndWait(at);
         ClickAndWait(at);
       },
       constraintOn("TPin", {id, 0})},
      {"Point", [&] { ClickAndWait(at); },
       [&](const std::string& saved) { return LonePointsOf(saved).points == std::vector<int>{id}; }},
      {"Anchor", [&] { ClickAndWait(at); },
       [&](const std::string& saved) { return LonePointsOf(saved).anchors == std::vector<int>{id}; }},
      {"Force",
       [&] {
         ClickAndWait(at);
         ClickAndWait(out);
       },
       constraintOn("TForce", {id})},
  };
  for (const Gesture& gesture : gestures) {
    SCOPED_TRACE(gesture.tool);
    ASSERT_TRUE(Tool(gesture.tool));
    Me().MoveTo(at.x, at.y);
    ASSERT_TRUE(Me().Idle());
    gesture.make();
    ASSERT_FALSE(HasFatalFailure());
    Me().Control("s");
    ASSERT_TRUE(Me().Idle());
    EXPECT_TRUE(gesture.onCircle(path)) << ReadSavedWorld(path).Description();
    // Undo takes it away, and the next tool presses the same spot afresh.
    Me().Control("z");
    ASSERT_TRUE(Me().Idle());
  }
  Me().Control("s");
  ASSERT_TRUE(Me().Idle());
  EXPECT_EQ(ReadSavedWorld(path).constraints.size(), sketched.constraints.size())
      << "Undo left a tool's object behind";
  EXPECT_TRUE(LonePointsOf(path).points.empty() && LonePointsOf(path).anchors.empty());

  // Nine pixels inside the box's right edge, a quarter of the way down, dragged out to the right.
  const Spot besideEdge{square.Right() - 1 - 9, square.y + square.height / 4};
  ASSERT_NO_FATAL_FAILURE(Drag("Spring", besideEdge, {besideEdge.x + 60, besideEdge.y}));
  Me().Control("s");
  ASSERT_TRUE(Me().Idle());
  const SavedWorld saved = ReadSavedWorld(path);
  EXPECT_EQ(CountOn(saved, "TLSpring", {box, 0}), 1) << saved.Description();
}

// Two circles, each pinned at its middle, and a gear pair dragged between them from spots well
// off their middles: one gear joins them, the first circle first.
TEST_F(ConstraintTools, AGearPairJoinsTwoPinnedCirclesPressedOffTheirMiddles) {
  ASSERT_TRUE(NewWorld());
  const int side = Centimetres(4);
  const Box left = Sketch("Circle", At(200, 200), At(200 + side, 200 + side));
  const Box right = Sketch("Circle", At(360, 200), At(360 + side, 200 + side));
  const std::string path = SaveNewWorldAs("gear-pair.yb");
  ASSERT_FALSE(path.empty());
  const SavedWorld sketched = ReadSavedWorld(path);
  std::vector<SavedBody> circles = sketched.BodiesOfKind("TOval");
  ASSERT_EQ(circles.size(), 2u) << sketched.Description();
  if (circles[0].x > circles[1].x) std::swap(circles[0], circles[1]);
  const BodyOnScreen first = Seen(circles[0], left, sketched.scale);
  const BodyOnScreen second = Seen(circles[1], right, sketched.scale);
  for (const BodyOnScreen* circle : {&first, &second}) {
    ASSERT_TRUE(Tool("Pin"));
    ClickAndWait(circle->Screen(0, 0));
    ClickAndWait(circle->Screen(0, 0));
  }
  const double reach = side / 3.0;
  ASSERT_NO_FATAL_FAILURE(
      Drag("Gear Pair", first.Screen(reach, -reach / 2), second.Screen(-reach, reach / 2)));
  Me().Control("s");
  ASSERT_TRUE(Me().Idle());
  const SavedWorld saved = ReadSavedWorld(path);
  EXPECT_EQ(saved.ConstraintsOfKind("TPin").size(), 2u) << saved.Description();
  ASSERT_EQ(saved.ConstraintsOfKind("TGear").size(), 1u) << saved.Description();
  EXPECT_EQ(CountOn(saved, "TGear", {first.body.id, second.body.id}), 1) << saved.Description();
}

// In the first run of a new world, a motor clicked twice onto a circle pinned at its middle turns
// it about its pin, and an actuator dragged between the middles of two free circles pushes them
// apart: neither waits for a speed to be set.
TEST_F(ConstraintTools, AToolMadeMotorAndActuatorActInTheirFirstRun) {
  ASSERT_TRUE(NewWorld());
  const int side = Centimetres(4);
  const Box wheelBox = Sketch("Circle", At(160, 220), At(160 + side, 220 + side));
  const Box upperBox = Sketch("Circle", At(420, 140), At(420 + side, 140 + side));
  const Box lowerBox = Sketch("Circle", At(420, 300), At(420 + side, 300 + side));
  const std::string path = SaveNewWorldAs("motor-and-actuator.yb");
  ASSERT_FALSE(path.empty());
  const SavedWorld sketched = ReadSavedWorld(path);
  std::vector<SavedBody> circles = sketched.BodiesOfKind("TOval");
  ASSERT_EQ(circles.size(), 3u) << sketched.Description();
  // Left to right, then top to bottom.
  std::sort(circles.begin(), circles.end(), [](const SavedBody& a, const SavedBody& b) {
    return a.x < b.x - 1e-6 || (std::abs(a.x - b.x) <= 1e-6 && a.y > b.y);
  });
  const BodyOnScreen wheel = Seen(circles[0], wheelBox, sketched.scale);
  const BodyOnScreen upper = Seen(circles[1], upperBox, sketched.scale);
  const BodyOnScreen lower = Seen(circles[2], lowerBox, sketched.scale);

  ASSERT_TRUE(Tool("Pin"));
  ClickAndWait(wheel.Screen(0, 0));
  ClickAndWait(wheel.Screen(0, 0));
  ASSERT_TRUE(Tool("Motor"));
  ClickAndWait(wheel.Screen(side / 4.0, 0));
  ClickAndWait(wheel.Screen(side / 4.0, 0));
  ASSERT_NO_FATAL_FAILURE(Drag("Actuator", upper.Screen(0, 0), lower.Screen(0, 0)));
  ASSERT_TRUE(Settle());
  Me().Control("s");
  ASSERT_TRUE(Me().Idle());
  const SavedWorld made = ReadSavedWorld(path);
  const std::vector<SavedConstraint> motors = made.ConstraintsOfKind("TRPiston");
  ASSERT_EQ(motors.size(), 1u) << made.Description();
  ASSERT_FALSE(motors[0].bodies.empty());
  EXPECT_EQ(motors[0].bodies[0], wheel.body.id) << made.Description();
  ASSERT_EQ(CountOn(made, "TLPiston", {upper.body.id, lower.body.id}), 1) << made.Description();

  // The run goes until the wheel's look has changed and the pair has spread by some pixels, and
  // is judged by its recorded frames.
  const Box wheelArea = Around(wheel.Screen(-side, -side), wheel.Screen(side, side), 0);
  const Box pairArea = Around(upper.Screen(-side, -side), lower.Screen(side, side), 0);
  const Picture wheelStill = Me().Grab(wheelArea);
  const int pairHeight = Me().Grab(pairArea).BoundsOf(IsDark).height;
  Me().Control("r");
  Me().WaitUntil([&] {
    return Me().Grab(wheelArea).Differences(wheelStill) > 150 &&
           Me().Grab(pairArea).BoundsOf(IsDark).height > pairHeight + 20;
  });
  Me().Control("period");
  ASSERT_TRUE(Settle());
  Me().Control("s");
  ASSERT_TRUE(Me().Idle());
  const SavedRun run = ReadRun(path, {wheel.body.id, upper.body.id, lower.body.id});
  ASSERT_GE(run.turns[0].size(), 3u) << "the run recorded no frames";
  const auto apart = [&](size_t frame) {
    const TVector a = run.places[1][frame], b = run.places[2][frame];
    return std::hypot(a.x - b.x, a.y - b.y);
  };
  const size_t last = run.turns[0].size() - 1;
  EXPECT_GT(std::abs(run.turns[0][last] - run.turns[0][0]), 0.02) << "the motor did not turn";
  EXPECT_NEAR(run.places[0][last].x, run.places[0][0].x, 1e-4) << "the wheel left its pin";
  EXPECT_GT(apart(last), apart(0) + 0.005) << "the actuator did not push the circles apart";
}

// A spring pressed on a circle and let go there waits for its second point; a key (Escape,
// Ctrl+V), a click on the menu bar or on the tool bar's Run gives it up: the world holds no
// spring after any of them.
TEST_F(ConstraintTools, AWaitingSpringIsGivenUpByAKeyOrAPressOffTheView) {
  ASSERT_TRUE(NewWorld());
  const Box round = Sketch("Circle", At(250, 200), At(250 + Centimetres(4), 200 + Centimetres(4)));
  ASSERT_FALSE(round.Empty()) << "no circle shown";
  const std::string path = SaveNewWorldAs("given-up.yb");
  ASSERT_FALSE(path.empty());
  const size_t bodies = ReadSavedWorld(path).bodies.size();
  const Spot onCircle{round.x + round.width / 2 + 10, round.y + round.height / 2 + 10};
  const Box frame = Frame();
  const int barY = frame.y + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) +
                   GetSystemMetrics(SM_CYMENU) / 2;
  const window_seen::RunButtons run = window_seen::FindRunButtons(Me(), frame, Document());
  ASSERT_TRUE(run.Found()) << "no Run button on the tool bar";
  const std::vector<std::pair<std::string, std::function<void()>>> ways = {
      {"Escape", [] { Me().Key("Escape"); }},
      {"Ctrl+V", [] { Me().Control("v"); }},
      {"a click on the menu bar",
       [&] {
         // The press does what it does once the spring is given up: the menu opens, and
         // Escape closes it.
         Me().Click(MenuTitleMiddle(frame, "Edit"), barY);
         EXPECT_TRUE(Me().WaitUntil([] { return Me().ShownWindows() > 1; })) << "no menu opened";
         for (int escapes = 0; escapes < 2 && Me().ShownWindows() > 1; ++escapes) {
           Me().Key("Escape");
           Me().WaitUntil([] { return Me().ShownWindows() == 1; }, 5000);
         }
       }},
      {"a click on Run",
       [&] {
         Me().Click(run.runX, run.y);
         Me().Control("period");
       }},
  };
  for (const auto& [way, leave] : ways) {
    SCOPED_TRACE(way);
    ASSERT_TRUE(Tool("Spring"));
    ClickAndWait(onCircle);
    Me().MoveTo(onCircle.x + 120, onCircle.y + 40);
    ASSERT_TRUE(Me().Idle());
    leave();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Me().ShownWindows(), 1) << "a window stayed open";
    Me().Control("s");
    ASSERT_TRUE(Me().Idle());
    const SavedWorld saved = ReadSavedWorld(path);
    EXPECT_TRUE(saved.ConstraintsOfKind("TLSpring").empty()) << saved.Description();
    EXPECT_EQ(saved.bodies.size(), bodies) << saved.Description();
  }
}

// At a later frame of the sample, Tools > Spring pressed on the box asks whether to go back to
// the start; Yes goes there and places nothing: the world holds what it held, at frame 0.
TEST_F(ConstraintTools, YesAtALaterFrameResetsAndPlacesNoSpring) {
  ASSERT_TRUE(OpenCopy("later-spring.yb"));
  // A later frame reached by frames stepped, not by a run a key stops: on a busy machine a run
  // goes so far before the key that the box leaves the view.
  for (int frame = 0; frame < 3; ++frame)
    ASSERT_TRUE(Choose({"World", "Step Forward"})) << "frame " << frame;
  ASSERT_TRUE(Settle());
  const SavedWorld ran = SaveAndRead();
  ASSERT_GT(ReadRun(CopyPath(), {}).shownFrame, 0) << "the steps stopped at the start";

  const Box box = OutlineOf("TRectangle");
  ASSERT_FALSE(box.Empty()) << "the box is not shown at the later frame";
  const Spot onBox{box.x + box.width / 4, box.y + box.height * 3 / 4};
  ASSERT_TRUE(Tool("Spring"));
  Me().SlowDrag(onBox.x, onBox.y, onBox.x, onBox.y + 80);
  ASSERT_TRUE(Me().WaitUntil([] { return Me().FocusedTitle() == "Yarrowby"; }))
      << "the press did not ask: " << Me().FocusedTitle();
  Me().Key("y");
  ASSERT_TRUE(Me().WaitUntil([] { return Me().ShownWindows() == 1; })) << "Yes opened a window";
  ASSERT_TRUE(Settle());
  const SavedWorld saved = SaveAndRead();
  EXPECT_EQ(saved.constraints.size(), ran.constraints.size()) << saved.Description();
  EXPECT_EQ(saved.bodies.size(), ran.bodies.size()) << saved.Description();
  EXPECT_LE(ReadRun(CopyPath(), {}).shownFrame, 0) << "Yes did not go back to the start";
}
}  // namespace
}  // namespace scenario
