// Forces and torques: the pair of force quantities in force and its conversion, the goals handed
// to the solver, the menu commands with their units, filing and registration.

#include "constraints/Forces.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "bodies/Body.h"
#include "bodies/points/Point.h"
#include "constraints/RecordedQuantities.h"
#include "core/ClassRegistry.h"
#include "core/Failure.h"
#include "core/port/Port.h"
#include "model/GeometryManagerHook.h"
#include "model/filing/ObjectReader.h"
#include "model/filing/ObjectWriter.h"
#include "model/world/WorldDoc.h"

namespace {

// A force holds two pairs of formulas, Fx with Fy and Fl with Fr, and polar_ says which pair is in
// force; goals, filing, recording and drawing use that pair. SetPolar converts the values when the
// mode changes, and MarkGoals copies the pair into the solver's goals. For the screen, ShownForce
// supplies the vector, ArrowTail sets it back from the application point, and GetScreenArrow gives
// the pixels that drawing and hit testing share; MoveTo runs the same sum backwards. A torque
// instead marks one rotation goal on top of its two-point base.
constexpr int32_t kUnitForce = 0x11E00000;
constexpr int32_t kUnitAngle = 0x00010000;
constexpr int16_t kCmdCartesianBoth = 5301;
constexpr int16_t kCmdCartesianX = 5302;
constexpr int16_t kCmdCartesianY = 5303;
constexpr int16_t kCmdPolar = 5304;

// Assign is called on the goal itself, so type, limit and component are saved and put back.
// Callers can therefore set the component before the copy.
void CopyInto(TCnstrGoal& goal, const TFormula& value) {
  const int32_t type = goal.type, limit = goal.limit, component = goal.component;
  goal.Assign(value);
  goal.type = type;
  goal.limit = limit;
  goal.component = component;
}

}  // namespace

TObject* TForce::CreateObject() { return new TForce; }
TObject* TTorque::CreateObject() { return new TTorque; }

void TForce::Initialize() {
  TForceBase::Initialize();
  fx_ = TFormula::New();
  fy_ = TFormula::New();
  fl_ = TFormula::New();
  fr_ = TFormula::New();
  arrowScale_ = 1.0;
  polar_ = 0;
}

// The new pair gets constants worked out from the current values, so a formula is not carried
// over: Fx 3 and Fy 4 become Fl 5 and Fr about 0.927 radians. The pair left behind keeps its
// contents until a switch back overwrites them.
void TForce::SetPolar(uint16_t polar) {
  const uint16_t flag = polar != 0 ? 1 : 0;
  if (flag == polar_) return;
  if (flag != 0) {
    const double x = fx_->GetValue(), y = fy_->GetValue();
    fl_->SetConstant(std::hypot(x, y));
    fr_->SetConstant(std::atan2(y, x));
  } else {
    const double l = fl_->GetValue(), r = fr_->GetValue();
    // An angle of exactly 0 bypasses the trigonometry and gives exactly (l, 0); an infinite l
    // times sin(0) would be NaN.
    fx_->SetConstant(r == 0.0 ? l : l * std::cos(r));
    fy_->SetConstant(r == 0.0 ? 0.0 : l * std::sin(r));
  }
  polar_ = flag;
  if (GetPrimaryObject() != nullptr) {
    const TFormula zero(0.0);
    SetPrimaryQuantity(polar_ != 0 ? fr_.get() : &zero);
  }
  MarkChanged();
}

namespace {

// The application point of a force: in its body's coordinates when locked, else in the world.
TVector ApplicationPoint(TPoint& point, bool locked) {
  if (!locked) return point.GetWorldXY();
  const TVector3 local = point.GetLocalPosition();
  return TVector(local.x, local.y);
}

}  // namespace

// The tail is the application point less the force times the scale: point (2, 1), force (3, 4) and
// scale 0.5 give (0.5, -1). When locked, the sum is done in body coordinates and only the result
// is converted to the world.
TVector TForce::ArrowTail() {
  auto* point = dynamic_cast<TPoint*>(GetPrimaryObject());
  if (point == nullptr) return TVector(0.0, 0.0);
  const bool locked = IsLocked() != 0;
  const TVector at = ApplicationPoint(*point, locked);
  TVector force(0.0, 0.0);
  // The reset matters for a polar force whose components are not finite: ShownForce has by then
  // already stored the unusable vector.
  if (!ShownForce(force)) force = TVector(0.0, 0.0);
  TVector tail(at.x - force.x * arrowScale_, at.y - force.y * arrowScale_);
  if (locked && point->GetBody() != nullptr) point->GetBody()->LocalToWorld(tail);
  return tail;
}

bool TForce::ShownForce(TVector& force) {
  if (polar_ == 0) {
    double x = 0.0, y = 0.0;
    if (!ShownValue(*fx_, x) || !ShownValue(*fy_, y)) return false;
    force = TVector(x, y);
    return true;
  }
  double length = 0.0, angle = 0.0;
  if (!ShownValue(*fl_, length) || !ShownValue(*fr_, angle)) return false;
  force = TVector(length * std::cos(angle), length * std::sin(angle));
  return std::isfinite(force.x) && std::isfinite(force.y);
}

bool TForce::ShownValue(const TFormula& quantity, double& value) {
  value = quantity.GetValue();
  // A constant that happens to equal kNoValue is a real value; only a formula with that result
  // goes on to be evaluated.
  if (value != TFormula::kNoValue || !quantity.IsFormula()) return std::isfinite(value);
  // No frame gave the formula a value: it is worked out as the world stands, on a copy, so
  // that drawing changes nothing of the force.
  TWorldDoc* world = GetWorld();
  TGeometryManagerHook* manager =
      world != nullptr ? GeometryManagerOf(world->FindItem(kGeometryManagerTag)) : nullptr;
  const FormulaEnvironment* environment = manager != nullptr ? manager->FormulaWorld() : nullptr;
  TFormula probe(quantity);
  try {
    value = probe.Evaluate(environment);
  } catch (const QVException&) {
    return false;
  }
  return value != TFormula::kNoValue && std::isfinite(value);
}

TWorldDoc* TForce::GetWorld() const {
  for (TLink* linked : Linked()) {
    if (auto* world = dynamic_cast<TWorldDoc*>(linked)) return world;
  }
  return nullptr;
}

// Constants are left out, as they need no recording. The polar order is angle, then length, the
// reverse of WriteKindBlock; WriteElements and FrameChanged share this list, so its order and
// membership decide which recorded value belongs to which formula.
std::vector<TFormula*> TForce::RecordedQuantities() const {
  std::vector<TFormula*> quantities;
  const std::vector<TFormula*> pair =
      polar_ != 0 ? std::vector<TFormula*>{fr_.get(), fl_.get()}
                  : std::vector<TFormula*>{fx_.get(), fy_.get()};
  for (TFormula* quantity : pair) {
    if (quantity->IsFormula()) quantities.push_back(quantity);
  }
  return quantities;
}

// The count has to match what WriteElements files: a cartesian force with a formula in Fx and a
// constant in Fy adds one.
int32_t TForce::CountElements() {
  return TForceBase::CountElements() + static_cast<int32_t>(RecordedQuantities().size());
}

void TForce::WriteElements(TObjectWriter& writer) {
  for (const TFormula* quantity : RecordedQuantities())
    writer.WriteFormula(quantity);
  TForceBase::WriteElements(writer);
}

void TForce::FrameChanged(int16_t frame, int16_t first, int16_t last) {
  // At the start, and at a frame not held, the arrow is worked out from the formulas afresh.
  ShowRecordedQuantities(*this, RecordedQuantities(), frame, first, last, true);
}

void TForce::MoveTo(const TVector& position, uint16_t movePoint) {
  auto* point = dynamic_cast<TPoint*>(GetPrimaryObject());
  if (point == nullptr || arrowScale_ == 0.0 || !std::isfinite(arrowScale_)) return;
  TVector tail = position;
  if (movePoint != 0) {
    // The tail is taken before the point moves, because ArrowTail starts from the point's
    // position.
    tail = ArrowTail();
    point->SetWorldPosition(TVector3(position.x, position.y, point->GetWorldRotation()));
  }
  const bool locked = IsLocked() != 0;
  if (locked && point->GetBody() != nullptr) point->GetBody()->WorldToLocal(tail);
  // Read after any move, so this is the new tip. The division undoes ArrowTail's sum: tip (2, 1),
  // tail (0.5, -1) and scale 0.5 give back (3, 4).
  const TVector at = ApplicationPoint(*point, locked);
  const double x = (at.x - tail.x) / arrowScale_;
  const double y = (at.y - tail.y) / arrowScale_;
  if (polar_ != 0) {
    fl_->SetConstant(std::hypot(x, y));
    fr_->SetConstant(std::atan2(y, x));
  } else {
    fx_->SetConstant(x);
    fy_->SetConstant(y);
  }
  MarkChanged();
  ForEachLinked(1);
}

namespace {

// The arrow's frame on the screen: x runs from the tip (0) to the tail (1), y across it in
// units of the constraint's size.
struct ArrowFrame {
  MacPoint origin;
  double xh, xv;  // the screen offset of x = 1
  double yh, yv;  // the screen offset of y = 1

  // Coordinates beyond the 16-bit range are held at its edge: 40000 becomes 32767 and does not
  // wrap to a negative number.
  MacPoint At(double x, double y) const {
    auto clamp = [](double value) {
      return static_cast<int16_t>(std::clamp(std::lround(value), -32767L, 32767L));
    };
    return MacPoint(clamp(origin.h + x * xh + y * yh), clamp(origin.v + x * xv + y * yv));
  }
};

}  // namespace

bool TForce::GetScreenArrow(MacPoint& tip, MacPoint& tail) {
  auto* point = dynamic_cast<TPoint*>(GetPrimaryObject());
  if (point == nullptr) return false;
  tip = point->GetScreenPoint();
  // The tail goes to the screen as the tip does: through the application point's body.
  TVector at = ArrowTail();
  if (TMass* body = point->GetBody()) {
    body->WorldToLocal(at);
    Transform2D::ToScreenPoint(body->GetScreenTransform(), at, tail);
  } else {
    WorldToScreen(at, tail);
  }
  // DrawShape relies on this to divide by the arrow's length.
  return tip.h != tail.h || tip.v != tail.v;
}

void TForce::DrawShape(const MacRect& /*area*/, uint16_t /*mode*/) {
  MacPoint tip, tail;
  if (IsShown() == 0 || !GetScreenArrow(tip, tail)) return;
  const double dh = tail.h - tip.h, dv = tail.v - tip.v;
  const double length = std::hypot(dh, dv);
  const double size = GetSize() > 0.0 ? GetSize() : DefaultConstraintSize();
  // h: the head's share of the arrow's length.
  const double h = size / length;
  // The y axis is the arrow's direction turned by a right angle and cut to the head's size: with
  // the tail 40 pixels right of the tip and size 10, h is 0.25 and one y step is 10 pixels down.
  const ArrowFrame frame{tip, dh, dv, -dv * h, dh * h};
  std::vector<std::pair<double, double>> outline;
  // The path starts and ends at the tip. When the head is longer than the arrow there is no room
  // for a shaft, and a triangle with its base at the tail remains.
  if (h <= 1.0)
    outline = {{h, 1.0}, {h, 0.5}, {1.0, 0.5}, {1.0, -0.5}, {h, -0.5}, {h, -1.0}, {0.0, 0.0}};
  else
    outline = {{1.0, 1.0}, {1.0, -1.0}, {0.0, 0.0}};
  PenState saved;
  PortGetPenState(saved);
  PortSetPenSize(1, 1);
  PortMoveTo(tip.h, tip.v);
  MacPoint at = tip;
  // Lines are drawn by offsets, each taken from the rounded point last reached, so rounding does
  // not add up around the outline.
  for (const auto& [x, y] : outline) {
    const MacPoint next = frame.At(x, y);
    PortLineTo(next.h - at.h, next.v - at.v);
    at = next;
  }
  PortSetPenState(saved);
}

bool TForce::HitWithin(const MacPoint& mouse, int16_t reach) {
  MacPoint tip, tail;
  if (!IsInactive() || !GetScreenArrow(tip, tail)) return false;
  const MacPoint offset(static_cast<int16_t>(tail.h - tip.h),
                        static_cast<int16_t>(tail.v - tip.v));
  // HitsShape reads headShare_, so it is refreshed from the present arrow before the test.
  headShare_ = SizeRatio(offset);
  return HitsSegment(tip, tail, mouse, true, reach);
}

// The limits lie just inside the drawn half-widths, 0.5 for the shaft and 1 for the head. With
// headShare_ 0.25, (0.2, 0.8) hits and (0.5, 0.8) misses. The head is tested as a band of even
// width, not as a taper.
bool TForce::HitsShape(double x, double y) const {
  return std::fabs(y) <= 0.35 || (std::fabs(y) <= 0.95 && x <= headShare_);
}

// Fx and Fy are edited in the force unit; Fl in the force unit and its direction Fr in the angle
// unit.
std::vector<int32_t> TForce::ApplyCommand(int16_t command) {
  // Even a command for one component switches the whole force to cartesian; an unknown command
  // leaves the mode alone.
  switch (command) {
    case kCmdCartesianBoth: SetPolar(0); return {kUnitForce, kUnitForce};
    case kCmdCartesianX:
    case kCmdCartesianY: SetPolar(0); return {kUnitForce};
    case kCmdPolar: SetPolar(1); return {kUnitForce, kUnitAngle};
    default: return {};
  }
}

void TForce::ChooseReferenceObject(TLink*) {
  TForceBase::ChooseReferenceObject(nullptr);
}

TLink* TForce::RelatedObjectQuery() const {
  if (IsLocked() == 0) return TForceBase::RelatedObjectQuery();
  auto* point = dynamic_cast<TPoint*>(GetPrimaryObject());
  if (point == nullptr || point->GetBody() == nullptr) return nullptr;
  return point->GetBody();
}

// The primary point's rotation turns the force's frame: none for cartesian components, the
// direction for a polar force.
void TForce::MarkGoals() {
  if (GetPrimaryObject() == nullptr) return;
  // Goals are counted from 1 and the force's own come after the e extra ones: with e = 1, Fx goes
  // to goal 2 and Fy to goal 3. The checks against count skip goals that do not exist.
  const int32_t e = GetExtraGoals();
  const auto count = static_cast<int32_t>(Goals().size());
  if (polar_ != 0) {
    SetPrimaryQuantity(fr_.get());
    if (e + 1 <= count) CopyInto(Goal(e + 1), *fl_);
    return;
  }
  const TFormula zero(0.0);
  SetPrimaryQuantity(&zero);
  if (e + 1 <= count) CopyInto(Goal(e + 1), *fx_);
  if (e + 2 > count) return;
  Goal(e + 2).component = static_cast<int32_t>(GoalComponent::kY);
  CopyInto(Goal(e + 2), *fy_);
}

TFormula* TForce::GetFormulaProperty(uint32_t tag, double* first, double* second,
                                     int32_t* dimension, uint16_t* flag) {
  TFormula* found = nullptr;
  int32_t unit = kUnitForce;
  // Only the pair in force answers: asking a polar force for kTagForceX goes on to the base class.
  if (polar_ == 0 && tag == kTagForceX) found = fx_.get();
  else if (polar_ == 0 && tag == kTagForceY) found = fy_.get();
  else if (polar_ != 0 && tag == kTagForceLength) found = fl_.get();
  else if (polar_ != 0 && tag == kTagForceAngle) found = fr_.get(), unit = kUnitAngle;
  if (found == nullptr) return TForceBase::GetFormulaProperty(tag, first, second, dimension, flag);
  if (dimension != nullptr) *dimension = unit;
  return found;
}

void TForce::SetFormulaProperty(uint32_t tag, const TFormula& formula) {
  TFormula* target = GetFormulaProperty(tag, nullptr, nullptr, nullptr, nullptr);
  // The lookup above can also return a formula of the base class; own keeps such a tag from being
  // written here and sends it to the base setter.
  const bool own = tag == kTagForceX || tag == kTagForceY || tag == kTagForceLength ||
                   tag == kTagForceAngle;
  if (!own || target == nullptr) return TForceBase::SetFormulaProperty(tag, formula);
  target->Assign(formula);
  MarkChanged();
}

uint16_t TForce::GetChoiceProperty(uint32_t tag, int16_t& value, void* extra) {
  if (tag == kTagPolar) value = polar_;
  else if (tag == kTagCartesian) value = polar_ == 0 ? 1 : 0;
  else return TForceBase::GetChoiceProperty(tag, value, extra);
  return 1;
}

void TForce::SelectChoice(uint32_t tag) {
  if (tag == kTagPolar) return SetPolar(1);
  if (tag == kTagCartesian) return SetPolar(0);
  TForceBase::SelectChoice(tag);
}

void TForce::WriteKindBlock(TObjectWriter& writer) {
  WriteLockPart(writer);
  writer.WriteCode(polar_);
  writer.WriteFormula(polar_ != 0 ? fl_.get() : fx_.get());
  writer.WriteFormula(polar_ != 0 ? fr_.get() : fy_.get());
  writer.WriteDouble(arrowScale_);
  writer.WriteCode(0);
  writer.WriteDouble(GetSize());
}

void TForce::ReadKindBlock(TObjectReader& reader) {
  ReadLockPart(reader);
  // The mode is read before the formulas because it picks which pair they go into. It is assigned
  // directly, as SetPolar would convert values and mark a change.
  polar_ = reader.ReadBoolean() ? 1 : 0;
  reader.ReadFormula(polar_ != 0 ? *fl_ : *fx_);
  reader.ReadFormula(polar_ != 0 ? *fr_ : *fy_);
  arrowScale_ = reader.ReadReal();
  reader.ReadInt();
  const double size = reader.ReadReal();
  if (size != 0.0) SetSize(size);
}

void TTorque::Initialize() {
  TTwoPointConstraint::Initialize();
  SetRotational(1);
}

// The base marks its goals first; then the first goal after the extra ones is made a rotation goal
// and given the formula of Quantity().
void TTorque::MarkGoals() {
  TTwoPointConstraint::MarkGoals();
  const int32_t first = GetExtraGoals() + 1;
  if (first > static_cast<int32_t>(Goals().size())) return;
  Goal(first).component = static_cast<int32_t>(GoalComponent::kRotation);
  CopyInto(Goal(first), Quantity());
}

void RegisterForceClasses() {
  RegisterClassInfo("TForce", kForceTag, TForce::kClassID, TForce::CreateObject, sizeof(TForce));
  RegisterClassInfo("TTorque", kTorqueTag, TTorque::kClassID, TTorque::CreateObject,
                    sizeof(TTorque));
}
