// Points, centre-of-mass points, anchors and lines through the program's classes: bodies and a
// world made through the class registry, the document and solver filing, hits on screen.

#include "bodies/points/Point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "bodies/Body.h"
#include "bodies/BodyClasses.h"
#include "bodies/BodyTags.h"
#include "bodies/DXFOutput.h"
#include "bodies/lines/Line.h"
#include "core/ClassRegistry.h"
#include "core/Handle.h"
#include "core/Resources.h"
#include "core/port/Picture.h"
#include "core/port/Port.h"
#include "model/command/CommandCore.h"
#include "model/filing/ObjectReader.h"
#include "model/filing/ObjectWriter.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldWatcher.h"
#include "resources/ResourceLibraries.h"
#include "simulation/Engine.h"
#include "simulation/UnitHandler.h"
#include "tests/support/MemoryCanvas.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Str255 carries its own length, so the string is built from pointer and length and not up to a
// terminator.
std::string TextOf(const TFormula& formula) {
  Str255 text;
  formula.GetText(text);
  return {text.Chars(), static_cast<size_t>(text.Length())};
}

// The centre of mass switched as the menu switches it: by the command it answers, performed.
void ToggleCentreOfMass(TCOMPoint& com) {
  bool handled = false;
  std::unique_ptr<TCommandCore> toggle = com.DoObjectMenuCommand(kCmdToggleCOM, handled);
  EXPECT_TRUE(handled);
  // ASSERT returns from this helper only, so the calling test goes on after a failure here. The
  // command is destroyed when the helper ends; the switched state has to outlast it.
  ASSERT_NE(toggle, nullptr);
  toggle->Perform();
}

// A drawing export that writes its entities as text.
class TDXFRecorder : public TDXFOutput {
 public:
  std::string text;
  void BeginEntity(int16_t kind, const Str255&) override {
    text += "entity " + std::to_string(kind) + ";";
  }
  // std::to_string prints six decimals, which is why the expected texts spell 10 as 10.000000.
  void WriteValue(int16_t group, double value, int32_t) override {
    text += std::to_string(group) + "=" + std::to_string(value) + ";";
  }
  // The dimension goes into the text as well: coordinates passed as anything but a length end in
  // "?" and fail the comparison.
  void WriteCoords(double x, double y, double z, int32_t dimension, int16_t first) override {
    text += "at" + std::to_string(first) + " " + std::to_string(x) + " " + std::to_string(y) +
            " " + std::to_string(z) + (dimension == kDimLength ? " m;" : " ?;");
  }
};

class PointTest : public ::testing::Test {
 protected:
  // The order matters: the handle pool and resources come first, then each group of classes, then
  // the freeze that closes registration, and only then the world and its objects, which are made
  // through the registry.
  void SetUp() override {
    InitHandlePool();
    RegisterResourceLibraries();
    SetResourceModule1(LoadResourceLibrary(kMainResourceLibrary));
    RegisterThingClasses();
    LoadEngineLibrary();
    RegisterUnitHandler();
    RegisterBodyClasses();
    FreezeClassRegistry();
    world = std::make_unique<TWorldDoc>();
    // Both objects come from the same tag. The one numbered 0 is where the tests expect a point to
    // land when no other body is under it.
    background = Add<TMass>(kMassTag, 0);
    body = Add<TMass>(kMassTag, 5);
    // The outline reaches 1 each way from the body's origin, so local (0.5, -0.5) is on the body
    // and local x = 3 is off it.
    body->SetLocalBounds(TDoubleRect(-1.0, 1.0, 1.0, -1.0));
  }
  void TearDown() override {
    // The world goes first because it owns objects whose classes, units and handles are freed
    // below. The handle pool, set up first, is freed last.
    world.reset();
    FreeBodyClasses();
    FreeClassRegistry();
    FreeUnitHandler();
    FreeEngineLibrary();
    SetResourceModule1(nullptr);
    FreeHandlePool();
  }

  // An object of the tag made through the registry, numbered and adopted by the world.
  template <class T>
  T* Add(uint32_t tag, int16_t identifier) {
    // The raw pointer from the registry is owned at once, so a failure in the steps before
    // adoption does not leak it.
    std::unique_ptr<TLink> made(static_cast<TLink*>(CreateObjectByTag(tag)));
    made->Initialize();
    made->SetIdentifier(identifier);
    // The cast is unchecked: T has to fit the tag. The pointer is taken before the move, after
    // which made is empty and the world is the owner.
    T* object = static_cast<T*>(made.get());
    world->AdoptObject(std::move(made));
    return object;
  }

  // Attaches before placing, so that the local position is meant in the frame of the given body.
  // It also serves centre-of-mass points and anchors, whose callers cast the result down to the
  // class of the tag they passed.
  TPoint* AddPoint(uint32_t tag, int16_t identifier, TMass* on, const TVector3& local) {
    auto* point = Add<TPoint>(tag, identifier);
    point->AttachToBody(on);
    point->SetLocalPosition(local);
    return point;
  }

  // Writes the objects in the document form when document is 1 and in the solver form when it is
  // 0. The handle is taken over from the writer, so the bytes are copied out before it is freed
  // here.
  static std::vector<uint8_t> Stream(const std::vector<TLink*>& objects, uint16_t document) {
    auto writer = WriteObjectsDefault(&objects, document, nullptr, 2, nullptr);
    Handle handle = writer->TakeHandle();
    const auto* data = reinterpret_cast<const uint8_t*>(HandleData(handle));
    std::vector<uint8_t> bytes(data, data + GetHandleByteSize(handle));
    FreeHandle(handle);
    return bytes;
  }

  // Searches the raw bytes, so it finds a text only where it lies in the stream unbroken.
  static bool HasText(const std::vector<uint8_t>& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
  }

  // Owns every object made by Add; the two pointers below are borrowed from it and mean nothing
  // once it is reset.
  std::unique_ptr<TWorldDoc> world;
  TMass* background = nullptr;
  TMass* body = nullptr;
};

// A stand-in constraint holding two points together; it stands at the first, where it is hit
// at exactly one screen point.
class TTie : public TLink, public TPointConstraintHooks {
 public:
  // Each point is given a pointer to this tie, which the destructor has to take back.
  TTie(TPoint& first, TPoint& second, MacPoint hit) : points_{&first, &second}, hit_(hit) {
    for (TPoint* point : points_) point->AddConstraint(this);
  }
  // The points outlive the tie, which a test keeps on its stack while the world holds the points
  // until TearDown. Without these calls they would keep pointers to a destroyed object.
  ~TTie() override {
    for (TPoint* point : points_) {
      point->RemoveConstraint(this);
      point->RemoveDependent(this);
    }
  }
  bool IsInactive() const override { return true; }
  std::vector<TPoint*> OwnPoints() override { return points_; }
  TPoint* HitPoint() override { return points_[0]; }
  bool HitsAt(int32_t h, int32_t v) override { return h == hit_.h && v == hit_.v; }

 private:
  std::vector<TPoint*> points_;
  MacPoint hit_;
};

// Compares places only; a TVector has no rotation, so the tests check angles on their own.
void ExpectNear(const TVector& a, const TVector& b) {
  EXPECT_NEAR(a.x, b.x, 1e-12);
  EXPECT_NEAR(a.y, b.y, 1e-12);
}

}  // namespace

TEST_F(PointTest, BodiesTiedThroughTheirPointsFormAGroupThatHitsAndChangesReach) {
  auto* other = Add<TMass>(kMassTag, 6);
  auto* far = Add<TMass>(kMassTag, 9);
  TPoint* a = AddPoint(kPointTag, 7, body, {0.0, 0.0, 0.0});
  TPoint* b = AddPoint(kPointTag, 8, other, {0.0, 0.0, 0.0});
  TTie tie(*a, *b, MacPoint(20, 20));
  // The search goes from body through point a, the tie and point b to the other body. The far body
  // has no point in any tie, so the next search ends with null.
  EXPECT_EQ(body->FindInGroup([&](TMass& found, uint16_t&) { return &found == other; }), other);
  EXPECT_EQ(body->FindInGroup([&](TMass& found, uint16_t&) { return &found == far; }), nullptr);
  EXPECT_TRUE(body->HitAttachments(20, 20));
  EXPECT_FALSE(body->HitAttachments(21, 20));
  EXPECT_FALSE(other->HitAttachments(20, 20));  // the tie stands on the first body's point
  std::vector<TLink*> concerned;
  body->GetDependants(body_tags::kTagTwx, concerned);
  // Both points are concerned, not only the one on the changed body, because the tie carries the
  // change across. The comparison fixes the order too: the tie first, then its points.
  EXPECT_EQ(concerned, (std::vector<TLink*>{&tie, a, b}));
}

TEST_F(PointTest, APointFollowsItsBodyAndConvertsThroughTheTrueInverseOfItsOwnFrame) {
  body->StorePosition({1.0, 2.0, kPi / 2});
  TPoint* point = AddPoint(kPointTag, 7, body, {1.0, 0.5, 0.3});
  ASSERT_EQ(point->GetBody(), body);
  EXPECT_TRUE(body->Attachments()->Contains(point));
  // (1, 0.5) turned a quarter and moved by (1, 2).
  ExpectNear(point->GetWorldXY(), {0.5, 3.0});
  // The angles add up: the body's quarter turn and the point's own 0.3.
  EXPECT_NEAR(point->GetWorldRotation(), kPi / 2 + 0.3, 1e-12);

  // Only the body is changed here. The point's world place is worked out from it: (1, 0.5) + (4,
  // 0) = (5, 0.5), while the local formula still reads 1.
  body->StorePosition({4.0, 0.0, 0.0});
  ExpectNear(point->GetWorldXY(), {5.0, 0.5});
  // Compared with the text of a new constant, so the test does not depend on how numbers are
  // formatted.
  EXPECT_EQ(TextOf(*point->LocalX()), TextOf(TFormula(1.0)));

  // The point's own frame: its origin is the point, and the inverse takes it back to zero even
  // though the point is turned on its body.
  Transform2D toWorld;
  Transform2D toLocal;
  point->GetLocalToWorldTransform(toWorld);
  point->GetWorldToLocalTransform(toLocal);
  ExpectNear(Transform2D::ApplyToVector(toWorld, {0.0, 0.0}), {5.0, 0.5});
  ExpectNear(Transform2D::ApplyToVector(toLocal, {5.0, 0.5}), {0.0, 0.0});
  // The origin alone would not show a wrong angle, since any turn about the point leaves it at
  // zero; places away from it do.
  for (const TVector& p : {TVector(3.0, -2.0), TVector(-7.5, 0.25), TVector(0.0, 9.0)})
    ExpectNear(Transform2D::ApplyToVector(toLocal, Transform2D::ApplyToVector(toWorld, p)), p);

  // The world position set is the world position read.
  point->SetWorldPosition({4.5, 1.0, 0.7});
  // The body stands unturned at (4, 0), so world (4.5, 1) becomes local (0.5, 1).
  ExpectNear(point->GetLocalXY(), {0.5, 1.0});
  EXPECT_NEAR(point->GetWorldRotation(), 0.7, 1e-12);

  point->DetachFromBody();
  EXPECT_FALSE(body->Attachments()->Contains(point));
  // Without a body there is no frame to convert through, so local and world coordinates are the
  // same.
  ExpectNear(point->GetWorldXY(), point->GetLocalXY());
}

TEST_F(PointTest, TheScreenPointComesFromAScaledBodyFrameAndGoesBackThroughItsInverse) {
  body->StorePosition({1.0, -1.0, kPi / 6});
  TPoint* point = AddPoint(kPointTag, 7, body, {0.25, 0.5, 0.0});
  // A view of 40 pixels a metre, moved.
  Transform2D view(40.0, 0.0, 100.0, -200.0, 0.0, 40.0, 1);
  // The body's screen frame has to be made for this view before the point's cached screen position
  // is read.
  body->ValidateScreenTransform(view);
  const TVector onScreen = point->GetCachedScreenPosition();
  const TVector world = point->GetWorldXY();
  ExpectNear(onScreen, {100.0 + 40.0 * world.x, -200.0 + 40.0 * world.y});
  EXPECT_EQ(point->GetScreenPoint(), onScreen.ToPoint());
  // The screen inverse leads back to the body's local coordinates, not to world ones.
  ExpectNear(Transform2D::ApplyToVector(point->GetScreenInverse(), onScreen), point->GetLocalXY());

  // The body moves: the point's screen position follows at once.
  body->StorePosition({2.0, -1.0, kPi / 6});
  body->ValidateScreenTransform(view);
  // One metre along x at 40 pixels a metre moves the point 40 pixels; the turn is unchanged, so y
  // stays.
  ExpectNear(point->GetCachedScreenPosition(), {onScreen.x + 40.0, onScreen.y});
}

TEST_F(PointTest, RemovingTheBodyLeavesThePointOnTheBackgroundWithItsWorldPositionAsConstants) {
  body->StorePosition({2.0, 0.0, kPi / 2});
  TPoint* point = AddPoint(kPointTag, 7, body, {1.0, 0.0, 0.25});
  point->LocalX()->SetFromPieces("0.5 + 0.5");
  // Gives the value that goes with the text. The formula stays a formula, as the next check shows,
  // so its loss after the removal can be seen.
  point->LocalX()->StoreConstant(1.0);
  ASSERT_TRUE(point->LocalX()->IsFormula());
  // The quarter turn takes local (1, 0) to (0, 1), so the point stands at (2, 1) with rotation
  // pi/2 + 0.25.
  const TVector3 before = point->GetWorldPosition();

  world->RemoveObject(body);
  ASSERT_EQ(point->GetBody(), background);
  // The text gave a coordinate in the removed body's frame and would be wrong in the background's,
  // so constants replace it. The background stands unturned at the origin, which makes the new
  // local values equal the old world ones.
  EXPECT_FALSE(point->HasAnyFormula());
  EXPECT_NEAR(point->LocalX()->GetValue(), before.x, 1e-12);
  EXPECT_NEAR(point->LocalY()->GetValue(), before.y, 1e-12);
  EXPECT_NEAR(point->LocalRotation()->GetValue(), before.r, 1e-12);
  EXPECT_EQ(point->GetOutsideFlag(), 0);

  // Removing the background itself detaches the point for good.
  world->RemoveObject(background);
  EXPECT_EQ(point->GetBody(), nullptr);
  EXPECT_NEAR(point->GetWorldXY().x, before.x, 1e-12);
}

TEST_F(PointTest, ADroppedPointLandsOnTheBodyUnderItOrOnTheBackground) {
  body->StorePosition({5.0, 5.0, 0.0});
  TPoint* point = AddPoint(kPointTag, 7, background, {0.0, 0.0, 0.0});
  // The body covers 4 to 6 on both axes, so this drop is on it, at local (0.5, -0.5); the drop at
  // (9, 9) below misses it.
  point->MoveToWorldPosition({5.5, 4.5, 0.0});
  ASSERT_EQ(point->GetBody(), body);
  ExpectNear(point->GetLocalXY(), {0.5, -0.5});
  point->MoveToWorldPosition({9.0, 9.0, 0.0});
  ASSERT_EQ(point->GetBody(), background);
  ExpectNear(point->GetWorldXY(), {9.0, 9.0});

  // A centre-of-mass point never goes onto a body.
  auto* com = static_cast<TCOMPoint*>(AddPoint(kCOMPointTag, 8, background, {0, 0, 0}));
  com->MoveToWorldPosition({5.0, 5.0, 0.0});
  EXPECT_EQ(com->GetBody(), background);

  // A formula moving the point off its body's outline marks it outside.
  point->MoveToWorldPosition({5.0, 5.0, 0.0});
  ASSERT_EQ(point->GetBody(), body);
  TFormula far;
  far.SetFromPieces("3 + 0");
  far.StoreConstant(3.0);
  point->SetFormulaProperty(kTagLocalX, far);
  // Unlike a drop, a formula edit does not look for another body: the point keeps this one even at
  // local x = 3, beyond an outline that ends at 1.
  EXPECT_EQ(point->GetBody(), body);
  EXPECT_EQ(point->GetOutsideFlag(), 1);
}

TEST_F(PointTest, WorldCoordinatesAreWithheldWhileTheFormulasHoldTexts) {
  TPoint* point = AddPoint(kPointTag, 7, background, {1.0, 2.0, 0.5});
  double value = 0.0;
  int32_t dimension = 0;
  uint16_t editable = 0;
  ASSERT_EQ(point->GetValueProperty(kTagWorldX, value, dimension, editable), 1);
  EXPECT_EQ(value, 1.0);
  EXPECT_EQ(dimension, kDimLength);
  EXPECT_EQ(editable, 1);

  point->LocalY()->SetFromPieces("1 + 1");
  // A text in y withholds world x as well: on a turned body each world coordinate depends on both
  // local ones.
  EXPECT_EQ(point->GetValueProperty(kTagWorldX, value, dimension, editable), 0);
  point->LocalRotation()->SetFromPieces("0.25 * 2");
  // The rotation is still reported while it holds a text, but as not editable. Once it is a
  // constant again, setting the world value works, and on the unturned background it is stored as
  // it is.
  ASSERT_EQ(point->GetValueProperty(kTagWorldR, value, dimension, editable), 1);
  EXPECT_EQ(editable, 0);
  EXPECT_EQ(dimension, kDimAngle);
  point->LocalRotation()->SetConstant(0.5);
  point->SetValueProperty(kTagWorldR, 3.0);
  EXPECT_EQ(point->LocalRotation()->GetValue(), 3.0);

  TPositionField field;
  uint16_t paired = 0;
  ASSERT_EQ(point->GetPropertyRow(kRowLocalY, field, paired), 1);
  EXPECT_EQ(field.formula, point->LocalY());
  EXPECT_EQ(paired, 1);
  EXPECT_EQ(point->GetRowTag(kRowWorldY), kTagWorldY);

  // An input takes over a coordinate with its formula text and hears the value it had.
  double value1 = -1.0;
  double value2 = -1.0;
  ASSERT_EQ(point->AttachInput(kInputPointR, "0.5 * 3", "", value1, value2), 1);
  // Both values start at -1, so the 3.0 must come from the call: it is the rotation set above,
  // before the new text replaced it.
  EXPECT_EQ(value1, 3.0);
  EXPECT_TRUE(point->LocalRotation()->IsFormula());
  EXPECT_EQ(TextOf(*point->LocalRotation()), "0.5 * 3");
  // An input code the point does not serve is refused with 0.
  EXPECT_EQ(point->AttachInput(5201, "1", "", value1, value2), 0);
}

TEST_F(PointTest, PointsCentreOfMassPointsAnchorsAndLinesReadBackByteForByte) {
  body->StorePosition({3.0, 1.0, 0.5});
  TPoint* point = AddPoint(kPointTag, 7, body, {0.5, -0.5, 0.25});
  point->SetLocked(1);
  point->SetFlagProperty(MakeTag("trkL"), 1);
  point->LocalY()->SetFromPieces("2 * 0.25");
  // The text and its value are both filed, and both are checked after reading.
  point->LocalY()->StoreConstant(0.5);
  auto* com = static_cast<TCOMPoint*>(AddPoint(kCOMPointTag, 8, background, {0, 0, 0}));
  ToggleCentreOfMass(*com);
  auto* anchor = static_cast<TAnchor*>(AddPoint(kAnchorTag, 9, body, {0, 0, 0}));
  anchor->SetKind(2);
  EXPECT_EQ(body->GetAnchored(), 2);
  auto* handler = Add<TLineHandler>(kLineHandlerTag, 10);
  auto* line = Add<TLine>(kLineTag, 11);
  line->SetEndPoint1({1.0, 2.0}, 1);
  line->SetEndPoint2({-3.0, 4.5}, 1);
  handler->AdoptChild(*line);

  // The checks below pick the read objects by their place in this list: 1 the body, 2 the point, 4
  // the anchor, 5 the line handler, 6 the line.
  const std::vector<TLink*> objects{background, body, point, com, anchor, handler, line};
  const std::vector<uint8_t> first = Stream(objects, 1);
  auto reader = ReadObjects(first, 2, 1, nullptr, nullptr, nullptr, nullptr);
  // Comes before the objects are taken, because the checks below follow links between them, such
  // as the point's body and the body's anchored state.
  reader->Complete(0);
  auto read = reader->TakeObjects();
  ASSERT_EQ(read.size(), objects.size());
  std::vector<TLink*> again;
  for (auto& object : read)
    again.push_back(object.get());
  // Equal bytes cover every filed field at once. A field that was neither written nor read would
  // not show here, hence the separate checks below.
  EXPECT_EQ(Stream(again, 1), first);

  ASSERT_TRUE(again[2]->IsMemberClass(TPoint::kClassID));
  auto* readPoint = static_cast<TPoint*>(again[2]);
  EXPECT_EQ(readPoint->GetBody(), again[1]);
  EXPECT_EQ(readPoint->IsLocked(), 1);
  EXPECT_EQ(TextOf(*readPoint->LocalY()), "2 * 0.25");
  EXPECT_EQ(readPoint->LocalY()->GetValue(), 0.5);
  ASSERT_TRUE(again[4]->IsMemberClass(TAnchor::kClassID));
  EXPECT_EQ(static_cast<TAnchor*>(again[4])->GetKind(), 2);
  EXPECT_EQ(static_cast<TMass*>(again[1])->GetAnchored(), 2);
  ASSERT_TRUE(again[6]->IsMemberClass(TLine::kClassID));
  EXPECT_EQ(static_cast<TLine*>(again[6])->GetEndPoint2(), TVector(-3.0, 4.5));
  // Lists of lines are not filed: they come from the adoption notices.
  EXPECT_EQ(static_cast<TLineHandler*>(again[5])->GetLines()->GetCount(), 0);
}

// Told of each change of the world's objects, as the views that show them are.
class TContentsWatcher : public TWorldWatcher {
 public:
  int changes = 0;
  void WorldContentsChanged() override { ++changes; }
  void WorldSelectionChanged() override {}
  void WorldObjectsChanged() override {}
  void WorldGone() override {}
};

// The switch tells the world's views that the point changed, as its Undo and Redo do: the view
// draws the mark where it now stands at once, not at the next full redraw.
TEST_F(PointTest, SwitchingTheCentreOfMassOnTellsTheViewsAtOnce) {
  auto* com = static_cast<TCOMPoint*>(AddPoint(kCOMPointTag, 8, background, {0, 0, 0}));
  background->SetMass(1.0);
  body->SetMass(3.0);
  body->ShowFrameState({4.0, 8.0, 0.0}, {0.0, 0.0, 0.0}, 1.0, 0.0);
  TContentsWatcher watcher;
  // The world keeps a pointer to this watcher on the stack, so it is removed below before it goes
  // out of scope.
  world->AddWatcher(&watcher);
  ToggleCentreOfMass(*com);
  world->RemoveWatcher(&watcher);
  // The number of notices is left open; one is enough for the views to redraw.
  EXPECT_GE(watcher.changes, 1);
  // Mass 1 at the origin and mass 3 at (4, 8) give (3 * 4 / 4, 3 * 8 / 4) = (3, 6), so the
  // background's mass counts too.
  EXPECT_NEAR(com->GetWorldPosition().x, 3.0, 1e-12);
  EXPECT_NEAR(com->GetWorldPosition().y, 6.0, 1e-12);
}

TEST_F(PointTest, TheSolverStreamCarriesTheCentreOfMassFormulasOnlyWhileShown) {
  auto* com = static_cast<TCOMPoint*>(AddPoint(kCOMPointTag, 8, background, {0, 0, 0}));
  uint16_t enabled = 0;
  uint16_t mark = 1;
  // The mark starts at 1, so the 0 expected next must have been written by the call.
  ASSERT_TRUE(com->GetCommandState(kCmdToggleCOM, enabled, mark));
  EXPECT_EQ(mark, 0);
  // The point answers for this command but reports it as disabled.
  ASSERT_TRUE(com->GetCommandState(kCmdShowVelocity, enabled, mark));
  EXPECT_EQ(enabled, 0);

  const std::vector<uint8_t> off = Stream({com}, 0);
  EXPECT_FALSE(HasText(off, "GroupCofM"));
  ToggleCentreOfMass(*com);
  const std::vector<uint8_t> on = Stream({com}, 0);
  EXPECT_TRUE(HasText(on, "GroupCofM(0).x"));
  EXPECT_TRUE(HasText(on, "GroupCofM(0).y"));
  com->GetCommandState(kCmdToggleCOM, enabled, mark);
  EXPECT_EQ(mark, 1);
  ToggleCentreOfMass(*com);
  // Switching on and off again leaves no trace: the solver gets the same bytes as before.
  EXPECT_EQ(Stream({com}, 0), off);

  // Editing its coordinates changes nothing.
  com->SetFormulaProperty(kTagLocalX, TFormula(4.0));
  EXPECT_EQ(com->LocalX()->GetValue(), 0.0);
  EXPECT_EQ(com->GetFormulaProperty(kTagLocalR, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_FALSE(com->CanAttach());
}

TEST_F(PointTest, APointIsHitInASevenPixelSquareAndTheCentreOfMassInANineSquare) {
  body->ValidateScreenTransform(gIdentityTransform);
  background->ValidateScreenTransform(gIdentityTransform);
  TPoint* point = AddPoint(kPointTag, 7, body, {10.0, -20.0, 0.0});
  auto* com = static_cast<TCOMPoint*>(AddPoint(kCOMPointTag, 8, background, {10.0, -20.0, 0}));
  const MacPoint at = point->GetScreenPoint();
  // The loop runs to 5 on every side, past both limits, so the last hit and the first miss are
  // checked for each square: 3 and 4 for the point, 4 and 5 for the centre of mass.
  for (int dh = -5; dh <= 5; ++dh) {
    for (int dv = -5; dv <= 5; ++dv) {
      const MacPoint mouse(static_cast<int16_t>(at.h + dh), static_cast<int16_t>(at.v + dv));
      EXPECT_EQ(point->HitTest(mouse), std::abs(dh) <= 3 && std::abs(dv) <= 3) << dh << "," << dv;
      EXPECT_EQ(com->HitTest(mouse), std::abs(dh) <= 4 && std::abs(dv) <= 4) << dh << "," << dv;
    }
  }
  TVector world;
  TVector local;
  uint16_t found = 0;
  // The offset (0.05, 0.05) is about 0.071 long and within the reach of 0.1; the 0.2 tried below
  // is not.
  EXPECT_TRUE(point->SnapTest(0.1, {10.05, -20.05}, world, local, found));
  EXPECT_EQ(found, 1);
  EXPECT_FALSE(point->SnapTest(0.1, {10.2, -20.0}, world, local, found));

  // Drawing export: a POINT entity at the world position.
  TDXFRecorder dxf;
  EXPECT_TRUE(point->ExportDXF(dxf, 4));
  EXPECT_EQ(dxf.text, "entity 1;at0 10.000000 -20.000000 0.000000 m;");
}

TEST_F(PointTest, ALockedPointNamesItsOwnKind) {
  TPoint* point = AddPoint(kPointTag, 7, body, {0.0, 0.0, 0.0});
  EXPECT_EQ(point->GetKindResourceID(), 2505);
  point->SetLocked(1);
  EXPECT_EQ(point->GetKindResourceID(), 2540);
}

TEST_F(PointTest, AnAnchorOnTheBackgroundOrBesideAnotherAnchorIsTakenOut) {
  auto* kept = static_cast<TAnchor*>(AddPoint(kAnchorTag, 7, background, {0, 0, 0}));
  kept->SetKind(1);
  // The anchor was first put on the background and moves here; its kind goes with it to the body.
  kept->AttachToBody(body);
  EXPECT_EQ(body->GetAnchored(), 1);
  EXPECT_EQ(kept->TrackerFeedbackCode(), TAnchor::kCursorAnchor);
  EXPECT_TRUE(kept->FinishDrop());

  auto* second = static_cast<TAnchor*>(AddPoint(kAnchorTag, 8, body, {0.5, 0, 0}));
  const size_t before = world->Objects().size();
  EXPECT_FALSE(second->FinishDrop());
  // The count before includes both anchors. Dropping a second one takes out the first as well, so
  // the body ends up free; neither pointer may be used after this.
  EXPECT_EQ(world->Objects().size(), before - 2);
  EXPECT_EQ(body->GetAnchored(), 0);

  auto* dropped = static_cast<TAnchor*>(AddPoint(kAnchorTag, 9, background, {0, 0, 0}));
  dropped->SetKind(2);
  EXPECT_EQ(dropped->TrackerFeedbackCode(), TAnchor::kCursorAnchorKind2);
  EXPECT_FALSE(dropped->FinishDrop());
  // Adding this anchor had raised the count to before - 1; its own removal brings it back to
  // before - 2.
  EXPECT_EQ(world->Objects().size(), before - 2);
  EXPECT_EQ(background->GetAnchored(), 0);
}

// Deleting an anchor, or undoing its drop, takes it out of the world: its body is free again.
TEST_F(PointTest, AnAnchorTakenOutOfTheWorldLetsItsBodyGo) {
  auto* anchor = static_cast<TAnchor*>(AddPoint(kAnchorTag, 7, body, {0, 0, 0}));
  anchor->SetKind(2);
  ASSERT_EQ(body->GetAnchored(), 2);
  world->RemoveObject(anchor);
  EXPECT_EQ(body->GetAnchored(), 0);
}

TEST_F(PointTest, LinesAreHitNearTheSegmentAndTheNearestFreeEndIsFound) {
  auto* handler = Add<TLineHandler>(kLineHandlerTag, 10);
  auto* flat = Add<TLine>(kLineTag, 11);
  flat->SetEndPoint1({0.0, 0.0}, 1);
  flat->SetEndPoint2({100.0, 0.0}, 1);
  auto* slanted = Add<TLine>(kLineTag, 12);
  slanted->SetEndPoint1({0.0, 0.0}, 1);
  slanted->SetEndPoint2({100.0, -100.0}, 1);
  handler->AdoptChild(*flat);
  handler->AdoptChild(*slanted);

  // The line lies at screen y = 0: 5 pixels below it is a hit, 6 is a miss.
  EXPECT_TRUE(flat->HitTest(MacPoint(50, 5)));
  EXPECT_FALSE(flat->HitTest(MacPoint(50, 6)));
  // The slanted line runs to screen (100, 100). Here 4 pixels below it, about 2.8 measured square
  // to the line, is still a hit, and 5 below is a miss.
  EXPECT_TRUE(slanted->HitTest(MacPoint(50, 54)));
  EXPECT_FALSE(slanted->HitTest(MacPoint(50, 55)));
  int32_t handle = -1;
  // The mouse is 2 and 3 pixels from the second end at screen (100, 100), which HitHandle numbers
  // 1.
  EXPECT_TRUE(slanted->HitHandle(MacPoint(102, 97), handle));
  EXPECT_EQ(handle, 1);

  int32_t index = 1;
  int16_t end = -1;
  EXPECT_EQ(handler->FindNearestFreeEnd({99.0, -1.0}, nullptr, index, end), flat);
  // The nearest end is the second one, at (100, 0), and this search numbers it 0, while HitHandle
  // gives 1 for a second end.
  EXPECT_EQ(end, 0);
  flat->SetEnd2Joined(1);
  // With that end joined, the nearest free one is the slanted line's second end, about 90.0 away;
  // the ends at the origin are about 99.5 away.
  EXPECT_EQ(handler->FindNearestFreeEnd({99.0, -10.0}, nullptr, index, end), slanted);
  EXPECT_EQ(end, 0);
  flat->SetEnd1Joined(1);
  EXPECT_EQ(flat->IsJoined(), 1);
  // Nothing is left to find: both ends of the flat line are joined, and the slanted line is passed
  // as the one to leave out.
  EXPECT_EQ(handler->FindNearestFreeEnd({0.0, 0.0}, slanted, index, end), nullptr);
  EXPECT_EQ(index, 2);

  // Removes only lines joined at both ends, here the flat one, from the list and from the world;
  // its pointer must not be used afterwards.
  handler->DeleteJoinedLines();
  EXPECT_EQ(handler->GetLines()->GetCount(), 1);
  EXPECT_EQ(world->FindObject(11), nullptr);

  // A new line comes from the template of the resource library.
  auto made = handler->ReadLineTemplate();
  ASSERT_EQ(made.size(), 1u);
  ASSERT_TRUE(made[0]->IsMemberClass(TLine::kClassID));
  EXPECT_EQ(static_cast<TLine&>(*made[0]).GetEndPoint2(), TVector(1.0, 0.0));

  // Drawing export: one LINE entity with both ends, lengths converted.
  TDXFRecorder dxf;
  // The call with 3 refuses and writes nothing, so the text after both calls holds a single
  // entity.
  EXPECT_FALSE(slanted->ExportDXF(dxf, 3));
  EXPECT_TRUE(slanted->ExportDXF(dxf, 4));
  EXPECT_EQ(dxf.text, "entity 7;at0 0.000000 0.000000 0.000000 m;at1 100.000000 -100.000000 "
                      "0.000000 m;");

  // Moving keeps length and direction.
  slanted->MoveTo({0.0, 0.0});
  // MoveTo puts the middle of the line at the given place, so a line from (0, 0) to (100, -100)
  // ends up with its ends 50 to each side.
  EXPECT_EQ(slanted->GetEndPoint1(), TVector(-50.0, 50.0));
  EXPECT_EQ(slanted->GetEndPoint2(), TVector(50.0, -50.0));
}

namespace {

// The same world with a drawing port bound to a white memory bitmap and the tool icons loaded.
class PointDrawTest : public PointTest {
 protected:
  // The base comes first because the body it makes is given its screen frame here. The canvas has
  // to exist before its device context can be bound to the port.
  void SetUp() override {
    PointTest::SetUp();
    InitDrawingPort();
    canvas.emplace(64, 48);
    SetPortDC(canvas->dc());
    LoadToolIcons();
    body->ValidateScreenTransform(Transform2D(1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0));
  }
  void TearDown() override {
    // The port lets go of the device context before the canvas that owns it is destroyed; the
    // base, set up first, is torn down last.
    SetPortDC(nullptr);
    canvas.reset();
    FreeDrawingPort();
    PointTest::TearDown();
  }
  // Optional so that SetUp and TearDown decide when the bitmap is made and destroyed.
  std::optional<MemoryCanvas> canvas;
};

}  // namespace

TEST_F(PointDrawTest, ThePointIconIsDrawnAtItsScreenPointInsideTheGrownArea) {
  ASSERT_NE(GetToolIcon("PointIcon"), nullptr);
  for (const char* name : {"LockedPointIcon", "COMIcon", "COMXIcon", "AnchorIcon"})
    EXPECT_NE(GetToolIcon(name), nullptr) << name;

  TPoint* point = AddPoint(kPointTag, 7, body, {20.0, -20.0, 0.0});
  const MacPoint at = point->GetScreenPoint();
  // World y points up and screen y down, so (20, -20) lands on pixel (20, 20).
  ASSERT_EQ(at, MacPoint(20, 20));
  const MacRect area(0, 0, 64, 48);
  point->Draw(area, 0);
  const COLORREF black = RGB(0, 0, 0);
  const COLORREF white = RGB(255, 255, 255);
  EXPECT_EQ(canvas->At(20, 20), black);
  EXPECT_EQ(canvas->At(20, 16), black);
  // The unlocked icon leaves its corner white while the pixel straight above the centre is black;
  // this tells it from the locked one below.
  EXPECT_EQ(canvas->At(16, 16), white);
  EXPECT_EQ(canvas->At(27, 20), white);

  // A locked point is a square: its corner is drawn.
  point->SetLocked(1);
  // Drawn over the first icon without clearing, so only a pixel that was white before, such as the
  // corner, proves the new shape.
  point->Draw(area, 0);
  EXPECT_EQ(canvas->At(16, 16), black);

  // A point outside the grown area draws nothing.
  TPoint* far = AddPoint(kPointTag, 8, body, {60.0, -44.0, 0.0});
  const int32_t before = canvas->Count(black);
  far->Draw(MacRect(0, 0, 30, 30), 0);
  EXPECT_EQ(canvas->Count(black), before);
}

TEST_F(PointDrawTest, ALineIsDrawnBetweenItsScreenEndsAndThePenComesBack) {
  auto* line = Add<TLine>(kLineTag, 11);
  line->SetEndPoint1({4.0, -10.0}, 1);
  line->SetEndPoint2({40.0, -10.0}, 1);
  ASSERT_EQ(line->GetScreenEnd1(), MacPoint(4, 10));
  PenState before{};
  PortGetPenState(before);
  line->DrawLine(0);
  EXPECT_EQ(canvas->At(20, 10), RGB(0, 0, 0));
  EXPECT_EQ(canvas->At(20, 11), RGB(255, 255, 255));
  const int32_t thin = canvas->Count(RGB(0, 0, 0));
  // From x = 4 to 40 there are 36 pixels, or 37 with the end pixel; the bound allows both.
  EXPECT_GE(thin, 36);
  // Thick: two pixels wide.
  line->DrawLine(4);
  // The thick line goes over the thin one, so the count covers both together. The 2 taken off
  // leaves room for a difference at the ends.
  EXPECT_GE(canvas->Count(RGB(0, 0, 0)), 2 * thin - 2);
  line->DrawHandles();
  PenState after{};
  PortGetPenState(after);
  // DrawLine and DrawHandles change the shared port's pen; size and mode must be restored, or what
  // is drawn next would inherit them.
  EXPECT_EQ(after.size, before.size);
  EXPECT_EQ(after.mode, before.mode);
}
