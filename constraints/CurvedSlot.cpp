// The curved slot as an object of the world: its point table and spline, the open or closed type
// with the polar view it brings, properties and commands, control-point editing, the table as
// text, and its filing.

#include "constraints/CurvedSlot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "bodies/Body.h"
#include "bodies/Polygon.h"
#include "bodies/Table.h"
#include "constraints/SplinePoint.h"
#include "core/ClassRegistry.h"
#include "core/ClipboardScrap.h"
#include "core/Failure.h"
#include "core/StreamText.h"
#include "model/filing/ObjectReader.h"
#include "model/filing/ObjectWriter.h"
#include "model/world/WorldDoc.h"
#include "simulation/UnitHandler.h"

namespace {

// Keeps the control points in a point table, in cartesian coordinates of the curve's own frame,
// and turns property values, commands, pasted text and filed blocks into changes of that table.
// The polar view is a way of showing and entering the same points: radius and angle are worked out
// when a value is read and turned back when one is stored. A change of the curve goes through
// InvalidateCurve, which drops the cached evaluation. Where the attached points must follow at
// once, SnapRequest comes after it, so that they meet the new curve. The spline point, when there
// is one, is kept on the same table and spline type as the slot.
constexpr uint32_t kTextScrap = MakeTag("TEXT");
constexpr uint32_t kTagOpen = MakeTag("_oPn");
constexpr uint32_t kTagClosed = MakeTag("_cLd");
constexpr uint32_t kTagPolar = MakeTag("polS");
constexpr uint32_t kTagCartesian = MakeTag("carS");
constexpr uint32_t kTagExportInterpolated = MakeTag("iiPt");
constexpr uint32_t kTagPointsPerSpan = MakeTag("iPti");
constexpr uint32_t kTagPointTable = MakeTag("pptb");
constexpr uint32_t kTagFirstColumn = MakeTag("ppt1");
constexpr uint32_t kTagSecondColumn = MakeTag("ppt2");
constexpr uint32_t kTagCopyTable = MakeTag("cpTb");
constexpr uint32_t kTagPasteTable = MakeTag("paTb");
constexpr int16_t kNoObject = -1;
constexpr double kFullTurn = 2.0 * std::numbers::pi;
// The angle column's title: a slashed O.
constexpr char kAngleTitle[] = "\xD8";

bool IsControlPointReference(uint32_t tag) {
  return point_ref::SameKind(tag, point_ref::kWorld) ||
         point_ref::SameKind(tag, point_ref::kHotFrame);
}

// Gives null without a world, or when its handler is of another class; ReadPointTable then takes
// the numbers as they are.
TWorldUnitHandler* UnitsOf(TWorldDoc* world) {
  return world != nullptr ? dynamic_cast<TWorldUnitHandler*>(world->GetUnitHandler()) : nullptr;
}

// The angle is in radians. A negative radius is allowed and lands on the opposite side: -5 at
// angle 0 is the point (-5, 0).
TVector FromPolar(double radius, double angle) {
  return {radius * std::cos(angle), radius * std::sin(angle)};
}

// One line of two numbers, separated by blanks, a tab, a comma or a semicolon; an empty line
// gives nothing. Anything else is refused.
bool ParsePointLine(std::string line, TVector& point, bool& empty) {
  // The line is a copy, so it can be changed freely. A comma separates numbers and is no decimal
  // mark: "1,5 2" becomes "1 5 2", three numbers, and is refused below.
  for (char& c : line)
    if (c == ',' || c == ';') c = ' ';
  const char* cursor = line.c_str();
  char* after = nullptr;
  // Tested after the separators became blanks, so a line of commas alone also counts as empty. The
  // point is then left untouched and the line still passes.
  empty = line.find_first_not_of(" \t") == std::string::npos;
  if (empty) return true;
  point.x = std::strtod(cursor, &after);
  // strtod leaves the end pointer at the start when it finds no number, which tells a missing
  // number from a zero.
  if (after == cursor) return false;
  cursor = after;
  point.y = std::strtod(cursor, &after);
  if (after == cursor) return false;
  // Only blanks may follow the second number. The finite test is needed because strtod accepts
  // "inf" and "nan" and returns infinity for a number too large for a double.
  return std::string(after).find_first_not_of(" \t") == std::string::npos &&
         std::isfinite(point.x) && std::isfinite(point.y);
}

}  // namespace

TObject* TCurvedSlot::CreateObject() { return new TCurvedSlot; }

void RegisterCurvedSlotClasses() {
  RegisterClassInfo("TCurvedSlot", kCurvedSlotTag, TCurvedSlot::kClassID,
                    TCurvedSlot::CreateObject, sizeof(TCurvedSlot));
  RegisterClassInfo("TSplinePoint", kSplinePointTag, TSplinePoint::kClassID,
                    TSplinePoint::CreateObject, sizeof(TSplinePoint));
}

TCurvedSlot::~TCurvedSlot() = default;

// The fields are set before TSlot::Initialize runs, so that they hold defined values from then on.
// The spline is made with the type that splineType_ holds; the two must agree, since SetSplineType
// returns early on an equal type and would not correct a difference.
void TCurvedSlot::Initialize() {
  table_ = nullptr;
  splinePoint_ = nullptr;
  splineType_ = kOpen;
  tracking_ = updating_ = suspended_ = polar_ = 0;
  selectedVertex_ = 0;
  exportInterpolated_ = 0;
  pointsPerSpan_ = 10;
  controls_.clear();
  controlsValid_ = samplesValid_ = samplingFailed_ = boundsValid_ = extensionsValid_ = 0;
  sampleCount_ = sampleHint_ = 0;
  TSlot::Initialize();
  spline_.reset(EngineNewSpline(kOpen));
  FailIfNull(spline_.get());
}

// ---- The curve's definition ----------------------------------------------------------------------

void TCurvedSlot::SetPointTable(TTable* table) {
  table_ = static_cast<TTable*>(SetDependent(table_, table));
  // The spline point must be moved to the new table together with the slot, or the two would
  // describe different curves.
  if (splinePoint_ != nullptr) splinePoint_->SetPointTable(table_);
  InvalidateCurve(1);
}

// A slot without a table counts as having no points, so an index checked against this count also
// proves that there is a table.
int32_t TCurvedSlot::ControlPointCount() const { return table_ != nullptr ? table_->GetCount() : 0; }

// The index runs from 1. The table must exist, so callers test ControlPointCount first.
TVector TCurvedSlot::ControlPoint(int32_t i) const { return table_->GetPoint(i); }

void TCurvedSlot::SetSplineType(int32_t type) {
  // Besides saving work, this keeps the polar view as the user set it when the type already in
  // force is chosen again.
  if (type == splineType_) return;
  splineType_ = type;
  if (spline_ && EngineSetSplineType(spline_.get(), type) != 0) ThrowFailure(kErrOutOfMemory, 0);
  // The view follows the type: closed brings polar, open brings cartesian. SetPolar can still
  // choose the other one afterwards.
  SetPolar(type == kClosed);
  if (splinePoint_ != nullptr) splinePoint_->SetSplineType(type);
  InvalidateCurve(1);
}

// Only the way the coordinates are shown changes, not the control points, so the caches go without
// the constraint being marked changed.
void TCurvedSlot::SetPolar(bool polar) {
  const uint16_t value = polar ? 1 : 0;
  if (value == polar_) return;
  polar_ = value;
  InvalidateCurve(0);
}

void TCurvedSlot::InvalidateCurve(uint16_t notify) {
  if (notify != 0) MarkChanged();
  // Only the validity flags are cleared; the arrays keep their contents and room until they are
  // built again, so a reader must go by the flags.
  controlsValid_ = samplesValid_ = boundsValid_ = extensionsValid_ = 0;
}

void TCurvedSlot::CloseIfEnded() {
  const int32_t n = ControlPointCount();
  if (n < 2 || IsClosed()) return;
  // Both equal points stay in the table. Going through SetSplineType also tells the engine and the
  // spline point, and turns the polar view on.
  if (ControlPoint(1) == ControlPoint(n)) SetSplineType(kClosed);
}

// Calls nest through the value returned: an outer call gets 0, an inner one gets 1, and
// EndSuspend(1) leaves the suspension standing until the outer EndSuspend(0). Each caller must
// hand back the value it was given.
uint16_t TCurvedSlot::BeginSuspend() {
  const uint16_t old = suspended_;
  suspended_ = 1;
  return old;
}

void TCurvedSlot::EndSuspend(uint16_t old) {
  if (old == 0) suspended_ = 0;
}

bool TCurvedSlot::IsOnBodyZero() const {
  const TMass* body = SlotBody();
  return body != nullptr && body->GetIdentifier() == 0;
}

void TCurvedSlot::SnapRequest() {
  if (IsInactive()) SnapPointsOntoSlot(GetPrimaryObject());
}

// A suspended slot does not pass the angle on, yet its caches still go. During tracking they go
// without marking the constraint changed.
void TCurvedSlot::SetSlotAngle(double angle) {
  if (suspended_ == 0) TSlot::SetSlotAngle(angle);
  InvalidateCurve(tracking_ == 0 ? 1 : 0);
}

// Follows the same rules for suspension and tracking as SetSlotAngle.
void TCurvedSlot::SetPlacement(const TVector3& placement) {
  if (suspended_ == 0) TSlot::SetPlacement(placement);
  InvalidateCurve(tracking_ == 0 ? 1 : 0);
}

// ---- Properties ----------------------------------------------------------------------------------

// Each tag sets its own state whatever the value says.
uint16_t TCurvedSlot::GetFlagProperty(uint32_t tag, uint16_t& value, void* extra) {
  if (tag == kTagOpen) value = splineType_ == kOpen ? 1 : 0;
  else if (tag == kTagClosed) value = splineType_ == kClosed ? 1 : 0;
  else if (tag == kTagPolar) value = polar_;
  else if (tag == kTagCartesian) value = polar_ == 0 ? 1 : 0;
  else if (tag == kTagExportInterpolated) value = exportInterpolated_;
  else return TSlot::GetFlagProperty(tag, value, extra);
  return 1;
}

void TCurvedSlot::SetFlagProperty(uint32_t tag, uint16_t value) {
  if (tag == kTagOpen || tag == kTagClosed) {
    SetSplineType(tag == kTagClosed ? kClosed : kOpen);
    // Another type is another curve through the same points, so the attached points have to be
    // brought back onto it. The polar view moves nothing and needs no snap.
    SnapRequest();
  } else if (tag == kTagPolar || tag == kTagCartesian) {
    SetPolar(tag == kTagPolar);
  } else if (tag == kTagExportInterpolated) {
    exportInterpolated_ = value != 0 ? 1 : 0;
  } else {
    TSlot::SetFlagProperty(tag, value);
  }
}

// The count exists only while interpolated export is on.
uint16_t TCurvedSlot::GetShortProperty(uint32_t tag, uint16_t& value, void* extra) {
  if (tag != kTagPointsPerSpan) return TSlot::GetShortProperty(tag, value, extra);
  value = static_cast<uint16_t>(pointsPerSpan_);
  return exportInterpolated_;
}

void TCurvedSlot::SetShortProperty(uint32_t tag, uint16_t value) {
  if (tag != kTagPointsPerSpan) return TSlot::SetShortProperty(tag, value);
  pointsPerSpan_ = static_cast<int16_t>(value);
}

uint16_t TCurvedSlot::GetStringProperty(uint32_t tag, Str255& value, void* extra) {
  if (tag == kTagFirstColumn) value = polar_ != 0 ? "Radius" : "X";
  else if (tag == kTagSecondColumn) value = polar_ != 0 ? kAngleTitle : "Y";
  else return TSlot::GetStringProperty(tag, value, extra);
  return 1;
}

bool TCurvedSlot::GetControlPointValue(uint32_t reference, double& value,
                                       int32_t& unitKind) const {
  const int32_t i = point_ref::GetIndex(reference);
  // On a refusal neither output is written, so callers must test the result before using them.
  if (!IsControlPointReference(reference) || i < 1 || i > ControlPointCount()) return false;
  const TVector p = ControlPoint(i);
  unitKind = kDimLength;
  // The point (3, 4) reads as 3 and 4 in the cartesian view, and as radius 5 and an angle of about
  // 0.927 radians in the polar one. Only that angle has another unit kind than length.
  if (point_ref::IsX(reference)) {
    value = polar_ != 0 ? p.Length() : p.x;
  } else if (polar_ != 0) {
    value = p.Angle();
    unitKind = kDimAngle;
  } else {
    value = p.y;
  }
  return true;
}

TFieldRange TCurvedSlot::ControlPointRange(int32_t unitKind) {
  if (unitKind == kDimAngle) return {};
  return {-kLargestBodySize, kLargestBodySize};
}

// The cells show the value in the unit the table gives it; the kind is left as the caller set it.
uint16_t TCurvedSlot::GetRangedNumber(uint32_t tag, double& value, double& lowest,
                                      double& highest, int32_t&) {
  int32_t kind = 0;
  if (!GetControlPointValue(tag, value, kind)) return 0;
  const TFieldRange range = ControlPointRange(kind);
  lowest = range.lowest;
  highest = range.highest;
  return 1;
}

// Angles of a full turn or more are taken modulo the turn.
void TCurvedSlot::SetControlPointValue(uint32_t reference, double value) {
  const int32_t i = point_ref::GetIndex(reference);
  if (!IsControlPointReference(reference) || i < 1 || i > ControlPointCount()) return;
  const bool angle = polar_ != 0 && !point_ref::IsX(reference);
  // The limits are those GetRangedNumber reports for the same coordinate. A value outside them is
  // dropped without a failure.
  if (CheckInRange(value, ControlPointRange(angle ? kDimAngle : kDimLength)) != 0) return;
  const TVector old = ControlPoint(i);
  TVector p = old;
  // From here p holds radius and angle in place of x and y, so that one can be replaced while the
  // other stays. With the point (3, 4), a radius of 10 keeps the angle and gives (6, 8).
  if (polar_ != 0) p.ToPolar();
  if (point_ref::IsX(reference)) {
    p.x = value;
  } else {
    // An entry of 7 radians becomes about 0.717. Negative angles pass unchanged, since the point
    // is stored as x and y and comes out the same.
    if (polar_ != 0 && value >= kFullTurn) value = std::fmod(value, kFullTurn);
    p.y = value;
  }
  if (polar_ != 0) p = FromPolar(p.x, p.y);
  // An entry that gives the same point ends here, so it does not mark the document's constraint
  // changed.
  if (p == old) return;
  table_->SetPoint(i, p);
  // Snapping moves the attached points, and the position or angle changes this sets off must not
  // reach the slot while its curve is being edited. The caches are dropped before the snap so that
  // it works on the new curve.
  const uint16_t suspended = BeginSuspend();
  InvalidateCurve(1);
  updating_ = 1;
  SnapRequest();
  updating_ = 0;
  EndSuspend(suspended);
}

uint16_t TCurvedSlot::GetIntProperty(uint32_t tag, int32_t& value, void* extra) {
  // Without a table the tag is left to TSlot rather than answered with a size of zero.
  if (tag != kTagPointTable || table_ == nullptr) return TSlot::GetIntProperty(tag, value, extra);
  value = table_->GetCount();
  if (extra != nullptr) *static_cast<int16_t*>(extra) = table_->GetColumnCount();
  return 1;
}

uint16_t TCurvedSlot::GetNumberProperty(uint32_t tag, double& value, void* extra) {
  int32_t unitKind = 0;
  // A reference whose index is outside the table fails here too and goes on to TSlot.
  if (!GetControlPointValue(tag, value, unitKind)) return TSlot::GetNumberProperty(tag, value, extra);
  if (extra != nullptr) *static_cast<int32_t*>(extra) = unitKind;
  return 1;
}

void TCurvedSlot::SetNumberProperty(uint32_t tag, const double& value) {
  // A control-point reference ends here even when its index is out of range, and then changes
  // nothing.
  if (IsControlPointReference(tag)) return SetControlPointValue(tag, value);
  TSlot::SetNumberProperty(tag, value);
}

uint16_t TCurvedSlot::HasAction(uint32_t tag) {
  using namespace point_ref;
  const int32_t count = ControlPointCount();
  const int32_t i = GetIndex(tag);
  if (SameKind(tag, kInsert)) return i >= 1 && i <= count ? 1 : 0;
  // At least three points are needed, so that two remain after the deletion.
  if (SameKind(tag, kDelete)) return i >= 1 && i <= count && count >= 3 ? 1 : 0;
  if (tag == kTagCopyTable) return 1;
  // With no handle to fill, the call only asks whether the clipboard has text. Whether that text
  // is a valid table is found out when it is pasted.
  if (tag == kTagPasteTable) return GetClipboardScrap(nullptr, kTextScrap) == 0 ? 1 : 0;
  return TSlot::HasAction(tag);
}

// Repeats the conditions of HasAction for inserting and deleting, so a call made without asking
// first does nothing instead of reaching a bad index or an absent table.
void TCurvedSlot::DoAction(uint32_t tag) {
  using namespace point_ref;
  const int32_t count = ControlPointCount();
  const int32_t i = GetIndex(tag);
  if (SameKind(tag, kInsert)) {
    if (i < 1 || i > count) return;
    // The new point is a copy that follows point i and lies at the same place until its
    // coordinates are set. The attached points are not snapped here.
    table_->DuplicatePoint(i, 1);
    InvalidateCurve(1);
  } else if (SameKind(tag, kDelete)) {
    if (i < 1 || i > count || count < 3) return;
    table_->DeletePoints(i, 1);
    InvalidateCurve(1);
  } else if (tag == kTagCopyTable) {
    CopyPointTable();
  } else if (tag == kTagPasteTable) {
    PastePointTable();
  } else {
    TSlot::DoAction(tag);
  }
}

int16_t TCurvedSlot::GetKindNumber() const { return AttachedCount() < 2 ? 2548 : 2546; }

int32_t TCurvedSlot::KindGoalCount() const {
  if (splinePoint_ == nullptr || table_ == nullptr) return 0;
  return TSlot::KindGoalCount();
}

uint16_t TCurvedSlot::GetHotPoint(int16_t index, TVector& point) {
  if (index < 1 || index > ControlPointCount()) return 0;
  // The point is given as stored, in the curve's own coordinates and not in world ones.
  point = ControlPoint(index);
  return 1;
}

uint16_t TCurvedSlot::IsPositionProperty(uint32_t tag) {
  return IsControlPointReference(tag) ? 1 : TSlot::IsPositionProperty(tag);
}

void TCurvedSlot::ReportPropertyBlocks(uint32_t tag, uint16_t& found, BlockCallback blockCallback,
                                       ObjectCallback objectCallback, void* blockContext,
                                       void* objectContext) {
  if (!IsControlPointReference(tag))
    return TSlot::ReportPropertyBlocks(tag, found, blockCallback, objectCallback, blockContext,
                                       objectContext);
  blockCallback(kBlockKind, blockContext);
  objectCallback(objectContext);
  found = 1;
}

bool TCurvedSlot::EnablesCommand(int16_t command) const {
  if (command == kCmdExportOutline || command == kCmdExportPicture) return true;
  if (command == 1800 || command == 1801) return IsStateBit0Set() && !IsMemoryLow();
  return false;
}

// ---- Control-point editing -------------------------------------------------------------------

void TCurvedSlot::AppendVertex(const TVector& point) {
  // The point is stored as given, without the conversion that InsertControlPoint makes. During a
  // sketch these are world points, which AfterCreation converts later.
  if (table_ == nullptr) return;
  table_->AppendPoint(point);
  InvalidateCurve(1);
}

uint16_t TCurvedSlot::HasSelectedVertex() {
  return IsStateBit0Set() && selectedVertex_ != 0 ? 1 : 0;
}

void TCurvedSlot::SelectVertex(int16_t, int32_t index) {
  selectedVertex_ = index;
  // A selection alters only what is shown, so the caches of the curve stay valid.
  Changed();
}

void TCurvedSlot::DeleteSelectedVertex() {
  if (selectedVertex_ == 0 || table_ == nullptr) return;
  // Fails with a message where DeleteControlPoint would quietly return, though both keep at least
  // two points.
  if (ControlPointCount() < 3) ThrowFailure(kErrTooFewPoints, kMsgDeleteVertex);
  table_->DeletePoints(selectedVertex_, 1);
  // The index would otherwise name the point that moved up into the deleted one's place.
  selectedVertex_ = 0;
  InvalidateCurve(1);
}

// The location is converted to the curve's frame first, as the table holds no world points once
// the curve exists.
void TCurvedSlot::InsertControlPoint(int32_t index, const TVector& world) {
  if (table_ == nullptr) return;
  TVector local = world;
  WorldToLocal(local);
  // Copies are placed after their original, so inserting in front doubles the first point and
  // overwrites the first of the pair: A B becomes A A B, then P A B. An empty table has nothing to
  // double and takes the point directly.
  if (index < 1) {
    if (ControlPointCount() == 0) {
      table_->AppendPoint(local);
    } else {
      table_->DuplicatePoint(1, 1);
      table_->SetPoint(1, local);
    }
  } else {
    // For index 1 the points A B become A A B, then A P B. The index must name an existing point.
    table_->DuplicatePoint(index, 1);
    table_->SetPoint(index + 1, local);
  }
  InvalidateCurve(tracking_ == 0 ? 1 : 0);
}

void TCurvedSlot::DeleteControlPoint(int32_t index) {
  // A curve keeps at least two points here; DeleteAllControlPoints is the way to empty the table.
  if (table_ == nullptr || ControlPointCount() <= 2) return;
  if (index < 1 || index > ControlPointCount()) return;
  table_->DeletePoints(index, 1);
  InvalidateCurve(tracking_ == 0 ? 1 : 0);
}

void TCurvedSlot::DeleteAllControlPoints() {
  if (table_ == nullptr) return;
  // Goes below the two-point minimum on purpose of its callers' refilling: AppendVertex can build
  // the table up again from nothing.
  table_->DeletePoints(1, ControlPointCount());
  InvalidateCurve(1);
}

void TCurvedSlot::FinishSketch(uint16_t complain) {
  const int32_t n = ControlPointCount();
  if (n >= 2 && ControlPoint(1) == ControlPoint(n)) {
    table_->DeletePoints(n, 1);
    InvalidateCurve(tracking_ == 0 ? 1 : 0);
  }
  // The count is taken again after the removal, so a sketch of two equal points is left with one
  // and fails when complain is set.
  if (ControlPointCount() < 2 && complain != 0) ThrowFailure(kErrTooFewPoints, kMsgShape);
}

// The sketched points are world points; the curve keeps them in its own frame, which starts at
// the origin chosen here with the angle the primary point has.
void TCurvedSlot::AfterCreation() {
  InvalidateCurve(tracking_ == 0 ? 1 : 0);
  // Has to come before the origin is chosen, since that choice depends on the type.
  CloseIfEnded();
  const int32_t n = ControlPointCount();
  // Without an attached point there is no frame to convert into, and the points stay as sketched.
  if (AttachedCount() == 0 || n == 0) return;
  TVector origin = ControlPoint(1);
  if (IsClosed()) {
    // A closed curve takes the centre of the box around its control points: (0, 0), (4, 0) and (4,
    // 2) give (2, 1). An open curve keeps its first point as origin.
    double left = origin.x, right = origin.x, top = origin.y, bottom = origin.y;
    for (int32_t i = 2; i <= n; ++i) {
      const TVector p = ControlPoint(i);
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      bottom = std::min(bottom, p.y);
      top = std::max(top, p.y);
    }
    origin = {(left + right) / 2.0, (top + bottom) / 2.0};
  }
  for (TLink* object : Attached()) {
    auto* point = dynamic_cast<TPoint*>(object);
    if (point == nullptr) continue;
    // Every attached point goes to the origin but keeps its own rotation.
    point->SetWorldPosition(TVector3(origin.x, origin.y, point->GetWorldRotation()));
    point->Changed();
  }
  if (splinePoint_ != nullptr) {
    const TVector3 at = splinePoint_->GetLocalPosition();
    // The spline point's angle within its body is zeroed while its place is kept. This belongs
    // before the conversion below, because it turns the frame the points are converted into.
    splinePoint_->SetLocalPosition(TVector3(at.x, at.y, 0.0));
  }
  // Runs only after the frame is in its final place; converting earlier would leave the drawn
  // curve shifted. The step is not repeatable: a second run would take the converted points for
  // world points again.
  for (int32_t i = 1; i <= n; ++i) {
    TVector p = ControlPoint(i);
    WorldToLocal(p);
    table_->SetPoint(i, p);
  }
  InvalidateCurve(1);
}

// ---- The table as text -------------------------------------------------------------------------

int32_t TCurvedSlot::InterpolatedExportSize(int32_t perSpan) const {
  const int32_t n = ControlPointCount();
  // Each span counts its starting point plus the points between, and the last 1 is the end point.
  // Four control points at 10 per span need 3 * 11 + 1 = 34 points when open and 4 * 11 + 1 = 45
  // when closed, where one more span leads back to the start. A negative number per span counts as
  // 0.
  const int32_t span = std::max(perSpan, 0) + 1;
  return IsClosed() ? n * span + 1 : (n - 1) * span + 1;
}

void TCurvedSlot::WritePointText(TTextOutStream& stream, const TVector& point) const {
  if (polar_ != 0) {
    // Works on a copy, and each number carries its own unit kind so that length and angle are
    // written in their own units.
    TVector polar = point;
    polar.ToPolar();
    stream.WriteDouble(polar.x, kDimLength);
    stream.WriteChar('\t');
    stream.WriteDouble(polar.y, kDimAngle);
  } else {
    stream.WriteVector(point, kDimLength);
  }
  stream.WriteNewline();
}

void TCurvedSlot::WritePointTable(TTextOutStream& stream) {
  if (exportInterpolated_ == 0) {
    for (int32_t i = 1; i <= ControlPointCount(); ++i) WritePointText(stream, ControlPoint(i));
    return;
  }
  // Checked from the computed size, before any interpolation is done.
  if (InterpolatedExportSize(pointsPerSpan_) > kMaxCopiedPoints) ThrowFailure(kErrTooManyCopied, kMsgCopyPoints);
  const std::vector<double> points = QuickInterpolate(pointsPerSpan_);
  size_t count = points.size() / 2;
  // When the curve ends exactly where it began, the repeated point is left out, so the text does
  // not hold the start twice.
  if (count > 1 && points[0] == points[2 * count - 2] && points[1] == points[2 * count - 1])
    --count;
  for (size_t i = 0; i < count; ++i) WritePointText(stream, {points[2 * i], points[2 * i + 1]});
}

void TCurvedSlot::CopyPointTable() {
  TTextOutStream stream;
  stream.AttachHandle(AllocHandleChecked(0), 0, false);
  // The units come from the world of the slot's body; without a body the stream gets no unit
  // handler.
  stream.SetOwner(UnitsOf(SlotBody() != nullptr ? SlotBody()->GetWorld() : nullptr));
  stream.SetUseUnits(true);
  WritePointTable(stream);
  Handle text = stream.DetachHandle();
  const int16_t error = PutClipboardScrap(kTextScrap, text);
  // The handle is released before the error is raised, so a failed copy does not leave it behind.
  FreeHandle(text);
  FailIfError(error);
}

void TCurvedSlot::ReadPointTable(const std::string& text) {
  if (table_ == nullptr) return;
  std::vector<TVector> points;
  size_t start = 0;
  while (start < text.size()) {
    // Either character ends a line. A carriage return with a line feed therefore yields an extra
    // empty line, which is skipped like other empty lines.
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    TVector p{0.0, 0.0};
    bool empty = false;
    if (!ParsePointLine(text.substr(start, end - start), p, empty))
      ThrowFailure(kErrBadPastedText, kMsgChangeVertices);
    if (!empty) {
      // Tested before the point is added, so 2046 points pass and the next one is refused. Empty
      // lines do not count.
      if (static_cast<int32_t>(points.size()) == kMaxPastedPoints)
        ThrowFailure(kErrTooManyPasted, kMsgChangeVertices);
      points.push_back(p);
    }
    start = end + 1;
  }
  if (points.size() < 2) ThrowFailure(kErrBadPastedText, kMsgChangeVertices);
  const TWorldUnitHandler* units = UnitsOf(SlotBody() != nullptr ? SlotBody()->GetWorld() : nullptr);
  for (TVector& p : points) {
    // Units are converted while the numbers are still radius and angle; after FromPolar both would
    // be lengths and the angle's unit would be lost.
    if (units != nullptr) {
      units->ConvertFromUser(kDimLength, &p.x);
      units->ConvertFromUser(polar_ != 0 ? kDimAngle : kDimLength, &p.y);
    }
    if (polar_ != 0) p = FromPolar(p.x, p.y);
  }
  // The old points go only now, after the last check of the text. The caches are left to the
  // caller, as PastePointTable shows.
  table_->Clear();
  for (const TVector& p : points) table_->AppendPoint(p);
}

void TCurvedSlot::PastePointTable() {
  Handle data = AllocHandleChecked(0);
  const int16_t error = GetClipboardScrap(data, kTextScrap);
  std::string text;
  if (error == 0)
    text.assign(reinterpret_cast<const char*>(HandleData(data)), GetHandleByteSize(data));
  // The text has been copied out, so the handle can go before ReadPointTable, which may throw.
  FreeHandle(data);
  // A clipboard without text leaves the curve as it is and raises no failure.
  if (error != 0) return;
  ReadPointTable(text);
  InvalidateCurve(1);
  // The control array is rebuilt from the new table before the attached points are snapped onto
  // the curve.
  RebuildControlArray();
  SnapRequest();
}

// ---- Attachments -------------------------------------------------------------------------------

void TCurvedSlot::AttachHook(TLink* object) {
  TSlot::AttachHook(object);
  if (!IsPrimary(object)) return;
  if (auto* point = dynamic_cast<TSplinePoint*>(object)) {
    splinePoint_ = point;
    // Brings a newly attached primary spline point up to date; later changes reach it through
    // SetSplineType and SetPointTable.
    point->SetSplineType(splineType_);
    point->SetPointTable(table_);
  }
}

void TCurvedSlot::DetachHook(TLink* object) {
  // The pointer must not outlive the attachment, because the setters call through it whenever it
  // is not null.
  if (object != nullptr && object == splinePoint_) splinePoint_ = nullptr;
  TSlot::DetachHook(object);
}

void TCurvedSlot::AttachObjectAndUpdate(TLink* object) {
  if (auto* point = dynamic_cast<TPoint*>(object)) point->SetLocked(0);
  TSlot::AttachObjectAndUpdate(object);
}

void TCurvedSlot::ObjectRemoved(TLink* object) {
  if (object != nullptr && object == table_) {
    // From here ControlPointCount is 0, which keeps the indexed methods away from the removed
    // table. The loss is not marked as a change of the constraint.
    table_ = nullptr;
    InvalidateCurve(0);
  }
  TSlot::ObjectRemoved(object);
}

// ---- Filing --------------------------------------------------------------------------------------

// The slot's lock, the spline type, the table and the sample count the curve was read with (0
// for one made here). The count a drawing finds depends on the view it drew, so filing it would
// make every drawing an edit of the document.
void TCurvedSlot::WriteKindBlock(TObjectWriter& writer) {
  TSlot::WriteKindBlock(writer);
  // ReadKindBlock takes the values back in exactly this order, so the two must be changed
  // together. A missing table is written as -1.
  writer.WriteCode(splineType_);
  writer.WriteCode(table_ != nullptr ? table_->GetIdentifier() : kNoObject);
  writer.WriteLong(sampleHint_);
}

// The stored sample count is only a hint of the room the samples take: it is kept within what
// the curve may ever hold, and no value of it fails the reading.
void TCurvedSlot::ReadKindBlock(TObjectReader& reader) {
  TSlot::ReadKindBlock(reader);
  // Any value but 0 reads as closed. The polar view is not part of this block and is set from the
  // type here.
  SetSplineType(reader.ReadInt() != 0 ? kClosed : kOpen);
  // The table itself is taken over in ResolveReference, which gets the object this reference
  // names.
  reader.ReadReference(*this, 0);
  const int32_t stored = reader.ReadLong();
  sampleHint_ = stored < 0 ? 0 : std::min(stored, kMaxSamples);
  // A sample is a pair of doubles, hence twice the count. With the limit of 65000 / 16 = 4062
  // samples, a stored number can ask for at most 8124 doubles.
  samples_.reserve(static_cast<size_t>(sampleHint_) * 2);
  InvalidateCurve(1);
}

uint16_t TCurvedSlot::ReadBlockContents(int16_t code, TObjectReader& reader) {
  switch (code) {
    case kBlockExport:
      pointsPerSpan_ = reader.ReadLong();
      exportInterpolated_ = reader.ReadInt() != 0 ? 1 : 0;
      return 1;
    case kBlockLegacyFrame: {
      TVector3 position;
      TVector vector;
      // Both values are read only to move the reader past them; nothing keeps them.
      reader.ReadVector3(position);
      reader.ReadPoint(vector);
      InvalidateCurve(1);
      ForEachLinked(0);
      return 1;
    }
    default:
      return TSlot::ReadBlockContents(code, reader);
  }
}

void TCurvedSlot::WriteBlockContents(int16_t code, TObjectWriter& writer) {
  if (code != kBlockExport) return TSlot::WriteBlockContents(code, writer);
  // The order must match the reading of kBlockExport: first the points per span, then the flag.
  writer.WriteLong(pointsPerSpan_);
  writer.WriteCode(exportInterpolated_);
}

void TCurvedSlot::WriteFields(TObjectWriter& writer) {
  TSlot::WriteFields(writer);
  writer.WriteBlock(*this, kBlockExport);
}

// The table goes first, so that the reference to it resolves when the stream is read.
void TCurvedSlot::WriteTo(TObjectWriter& writer, int16_t flag) {
  if (table_ != nullptr) table_->WriteTo(writer, flag);
  TSlot::WriteTo(writer, flag);
}

void TCurvedSlot::ResolveReference(TObjectReader& reader, int16_t code, uint16_t kind,
                                   TLink* object) {
  if (code != kBlockKind) return TSlot::ResolveReference(reader, code, kind, object);
  // The class is tested before the cast, so a null or another kind of object leaves the present
  // table in place.
  if (object != nullptr && object->IsMemberClass(TTable::kClassID))
    SetPointTable(static_cast<TTable*>(object));
}
