// A document's script object over worlds of the program's own classes: new objects from their
// templates, lookups, collections, deletion, selection, runs and saves.

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "app/TApp.h"
#include "bodies/Background.h"
#include "bodies/BodyTags.h"
#include "bodies/Polygon.h"
#include "bodies/Shapes.h"
#include "bodies/points/Point.h"
#include "constraints/Pin.h"
#include "inout/inputs/Input.h"
#include "inout/meters/Output.h"
#include "model/command/DocumentInUse.h"
#include "model/world/QVDoc.h"
#include "model/world/RunCommand.h"
#include "model/world/WorldHost.h"
#include "scripting/document/APIDocument.h"
#include "scripting/host/Application.h"
#include "simulation/StopWhen.h"
#include "tests/app/ProgramDocuments.h"

namespace {

using namespace body_tags;

// Gives each test a live document and its script object, drives that object as a script would, and
// compares what the calls answer with what the world then holds. Calls answer with a code, 0 for
// success, and hand results back through pointers, so the tests look at both. A script object's
// target leads back to the world object it stands for, which is how the two sides are matched. The
// application and the root script object come up before the document, whose own script object is
// then fetched under that root; teardown runs the other way.
class DocumentScriptObject : public ::testing::Test {
 protected:
  // The root has to exist and be registered, and the document script objects installed, before the
  // last line, since Object hands the root to the document when it asks for the script object.
  void SetUp() override {
    app_.LoadResourceDlls();
    app_.InitUnits();
    root_ = new TAPIApplication(&log_, nullptr);
    SetLiveObjectRoot(root_);
    InstallDocumentScriptObjects();
    document_ = std::make_unique<TQVDoc>();
    object_ = Object(*document_);
  }
  // The document goes first, while the root and the application's units and resources still exist.
  // The root is a bare pointer and is deleted here. Removing a file that was never written is no
  // error, so tests that save nothing pass through as well.
  void TearDown() override {
    document_.reset();
    delete root_;
    std::filesystem::remove(path_);
    app_.TermUnits();
    app_.FreeResourceDlls();
  }

  // Takes the document as an argument so that a test can put a second one under the same root. The
  // cast is unchecked and the pointer is borrowed: a test that uses it after the document is gone
  // must AddRef it beforehand.
  TAPIDocument* Object(TQVDoc& document) {
    return static_cast<TAPIDocument*>(document.GetAPIDocument(root_));
  }
  TWorldDoc& World() { return document_->World(); }
  // The background body numbered 0, as the tools' worlds have it.
  TZeroMass& AddBackground() {
    auto background = std::make_unique<TZeroMass>();
    background->Initialize();
    background->SetIdentifier(0);
    // The reference is taken before the move, which leaves the unique_ptr empty; the body itself
    // stays at its address, now owned by the world.
    TZeroMass& added = *background;
    World().AdoptObject(std::move(background));
    return added;
  }
  // Passes null through, so a call that made nothing shows up in the test's own null check instead
  // of crashing here. The static_cast checks nothing, so the callers find the real class with
  // dynamic_cast.
  static TLink* Target(TAPIDispatcher* object) {
    return object != nullptr ? static_cast<TLink*>(object->target()) : nullptr;
  }
  // Uses EXPECT, because ASSERT cannot be used in a function that returns a value. A failure is
  // recorded and the caller gets null.
  TAPIDispatcher* NewBody(const char* kind) {
    TAPIDispatcher* body = nullptr;
    EXPECT_EQ(object_->NewBody(Str31(kind), &body).code, 0);
    return body;
  }
  // Expects code 0 even when the identifier is not in the list: a miss is a null result, not an
  // error.
  TAPIDispatcher* Lookup(TWorldList list, int16_t id) {
    TAPIDispatcher* found = nullptr;
    EXPECT_EQ(object_->ObjectById(list, id, &found).code, 0);
    return found;
  }
  int32_t CountOf(TWorldList list) {
    TAPIDispatcher* collection = nullptr;
    EXPECT_EQ(object_->GetCollection(list, &collection).code, 0);
    // Starts at -1 so that a Count that writes nothing cannot pass for an empty collection.
    int32_t count = -1;
    EXPECT_EQ(static_cast<TAPICollection*>(collection)->Count(&count).code, 0);
    return count;
  }

  TApp app_;
  // The root is given this log's address, so the log must outlive it. It does, because TearDown
  // deletes the root before any member is destroyed.
  TAPICallLog log_;
  TAPIApplication* root_ = nullptr;
  std::unique_ptr<TQVDoc> document_;
  // Not owned; it belongs to document_ and is good only as long as that is, unless a test holds a
  // reference.
  TAPIDocument* object_ = nullptr;
  // The process id in the name keeps test processes that run side by side from writing over each
  // other's file.
  std::filesystem::path path_ = std::filesystem::temp_directory_path() /
                                ("yb-script-document-" + std::to_string(::getpid()) + ".yb");
};

TEST_F(DocumentScriptObject, NewBodiesOfEachKindHaveUnitMassAndTheDefaultSize) {
  // Zeroed so that the count read below is the number of bodies made: four calls, four changes.
  document_->SetChangeCount(0);
  // The words are written in mixed case on purpose, since case must not matter. Square and
  // rectangle both give a TRectangle.
  auto* circle = dynamic_cast<TOval*>(Target(NewBody("CiRcLe")));
  auto* square = dynamic_cast<TRectangle*>(Target(NewBody("square")));
  auto* rectangle = dynamic_cast<TRectangle*>(Target(NewBody("Rectangle")));
  auto* polygon = dynamic_cast<TPolygon*>(Target(NewBody("POLYGON")));
  ASSERT_NE(circle, nullptr);
  ASSERT_NE(square, nullptr);
  ASSERT_NE(rectangle, nullptr);
  ASSERT_NE(polygon, nullptr);
  EXPECT_EQ(document_->GetChangeCount(), 4);
  for (TMass* body : std::initializer_list<TMass*>{circle, square, rectangle, polygon})
    EXPECT_DOUBLE_EQ(body->GetMass(), 1.0);
  EXPECT_EQ(circle->GetSize(), TVector(0.1, 0.1));
  EXPECT_EQ(rectangle->GetSize(), TVector(0.1, 0.1));
  // The default polygon is a right triangle with legs of 0.1. GetVertex counts from 1, so index 0
  // here is vertex 1, and vertex 4 is the first one past the end, for which it answers false.
  const TVector expected[] = {{0.1, 0.1}, {0.1, 0.0}, {0.0, 0.0}};
  for (int i = 0; i < 3; ++i) {
    TVector vertex;
    ASSERT_TRUE(polygon->GetVertex(i + 1, vertex));
    EXPECT_EQ(vertex, expected[i]) << "vertex " << i + 1;
  }
  TVector none;
  EXPECT_FALSE(polygon->GetVertex(4, none));
  // Every object made has an identifier of its own.
  EXPECT_NE(circle->GetIdentifier(), square->GetIdentifier());
  EXPECT_EQ(World().FindObject(circle->GetIdentifier()), circle);

  TAPIDispatcher* refused = nullptr;
  // One trailing blank is enough to make the word unknown. The refusal must leave the result
  // pointer null and the change count at 4.
  const APIResult result = object_->NewBody(Str31("circle "), &refused);
  EXPECT_EQ(result.code, kAPIBadParameter);
  EXPECT_EQ(result.subcode, kAPIUnknownWord);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(document_->GetChangeCount(), 4);
}

TEST_F(DocumentScriptObject, NewPointsByKindWordAndNothingForOtherWords) {
  TAPIDispatcher* anchor = nullptr;
  TAPIDispatcher* point = nullptr;
  TAPIDispatcher* other = nullptr;
  EXPECT_EQ(object_->NewPoint(Str31("Anchor"), &anchor).code, 0);
  EXPECT_EQ(object_->NewPoint(Str31("point"), &point).code, 0);
  // Unlike NewBody, an unknown word is no error here: the call answers 0 and leaves the result
  // null.
  EXPECT_EQ(object_->NewPoint(Str31("x"), &other).code, 0);
  EXPECT_NE(dynamic_cast<TAnchor*>(Target(anchor)), nullptr);
  ASSERT_NE(dynamic_cast<TPoint*>(Target(point)), nullptr);
  // The plain point must not be an anchor, which rules out that both words make the same class.
  EXPECT_EQ(dynamic_cast<TAnchor*>(Target(point)), nullptr);
  EXPECT_EQ(other, nullptr);
}

TEST_F(DocumentScriptObject, NewMetersComeFromTheirTemplateIntoTheOutputsAndCountAsAChange) {
  // Read rather than assumed to be 0, so the test does not depend on what making a document counts
  // as a change.
  const int32_t changes = document_->GetChangeCount();
  TAPIDispatcher* first = nullptr;
  TAPIDispatcher* second = nullptr;
  EXPECT_EQ(object_->NewOutput(&first).code, 0);
  EXPECT_EQ(object_->NewOutput(&second).code, 0);
  auto* meter = dynamic_cast<TOutput*>(Target(first));
  ASSERT_NE(meter, nullptr);
  ASSERT_NE(Target(second), nullptr);
  EXPECT_NE(meter->GetIdentifier(), Target(second)->GetIdentifier());
  // Equality of the whole vector checks three things at once: both meters are there, nothing else
  // is, and they stand in the order they were made.
  EXPECT_EQ(World().Outputs(), (std::vector<TLink*>{meter, Target(second)}));
  EXPECT_EQ(CountOf(TWorldList::kOutputs), 2);
  // Compares the script objects themselves: the lookup must give back the one NewOutput returned,
  // not a second wrapper around the same meter.
  EXPECT_EQ(Lookup(TWorldList::kOutputs, meter->GetIdentifier()), first);
  EXPECT_EQ(document_->GetChangeCount(), changes + 2);
}

TEST_F(DocumentScriptObject, ANewInputComesFromItsTemplateIntoTheInputs) {
  const int32_t changes = document_->GetChangeCount();
  TAPIDispatcher* input = nullptr;
  EXPECT_EQ(object_->NewInput(&input).code, 0);
  auto* made = dynamic_cast<TInput*>(Target(input));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(CountOf(TWorldList::kInputs), 1);
  // As with meters, the lookup has to return the very script object that NewInput handed out.
  EXPECT_EQ(Lookup(TWorldList::kInputs, made->GetIdentifier()), input);
  EXPECT_EQ(document_->GetChangeCount(), changes + 1);
}

TEST_F(DocumentScriptObject, LookupsSearchTheirOwnListAndGiveOneObjectPerWorldObject) {
  AddBackground();
  TAPIDispatcher* body = NewBody("circle");
  TAPIDispatcher* point = nullptr;
  object_->NewPoint(Str31("point"), &point);
  const int16_t bodyId = Target(body)->GetIdentifier();
  const int16_t pointId = Target(point)->GetIdentifier();
  // The body is found through the list of masses and through the list of all objects, and both
  // give the same script object. The point below is missing from the masses although its
  // identifier exists in the world.
  EXPECT_EQ(Lookup(TWorldList::kMasses, bodyId), body);
  EXPECT_EQ(Lookup(TWorldList::kObjects, bodyId), body);
  EXPECT_EQ(Lookup(TWorldList::kMasses, pointId), nullptr);
  EXPECT_EQ(Lookup(TWorldList::kPoints, pointId), point);
  EXPECT_EQ(Lookup(TWorldList::kObjects, pointId), point);
  // No object has this identifier; Lookup still expects code 0 along with the null.
  EXPECT_EQ(Lookup(TWorldList::kObjects, 4321), nullptr);

  // Body(0) is the background, which no index of Bodies reaches.
  TAPIDispatcher* background = Lookup(TWorldList::kMasses, 0);
  ASSERT_NE(background, nullptr);
  EXPECT_NE(dynamic_cast<TZeroMass*>(Target(background)), nullptr);
  EXPECT_EQ(CountOf(TWorldList::kBodies), 1);

  // Names match in any ASCII case, and the first of two equal names wins.
  TAPIDispatcher* second = NewBody("square");
  static_cast<TNamedLink*>(Target(body))->SetName(Str255("Wheel"));
  static_cast<TNamedLink*>(Target(second))->SetName(Str255("wHEEL"));
  TAPIDispatcher* found = nullptr;
  EXPECT_EQ(object_->ObjectByName(TWorldList::kObjects, Str255("WHEEL"), &found).code, 0);
  EXPECT_EQ(found, body);
  // The trailing blank breaks the match. The variable still holds the body from the call before,
  // so the null afterwards shows that a failed search clears its result.
  EXPECT_EQ(object_->ObjectByName(TWorldList::kObjects, Str255("wheel "), &found).code, 0);
  EXPECT_EQ(found, nullptr);
}

TEST_F(DocumentScriptObject, CollectionsAreMadeOnceOverTheLiveLists) {
  TAPIDispatcher* first = nullptr;
  TAPIDispatcher* again = nullptr;
  object_->GetCollection(TWorldList::kBodies, &first);
  object_->GetCollection(TWorldList::kBodies, &again);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, again);
  EXPECT_EQ(first->parent(), object_);
  // The collection was fetched while the world had no bodies. The same object must later count the
  // circle, so it reads the world's list at each call and keeps no copy.
  EXPECT_EQ(CountOf(TWorldList::kBodies), 0);
  EXPECT_EQ(CountOf(TWorldList::kSelection), 0);
  TAPIDispatcher* body = NewBody("circle");
  EXPECT_EQ(CountOf(TWorldList::kBodies), 1);
  TAPIDispatcher* item = nullptr;
  auto* bodies = static_cast<TAPICollection*>(first);
  EXPECT_EQ(bodies->Item(1, &item).code, 0);
  EXPECT_EQ(item, body);
  // Items count from 1, so 2 is past the end of a list of one. That answers 0 and null, and the
  // variable, which held the body, is overwritten.
  EXPECT_EQ(bodies->Item(2, &item).code, 0);
  EXPECT_EQ(item, nullptr);
}

TEST_F(DocumentScriptObject, SelectionTakesOnlyObjectsOfItsOwnWorld) {
  TAPIDispatcher* body = NewBody("circle");
  // The second argument is the switch: nonzero selects, zero takes the object out of the selection
  // again.
  EXPECT_EQ(object_->Select(body, 1).code, 0);
  EXPECT_EQ(CountOf(TWorldList::kSelection), 1);
  EXPECT_EQ(object_->Select(body, 0).code, 0);
  EXPECT_EQ(CountOf(TWorldList::kSelection), 0);

  // Being local, this document is destroyed at the end of the test, before TearDown deletes the
  // root that its script object was made under.
  TQVDoc other;
  TAPIDocument* otherObject = Object(other);
  TAPIDispatcher* stranger = nullptr;
  otherObject->NewBody(Str31("circle"), &stranger);
  ASSERT_NE(stranger, nullptr);
  // An object of another world, a null and a script object that stands for no world object are all
  // ignored without an error, and the selection stays empty.
  EXPECT_EQ(object_->Select(stranger, 1).code, 0);
  EXPECT_EQ(object_->Select(nullptr, 1).code, 0);
  EXPECT_EQ(object_->Select(root_, 1).code, 0);
  EXPECT_EQ(CountOf(TWorldList::kSelection), 0);
  // Another document's object is not this one's to delete: the script is told.
  EXPECT_EQ(object_->DeleteObject(stranger).code, kAPIBadParameter);
  EXPECT_TRUE(WorldHolds(other.World(), Target(stranger)));

  EXPECT_EQ(object_->SelectAll(1).code, 0);
  EXPECT_EQ(CountOf(TWorldList::kSelection), 1);  // the body; never the background
  EXPECT_EQ(object_->SelectAll(0).code, 0);
  EXPECT_EQ(CountOf(TWorldList::kSelection), 0);
}

TEST_F(DocumentScriptObject, SelectedObjectsMoveToTheFrontOrBackInTheirOrder) {
  TLink* first = Target(NewBody("circle"));
  TLink* second = Target(NewBody("square"));
  TLink* third = Target(NewBody("rectangle"));
  // Selected in the opposite order to their making, so that the world's order and the selection's
  // order differ and the checks can tell which one is kept.
  World().Select(second);
  World().Select(first);
  // From first, second, third at the end of the list, moving the first two to the front gives
  // third, first, second: the front is the end of the list. The move to the back then puts first
  // and second at indexes 0 and 1.
  EXPECT_EQ(object_->MoveSelection(true).code, 0);
  // This is a copy, so it must be read again after the next move. The checks count from the end
  // because the world may hold other objects ahead of these three.
  std::vector<TLink*> objects = World().Objects();
  ASSERT_GE(objects.size(), 3u);
  EXPECT_EQ(objects[objects.size() - 3], third);
  EXPECT_EQ(objects[objects.size() - 2], first);  // the world's order, not the selection's
  EXPECT_EQ(objects.back(), second);
  EXPECT_EQ(object_->MoveSelection(false).code, 0);
  objects = World().Objects();
  EXPECT_EQ(objects[0], first);
  EXPECT_EQ(objects[1], second);
  EXPECT_EQ(objects.back(), third);
}

TEST_F(DocumentScriptObject, DeletingAConstraintTakesItsPointsButSparesSharedOnes) {
  TWorldDoc& world = World();
  TLink* first = Target(NewBody("circle"));
  TLink* second = Target(NewBody("circle"));
  // Initializes and numbers an object before the world adopts it, and returns a pointer taken
  // before the move, so the caller keeps the concrete type while the world owns the object.
  auto add = [&world](auto object, int16_t id) {
    auto* made = object.get();
    made->Initialize();
    made->SetIdentifier(id);
    world.AdoptObject(std::move(object));
    return made;
  };
  TPoint* a = add(std::make_unique<TPoint>(), 100);
  TPoint* b = add(std::make_unique<TPoint>(), 101);
  TPoint* c = add(std::make_unique<TPoint>(), 102);
  a->AttachToBody(static_cast<TMass*>(first));
  b->AttachToBody(static_cast<TMass*>(second));
  c->AttachToBody(static_cast<TMass*>(second));
  // The pin joins a and b, the other pin joins b and c. So a belongs to the first pin alone and
  // must go with it, while b is shared and must stay.
  TPin* pin = add(std::make_unique<TPin>(), 103);
  pin->AttachObject(a);
  pin->AttachObject(b);
  TPin* other = add(std::make_unique<TPin>(), 104);
  other->AttachObject(b);
  other->AttachObject(c);
  // The pin and its point are selected so that the deletion has something to clear from the
  // selection, which is checked below.
  world.Select(pin);
  world.Select(a);

  TAPIDispatcher* held = Lookup(TWorldList::kConstraints, 103);
  ASSERT_NE(held, nullptr);
  held->AddRef();  // a script keeps it
  // In a running world the deletion fails and the pin stays. The state goes back to idle
  // afterwards so that the same call can succeed.
  world.SetRunState(kRunForward);
  EXPECT_EQ(object_->DeleteObject(held).code, kAPICallFailed);
  EXPECT_TRUE(WorldHolds(world, pin));
  world.SetRunState(kRunIdle);

  EXPECT_EQ(object_->DeleteObject(held).code, 0);
  EXPECT_FALSE(WorldHolds(world, pin));
  EXPECT_FALSE(WorldHolds(world, a));
  EXPECT_TRUE(WorldHolds(world, b));  // the other pin holds it
  EXPECT_TRUE(world.Selection().empty());
  // The reference taken above keeps the script object alive after its pin is gone, so it can still
  // be asked; Release then gives that reference back.
  EXPECT_TRUE(held->TargetGone());
  held->Release();
}

// A script sent while a dialog, a question or a drag of the user's works on the document (or
// while a script runs a world) is refused every change: the world keeps every object, and
// nothing is left open on a world the script took away.
TEST_F(DocumentScriptObject, MembersThatChangeTheWorldAreRefusedWhileTheUserWorksOnIt) {
  AddBackground();
  TAPIDispatcher* body = NewBody("circle");
  // Gives Cut and DeleteSelection something to take; with an empty selection they would leave the
  // world alone whether refused or not.
  World().Select(Target(body));
  const size_t objects = World().Objects().size();
  // Marks the document as in use for as long as this object lives, which is to the end of the
  // test, so it covers every call below.
  const TDocumentInUse dialog(document_.get());
  const TScriptCall sent;
  TAPIDispatcher* made = nullptr;
  int16_t failed = 0;
  // The calls are stored as functions, so none runs until the loop reaches it with both guards
  // above in place. The name goes into the failure message.
  const std::pair<const char*, std::function<APIResult()>> members[] = {
      {"NewBody", [&] { return object_->NewBody(Str31("circle"), &made); }},
      {"NewPoint", [&] { return object_->NewPoint(Str31("anchor"), &made); }},
      {"NewConstraint", [&] { return object_->NewConstraint(Str31("spring"), &made); }},
      {"NewInput", [&] { return object_->NewInput(&made); }},
      {"NewOutput", [&] { return object_->NewOutput(&made); }},
      {"Cut", [&] { return object_->PerformWorldCommand(103); }},
      {"Paste", [&] { return object_->PerformWorldCommand(105); }},
      {"Delete", [&] { return object_->DeleteObject(body); }},
      {"DeleteSelection", [&] { return object_->DeleteSelection(); }},
      {"Run", [&] { return object_->Run(true, 5, &failed); }},
      {"ImportDXF", [&] { return object_->ImportDXF(Str255("lines.dxf")); }},
      {"Close", [&] { return object_->Close(); }},
  };
  for (const auto& [name, call] : members) EXPECT_EQ(call().code, kAPICallFailed) << name;
  EXPECT_EQ(made, nullptr);
  // An equal count, with no object handed back, shows that nothing was added and that the selected
  // body was not cut or deleted.
  EXPECT_EQ(World().Objects().size(), objects);
  int16_t frames = -1;
  object_->GetHistoryFrames(&frames);
  EXPECT_EQ(frames, 0) << "the refused Run ran";
}

// A member that asks first (a new body at a later frame) keeps its world in use while it asks:
// a script sent meanwhile is served from the question's loop and must not close the document
// that Yes takes back to its start. The member then fails, telling the script to run again.
class TInUseAskingHost final : public TWorldHost {
 public:
  // Keeps a reference, so the document must outlive this host.
  explicit TInUseAskingHost(const TCommandDocument& document) : document_(document) {}
  // Notes whether the document is in use at the very moment of the question, then answers Yes.
  bool AskYesNo(int16_t) override {
    inUse.push_back(DocumentInUse(document_));
    return true;
  }
  // One entry for each question, so its length also tells how many were asked.
  std::vector<bool> inUse;

 private:
  const TCommandDocument& document_;
};

TEST_F(DocumentScriptObject, AMemberThatAsksFirstKeepsItsWorldInUseWhileItAsks) {
  AddBackground();
  NewBody("circle");
  int16_t failed = -1;
  // Leaves the world at a later frame, which is what makes the NewBody below ask its question.
  ASSERT_EQ(object_->Run(true, 5, &failed).code, 0);
  TInUseAskingHost host(*document_);
  World().SetHost(&host);
  const TScriptCall sent;
  TAPIDispatcher* body = nullptr;
  // The host answers Yes and the call fails all the same, with no body made; the script has to run
  // again from the start.
  EXPECT_EQ(object_->NewBody(Str31("square"), &body).code, kAPICallFailed);
  EXPECT_EQ(body, nullptr);
  // The world holds a bare pointer to the local host, so it is taken away here. Since the checks
  // in between are EXPECTs, this line is reached even if one of them fails.
  World().SetHost(nullptr);
  // Exactly one question was asked, and the document was in use while it was.
  EXPECT_EQ(host.inUse, std::vector<bool>{true});
  EXPECT_TRUE(sent.WentToStart());
  EXPECT_EQ(World().CurrentFrame(), 0);
}

TEST_F(DocumentScriptObject, RunReachesItsTargetKeepsTheChangeCountAndStepsBack) {
  // Starts from 3 so that the new body makes it 4; still 4 after the run means that running does
  // not count as a change.
  document_->SetChangeCount(3);
  NewBody("circle");
  int16_t failed = -1;
  EXPECT_EQ(object_->Run(true, 10, &failed).code, 0);
  EXPECT_EQ(failed, 0);
  int16_t frame = 0;
  int16_t frames = 0;
  object_->GetCurrentFrame(&frame);
  object_->GetHistoryFrames(&frames);
  EXPECT_EQ(frame, 9);  // from -1, the frame of no store
  EXPECT_EQ(frames, 10);
  EXPECT_EQ(document_->GetChangeCount(), 4);

  // A negative number steps back through the recorded frames: 9 - 5 = 4.
  EXPECT_EQ(object_->Run(true, -5, &failed).code, 0);
  object_->GetCurrentFrame(&frame);
  EXPECT_EQ(frame, 4);
  EXPECT_EQ(object_->Reset().code, 0);
  object_->GetCurrentFrame(&frame);
  EXPECT_EQ(frame, 0);
  // Reset moves the current frame to 0 but keeps all ten recorded frames.
  object_->GetHistoryFrames(&frames);
  EXPECT_EQ(frames, 10);
}

TEST_F(DocumentScriptObject, ARunTargetPastTheLastFrameNumberMeansNoLimitNotAWrap) {
  TStopWhen* holder = nullptr;
  // Takes a TStopWhen from the world's pause controls; if there are several, the last one is used.
  for (TLink* member : World().PauseControls())
    if (auto* found = dynamic_cast<TStopWhen*>(member)) holder = found;
  ASSERT_NE(holder, nullptr);
  holder->DoAction(MakeTag("PWNs"));
  TFormula condition;
  // The run needs a condition that ends it, because the second Run below has no limit of its own.
  condition.SetFromPieces("time > 0.2");
  holder->SetFormulaProperty(MakeTag("PWe0"), condition);
  holder->SetIndexProperty(MakeTag("PWm0"), kPauseActionStop);
  int16_t failed = -1;
  // Three frames from -1 lead to frame 2, the start of the sum below: 2 + 32767 = 32769, which as
  // a 16-bit number would be -32767.
  ASSERT_EQ(object_->Run(true, 3, &failed).code, 0);
  // 2 + 32767 wraps in 16 bits to a negative target; summed in 32 bits it is the run to the end,
  // which the pause control ends.
  EXPECT_EQ(object_->Run(true, 32767, &failed).code, 0);
  EXPECT_EQ(failed, 0);
  int16_t frame = 0;
  object_->GetCurrentFrame(&frame);
  const double step = World().GetEngine()->TimeStep();
  // The first frame whose time is strictly greater than 0.2. With a step of 0.03, 0.2 / 0.03 is
  // 6.67, floored to 6, plus 1 gives frame 7 at 0.21.
  EXPECT_EQ(frame, static_cast<int16_t>(std::floor(0.2 / step)) + 1);
}

TEST_F(DocumentScriptObject, AFailedRunAnswersOneAfterItsAlert) {
  auto* circle = dynamic_cast<TOval*>(Target(NewBody("circle")));
  ASSERT_NE(circle, nullptr);
  circle->SetSize(TVector(0.0, 0.0));  // no size: the run is refused
  int16_t failed = 0;
  // The call itself succeeds with code 0; the failure is told only through the last argument,
  // which starts at 0 so that the 1 must have been written.
  EXPECT_EQ(object_->Run(false, 0, &failed).code, 0);
  EXPECT_EQ(failed, 1);
}

TEST_F(DocumentScriptObject, SaveAsFilesResultsOnlyWhenAskedAndKeepsTheSwitch) {
  NewBody("circle");
  int16_t failed = 0;
  object_->Run(true, 5, &failed);
  // The switch is static, shared by all documents. Each save here asks for the opposite of it or
  // the same, and it must read the same afterwards.
  TQVDoc::SetSaveWithResults(1);
  EXPECT_EQ(object_->SaveAs(Str255(path_.c_str()), 0).code, 0);
  EXPECT_EQ(TQVDoc::GetSaveWithResults(), 1);
  {
    TQVDoc read;
    read.ReadDocument(path_.string());
    // No results can show in two ways, as a world without a store or as a store with no frames,
    // and either is accepted.
    EXPECT_TRUE(read.World().GetStore() == nullptr || read.World().GetStore()->FrameCount() == 0);
  }
  EXPECT_EQ(object_->SaveAs(Str255(path_.c_str()), 1).code, 0);
  {
    TQVDoc read;
    read.ReadDocument(path_.string());
    ASSERT_NE(read.World().GetStore(), nullptr);
    // The run of five frames above left five to file.
    EXPECT_EQ(read.World().GetStore()->FrameCount(), 5);
  }
  // A save that cannot be written is told, and the switch is back as well.
  TQVDoc::SetSaveWithResults(0);
  // The argument is 1 while the switch is 0, so a switch left at the argument's value by the
  // failed save would show below.
  const APIResult failedSave = object_->SaveAs(Str255("/nonexistent-folder/world.yb"), 1);
  EXPECT_EQ(failedSave.code, kAPICallFailed);
  EXPECT_EQ(TQVDoc::GetSaveWithResults(), 0);
  // Set back to 1 because a static value would carry over into later tests in the same process.
  TQVDoc::SetSaveWithResults(1);
  Str63 name;
  object_->GetName(&name);
  // The name is that of the last save that worked; the failed one did not rename the document.
  EXPECT_EQ(std::string(name.Chars()), path_.filename().string());

  // A longer title comes back cut to 63 characters.
  const std::filesystem::path longer = path_.parent_path() / (std::string(70, 'w') + ".yb");
  // The file name has 70 + 3 = 73 characters, so the cut at 63 loses the extension along with
  // seven of the letters.
  EXPECT_EQ(object_->SaveAs(Str255(longer.c_str()), 0).code, 0);
  object_->GetName(&name);
  EXPECT_EQ(std::string(name.Chars()), std::string(63, 'w'));
  // TearDown removes path_ alone, so this second file is removed here.
  std::filesystem::remove(longer);
}

TEST_F(DocumentScriptObject, WhatScriptsHoldOfAClosedDocumentIsDeadNotDangling) {
  TAPIDispatcher* bodies = nullptr;
  object_->GetCollection(TWorldList::kBodies, &bodies);
  TAPIDispatcher* body = NewBody("circle");
  // These references keep the three script objects alive past the document. Without them the calls
  // after the reset would use objects that may already be gone.
  object_->AddRef();
  bodies->AddRef();
  body->AddRef();
  document_.reset();
  int32_t count = 0;
  // The objects can still be called, but answer that their target is gone instead of reaching into
  // the destroyed document.
  EXPECT_EQ(static_cast<TAPICollection*>(bodies)->Count(&count).code, kAPINoTarget);
  Str63 name;
  EXPECT_EQ(object_->GetName(&name).code, kAPINoTarget);
  EXPECT_TRUE(body->TargetGone());
  bodies->Release();
  body->Release();
  // Gives back the last of the references taken above; object_ must not be used after this.
  object_->Release();
}

TEST_F(DocumentScriptObject, AxesSwitchSendsItsCommandOnlyOnAChange) {
  int16_t shown = -1;
  // A world without a background, as an old document may be.
  document_->World().DropDefaultWorldObjects();
  // The value starts at -1, and the read after this leaves it there, which shows that without a
  // background the getter writes nothing.
  object_->SetShowXYAxes(1);  // no background: nothing to show, nothing read
  object_->GetShowXYAxes(&shown);
  EXPECT_EQ(shown, -1);
  TZeroMass* background = &AddBackground();
  object_->GetShowXYAxes(&shown);
  EXPECT_EQ(shown, background->GetShowAxes() != 0 ? 1 : 0);
  const int16_t before = shown;
  // Setting the value it already has must leave it alone; setting the opposite further down must
  // change it.
  object_->SetShowXYAxes(before);
  object_->GetShowXYAxes(&shown);
  EXPECT_EQ(shown, before);
  object_->SetShowXYAxes(before == 0 ? 1 : 0);
  object_->GetShowXYAxes(&shown);
  EXPECT_NE(shown, before);
}

}  // namespace
