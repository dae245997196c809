// TCOMPoint: the centre of mass of group 0, computed by the solver while the point is shown.

#include "bodies/points/Point.h"

#include <cmath>

#include "bodies/Background.h"
#include "bodies/Body.h"
#include "core/MenuCommands.h"
#include "core/MenuSetup.h"
#include "model/command/ActionBase.h"
#include "model/command/CommandCore.h"
#include "model/filing/ChangeRecorder.h"
#include "model/filing/ObjectReader.h"
#include "model/filing/ObjectWriter.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldEditCheck.h"

namespace {

constexpr uint32_t kTagShow = MakeTag("show");
constexpr uint32_t kTagHideName = MakeTag("hidN");

// The solver's centre of mass of group 0, which the point stands at while it is shown.
constexpr const char* kCentreX = "GroupCofM(0).x";
constexpr const char* kCentreY = "GroupCofM(0).y";

// Where the solver's formulas put the point, from the bodies as the world shows them (a recorded
// frame during and after a run, the starting places before): the centre of mass of every body
// but the background. False when the bodies have no mass between them.
bool ShownCentreOfMass(TWorldDoc& world, TVector& centre) {
  double mass = 0.0, x = 0.0, y = 0.0;
  for (TLink* object : world.Objects()) {
    auto* body = dynamic_cast<TMass*>(object);
    if (body == nullptr || body->IsMemberClass(TZeroMass::kClassID)) continue;
    const double m = body->GetMass();
    const TVector at = body->GetCOMWorld();
    x += m * at.x;
    y += m * at.y;
    mass += m;
  }
  if (!(mass > 0.0)) return false;
  centre = TVector(x / mass, y / mass);
  return true;
}

// Command 1105 as an undoable action: the point is imaged before the switch, so that undo and
// redo give back its flag, its formulas and where it stood. It holds the point's identifier,
// never the point.
class TCentreOfMassCommand : public TActionBase {
 public:
  void InitCentreOfMass(TCOMPoint& point, TWorldDoc& world) {
    InitAction(kCmdToggleCOM, nullptr, &world, 1);
    world_ = &world;
    point_ = point.GetIdentifier();
  }

  // The recorded frames hold no centre of mass, or one that would no longer be computed: the
  // user is asked first, as before any edit of a world that has run, and only then is the point
  // imaged.
  void BeforePrepare() override {
    CheckWorldEdit(*world_);
    NoteChange(Point(), TChangeRecorder::kWholeObject);
  }
  void DoWork() override {
    if (TCOMPoint* point = Point()) point->ToggleShown();
  }
  // The views hear of the switch as they hear of its Undo and Redo, and draw the mark where it
  // stands now.
  void AfterWork() override { world_->Changed(0); }
  void Undo() override {
    TActionBase::Undo();
    if (TCOMPoint* point = Point()) point->ShownChanged();
  }
  void Redo() override {
    TActionBase::Redo();
    if (TCOMPoint* point = Point()) point->ShownChanged();
  }

 private:
  TCOMPoint* Point() const { return dynamic_cast<TCOMPoint*>(world_->FindObject(point_)); }

  TWorldDoc* world_ = nullptr;
  int32_t point_ = 0;
};

}  // namespace

TObject* TCOMPoint::CreateObject() {
  return new (std::nothrow) TCOMPoint();
}

void TCOMPoint::Initialize() {
  markIndex_ = -1;
  markFlag_ = 0;
  TPoint::Initialize();
  // A new centre-of-mass point is off.
  SetFlagProperty(kTagHideName, 0);
  SetFlagProperty(kTagShow, 0);
}

TFormula* TCOMPoint::GetFormulaProperty(uint32_t tag, double* first, double* second,
                                        int32_t* dimension, uint16_t* flag) {
  if (tag == kTagLocalR) return nullptr;
  if (tag != kTagLocalX && tag != kTagLocalY)
    return TPoint::GetFormulaProperty(tag, first, second, dimension, flag);
  if (dimension != nullptr) *dimension = kDimLength;
  // The solver computes the position: the user may look but not edit.
  if (flag != nullptr) *flag = 0;
  return tag == kTagLocalX ? LocalX() : LocalY();
}

void TCOMPoint::SetFormulaProperty(uint32_t tag, const TFormula& formula) {
  if (tag == kTagLocalX || tag == kTagLocalY || tag == kTagLocalR) return;
  TPoint::SetFormulaProperty(tag, formula);
}

bool TCOMPoint::GetCommandState(int16_t command, uint16_t& enabled, uint16_t& mark) {
  if (command >= kCmdShowVelocity && command <= kCmdRemoveVectors) {
    enabled = 0;
    return true;
  }
  if (command == kCmdToggleCOM) {
    enabled = 1;
    mark = IsShown();
    return true;
  }
  return TPoint::GetCommandState(command, enabled, mark);
}

void TCOMPoint::DoSetupMenus() {
  THandlerLink::DoSetupMenus();
  EnableCheckMenuCommand(kCmdToggleCOM, true, IsShown() != 0);
}

std::unique_ptr<TCommandCore> TCOMPoint::DoObjectMenuCommand(int16_t command, bool& handled) {
  if (command != kCmdToggleCOM) return TPoint::DoObjectMenuCommand(command, handled);
  handled = true;
  TWorldDoc* world = GetWorld();
  // A point in no world has no edits to undo.
  if (world == nullptr) {
    ToggleShown();
    return nullptr;
  }
  auto toggle = std::make_unique<TCentreOfMassCommand>();
  toggle->InitCentreOfMass(*this, *world);
  return toggle;
}

void TCOMPoint::ToggleShown() {
  SetFlagProperty(kTagShow, IsShown() != 0 ? 0 : 1);
  PlaceMark();
  ShownChanged();
}

void TCOMPoint::ShownChanged() {
  InvalidateMenuSetup();
  Changed();
  ForEachLinked(1);
  // The solver's copy of the world no longer holds what the point asks of it.
  if (TWorldDoc* world = GetWorld()) world->WorldChanged();
}

void TCOMPoint::WriteFields(TObjectWriter& writer) {
  writer.WriteBlock(*this, kBlockMarker);
  TPoint::WriteFields(writer);
}

void TCOMPoint::WriteBlockContents(int16_t code, TObjectWriter& writer) {
  if (code == kBlockMarker) return;
  if (code != kBlockSolverRecord) return TPoint::WriteBlockContents(code, writer);
  // On no body; the solver evaluates the group's centre of mass while the point is shown.
  writer.WriteCode(0);
  if (IsShown() != 0) {
    writer.WriteFormulaText(kCentreX);
    writer.WriteFormulaText(kCentreY);
  } else {
    writer.WriteConstant(0.0);
    writer.WriteConstant(0.0);
  }
  writer.WriteConstant(0.0);
}

uint16_t TCOMPoint::ReadBlockContents(int16_t code, TObjectReader& reader) {
  if (code == kBlockMarker) return 1;
  const uint16_t taken = TPoint::ReadBlockContents(code, reader);
  // The point is written turned by nothing, whatever was stored: read so, the constraints on it
  // file the same rotation as it does, each time it is saved.
  if (code == kBlockSolverRecord) LocalRotation()->SetConstant(0.0);
  return taken;
}

void TCOMPoint::LoadRecordedValues(int32_t frame, THistoryCursor& cursor) {
  TPoint::LoadRecordedValues(frame, cursor);
  markFlag_ = 1;
  markIndex_ = static_cast<int16_t>(frame);
}

void TCOMPoint::CheckRecordedValues(int32_t limit) {
  markFlag_ = (markFlag_ != 0 && markIndex_ < limit) ? 1 : 0;
}

bool TCOMPoint::SnapTest(double tolerance, const TVector& mouse, TVector& world, TVector& local,
                         uint16_t& found) {
  if (IsShown() == 0) return false;
  return TPoint::SnapTest(tolerance, mouse, world, local, found);
}

void TCOMPoint::FollowCentreOfMass() {
  TWorldDoc* world = GetWorld();
  TVector centre;
  if (IsShown() == 0 || world == nullptr || !ShownCentreOfMass(*world, centre)) return;
  // The formulas keep their texts; only their current values follow the bodies.
  LocalX()->StoreConstant(centre.x);
  LocalY()->StoreConstant(centre.y);
  InvalidateCache();
  // The computed icon while a recorded frame is shown.
  markFlag_ = world->ShowsRecordedFrame() ? 1 : 0;
}

int32_t TCOMPoint::CountElements() {
  return (IsShown() != 0 ? kRecordedValues : 0) + TPoint::CountElements();
}

void TCOMPoint::WriteElements(TObjectWriter& writer) {
  // First, so that a frame holds the centre at the start of the point's values.
  if (IsShown() != 0) {
    writer.WriteFormulaText(kCentreX);
    writer.WriteFormulaText(kCentreY);
  }
  TPoint::WriteElements(writer);
}

bool TCOMPoint::ShowRecordedCentre(TWorldDoc& world) {
  TFrameStore* store = world.GetStore();
  if (store == nullptr || !world.ShowsRecordedFrame()) return false;
  const int32_t frame = store->CurrentFrame();
  if (frame < world.FirstHeldFrame() || frame > world.LastFrame()) return false;
  const int32_t offset = world.RecordedValueOffset(this);
  // Frames recorded while the point was off hold no centre of it.
  if (offset < 0 || world.RecordLayout().RecordedCount(this) < kRecordedValues) return false;
  const double x = store->Value(frame, offset);
  const double y = store->Value(frame, offset + 1);
  // Bodies of no mass between them have no centre the solver could give.
  if (!std::isfinite(x) || !std::isfinite(y) || x == TFormula::kNoValue ||
      y == TFormula::kNoValue)
    return false;
  LocalX()->StoreConstant(x);
  LocalY()->StoreConstant(y);
  InvalidateCache();
  markFlag_ = 1;
  markIndex_ = static_cast<int16_t>(frame);
  return true;
}

void TCOMPoint::PlaceMark() {
  TWorldDoc* world = GetWorld();
  if (IsShown() == 0 || world == nullptr) return;
  if (!ShowRecordedCentre(*world)) FollowCentreOfMass();
}

void TCOMPoint::FrameChanged(int16_t, int16_t, int16_t) {
  PlaceMark();
}

// An edit that moves a body brings no frame: at the start the mark catches up as it is drawn.
void TCOMPoint::Draw(const MacRect& area, uint16_t) {
  PlaceMark();
  DrawPointIcon(area, 8, markFlag_ != 0 ? "COMIcon" : "COMXIcon");
}

void TCOMPoint::Highlight(uint16_t oldState, uint16_t newState) {
  if (oldState != newState) InvertAround(3, 3);
}

bool TCOMPoint::HitTest(const MacPoint& mouse) {
  const MacPoint at = GetScreenPoint();
  return std::abs(mouse.h - at.h) <= 4 && std::abs(mouse.v - at.v) <= 4;
}
