// The gear pair: its ratio and flags, the contact formulas that place the contact points, its
// properties and commands, its goals, the update that keeps its points at the body centres, and
// its drawing.

#include "constraints/Gear.h"

#include <cmath>
#include <cstdio>

#include "bodies/Body.h"
#include "bodies/Shapes.h"
#include "bodies/points/Point.h"
#include "core/Failure.h"
#include "core/port/Picture.h"
#include "core/port/Port.h"
#include "model/FieldRange.h"
#include "model/world/RunFieldCheck.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldEditCheck.h"
#include "simulation/DimensionCode.h"

namespace {

// Compared with the absolute value of the ratio, so 1.0005 and -1.0005 both count as a unit ratio
// while 1.002 does not.
constexpr double kUnitRatioTolerance = 0.001;
constexpr double kConcentricTolerance = 0.001;
constexpr uint16_t kModeHighlighted = 0x10;
// The port takes a pattern's first word as its pen style: dotted, the look of what does not act.
constexpr uint8_t kInactivePattern[8] = {static_cast<uint8_t>(PS_DOT), 0, 0, 0, 0, 0, 0, 0};

// An end of the gear may hold a point or a body itself: a point answers its body, a body answers
// itself. Null or any other object gives null, which the callers below treat as the background.
TMass* BodyOf(TLink* object) {
  if (auto* point = dynamic_cast<TPoint*>(object)) return point->GetBody();
  return dynamic_cast<TMass*>(object);
}

// This number goes into the contact texts as the index of body[n], so a missing body is written as
// body[0].
int32_t SolverNumberOf(const TMass* body) {
  return body != nullptr ? body->GetIdentifier() : 0;
}

bool IsBackground(const TMass* body) {
  return body == nullptr || body->GetIdentifier() == kBackgroundIdentifier;
}

TVector CentreOf(TMass* body) {
  TVector centre(0.0, 0.0);
  if (body != nullptr) body->GetPosition(centre);
  return centre;
}

// The radius of a body that is a circle, or 0 for any other body.
double CircleRadius(TMass* body) {
  // Only an oval with equal sides has one radius to mesh with. The 0 given otherwise is not a size
  // but a mark that ApplyAutomaticRatio tests for.
  auto* oval = dynamic_cast<TOval*>(body);
  if (oval == nullptr || !oval->HasEqualSides()) return 0.0;
  return oval->GetShapeRadius();
}

// "(body[to].p.x-body[from].p.x)/(divisor)": one coordinate of the vector between two bodies'
// centres, divided.
std::string Component(char axis, int32_t from, int32_t to, const std::string& divisor) {
  // The parentheses around the divisor keep its sum together: the divisor 1.0+(2) gives
  // (difference)/(1.0+(2)), not a division by 1.0 with 2 added after it.
  const std::string member = std::string(".p.") + axis;
  return "(body[" + std::to_string(to) + "]" + member + "-body[" + std::to_string(from) + "]" +
         member + ")/(" + divisor + ")";
}

// "cos(body[a].p.r)*p+sin(body[a].p.r)*q" and its y companion.
std::string RotatedX(int32_t a, const std::string& p, const std::string& q) {
  // With RotatedY this turns a world vector (p, q) by minus the body's angle, giving it in the
  // body's own frame, where a point fixed to the body is placed. At a quarter turn the world
  // vector (0, 1) becomes x = 1, y = 0.
  const std::string n = std::to_string(a);
  return "cos(body[" + n + "].p.r)*" + p + "+sin(body[" + n + "].p.r)*" + q;
}

std::string RotatedY(int32_t a, const std::string& p, const std::string& q) {
  const std::string n = std::to_string(a);
  return "-sin(body[" + n + "].p.r)*" + p + "+cos(body[" + n + "].p.r)*" + q;
}

// A gear meshes the bodies at its two ends: with both ends on one body there is nothing for it
// to turn against, and no contact point the solver could place.
std::string RunRefusal(const TGear& gear) {
  // An empty text means there is nothing to refuse. A gear with fewer than two ends attached is
  // not judged here.
  if (gear.AttachedCount() < 2) return "";
  const TMass* first = BodyOf(gear.Attached()[0]);
  const TMass* second = BodyOf(gear.Attached()[1]);
  // Compared by IsBackground and not by pointer, since one end may have no body and the other the
  // background body: different pointers, yet nothing to turn at either end.
  const bool background = IsBackground(first) && IsBackground(second);
  if (!background && first != second) return "";
  // The first body cannot be null in the second case: both ends are then the same body, and two
  // nulls would have counted as background.
  const std::string where =
      background ? "the background" : "body " + std::to_string(first->GetIdentifier());
  return "joins no two bodies: both its ends are on " + where +
         ". Attach its ends to the two bodies it should turn, each at its centre.";
}

}  // namespace

TObject* TGear::CreateObject() {
  return new TGear;
}

TGear::~TGear() {
  // The companions are world objects of their own: they only forget their gear.
  if (contact_ != nullptr && GetIdentityIndex(contact_) != -1) contact_->SetOwnerGear(nullptr);
  for (TGearCnstrPoint* point : {firstPoint_, secondPoint_})
    if (point != nullptr && GetIdentityIndex(point) != -1) point->SetOwnerGear(nullptr);
}

// A new gear is an outside pair that follows the radii, with a rod that never acts (constant 0).
// An internalIndex_ of 0 names neither end as the ring; SelectChoice later makes it 1 or 2.
void TGear::Initialize() {
  ratioAutomatic_ = 1;
  ratio_ = TFormula::New();
  ratio_->SetConstant(1.0);
  rodAlwaysActive_ = 0;
  rod_ = TFormula::New();
  rod_->SetConstant(0.0);
  internal_ = 0;
  internalIndex_ = 0;
  showCentres_ = 1;
  showRod_ = 1;
  contact_ = nullptr;
  firstPoint_ = nullptr;
  secondPoint_ = nullptr;
  TTwoPointConstraint::Initialize();
}

// ---- Ratio -----------------------------------------------------------------------------------

TPoint* TGear::AttachedPoint(int32_t end) const {
  // Ends count from 0, so end 1 needs two attached objects. The answer is also null when the end
  // holds something other than a point, such as a body attached directly.
  if (AttachedCount() < end + 1) return nullptr;
  return dynamic_cast<TPoint*>(Attached()[static_cast<size_t>(end)]);
}

// Circles of radius 3 and 2 give 1.5. If either end is no circle or has no size, or the division
// overflows, the ratio falls back to 1. The result replaces whatever ratio_ held, a formula
// included, so callers go through here only while the ratio is automatic or is being made so.
void TGear::ApplyAutomaticRatio() {
  double ratio = 1.0;
  if (AttachedCount() >= 2) {
    const double r1 = CircleRadius(BodyOf(Attached()[0]));
    const double r2 = CircleRadius(BodyOf(Attached()[1]));
    // A circle without a size gives no ratio: it would leave a contact point nowhere.
    if (r1 > 0.0 && r2 > 0.0 && std::isfinite(r1 / r2)) ratio = r1 / r2;
  }
  ratio_->SetConstant(ratio);
}

// The internal flag is not read here: callers ask only for a pair that is, or is about to be,
// internal. Near a ratio of 1 the divisor 1-r nears zero and throws the contact point far away,
// unless the centres coincide and the distance being divided is zero too. A ratio of 1.5 passes
// wherever the centres are.
bool TGear::CheckInternalRatio() const {
  if (AttachedCount() != 2) return true;
  const double v = std::fabs(ratio_->GetValue());
  if (v < 1.0 - kUnitRatioTolerance || v > 1.0 + kUnitRatioTolerance) return true;
  const TVector a = CentreOf(BodyOf(Attached()[0]));
  const TVector b = CentreOf(BodyOf(Attached()[1]));
  return std::fabs(a.x - b.x) < kConcentricTolerance && std::fabs(a.y - b.y) < kConcentricTolerance;
}

// A ratio of 0, -1 for outside gears or 1 for an internal pair makes a divisor of the contact
// formulas zero; so does a formula that reads nothing of the world and comes to such a value.
void TGear::CheckDivisors(const TFormula& ratio, uint16_t internal) const {
  // The comparisons are exact because only a true zero divisor is refused here: 0 breaks 1/r, -1
  // gives 1+(-1) = 0 for outside gears, and 1 gives 1-1 = 0 for an internal pair. An internal
  // 1.0005 leaves -0.0005 and passes; CheckInternalRatio judges such near values by the centres. A
  // ratio whose value cannot be known yet passes as well.
  double v = 0.0;
  if (!KnownValue(ratio, v)) return;
  const bool zero = v == 0.0 || !std::isfinite(v) || (internal == 0 ? v == -1.0 : v == 1.0);
  if (zero) ThrowFailure(kErrGearRatio, kMsgGearRatio);
}

std::string TGear::RatioText(const TFormula& ratio) {
  if (ratio.IsFormula()) return ratio.InternalText();
  // Seventeen significant digits are enough for any double to read back exactly, and the longest
  // such text fits well within the 40 characters.
  char number[40];
  std::snprintf(number, sizeof number, "%.17g", ratio.GetValue());
  // The formula language writes a positive exponent without its sign.
  std::string text(number);
  // Only the plus sign goes: 1e+20 becomes 1e20, while 1e-05 stays as it is.
  if (const size_t plus = text.find("e+"); plus != std::string::npos) text.erase(plus + 1, 1);
  return text;
}

// Each contact point is measured from its own body's centre towards the other, which is why a and
// b change places between the first pair of texts and the second. The texts name positions and
// angles and hold no numbers from now, so the points follow the bodies as they move.
GearContactTexts TGear::ContactFormula(int32_t a, int32_t b, const std::string& d1,
                                       const std::string& d2) {
  GearContactTexts texts;
  texts.x1 = RotatedX(a, Component('x', a, b, d1), Component('y', a, b, d1));
  texts.y1 = RotatedY(a, Component('x', a, b, d1), Component('y', a, b, d1));
  texts.x2 = RotatedX(b, Component('x', b, a, d2), Component('y', b, a, d2));
  texts.y2 = RotatedY(b, Component('x', b, a, d2), Component('y', b, a, d2));
  return texts;
}

// The ratio and flag are parameters so that SetFormulaProperty can try a new ratio before storing
// it. Until both contact points exist and their attached points have bodies, this does nothing;
// MarkGoals calls it again, so texts skipped earlier are made then.
void TGear::RatioFormula(const TFormula& ratio, uint16_t internal, int16_t /*internalIndex*/) {
  const std::string r = RatioText(ratio);
  TGearCnstrPoint* first = firstPoint_;
  TGearCnstrPoint* second = secondPoint_;
  if (first == nullptr || second == nullptr) return;
  TPoint* firstPoint = first->GetAttachedPoint();
  TPoint* secondPoint = second->GetAttachedPoint();
  if (firstPoint == nullptr || secondPoint == nullptr) return;
  if (firstPoint->GetBody() == nullptr || secondPoint->GetBody() == nullptr) return;
  // The same divisors serve whichever gear of an internal pair is the ring.
  const std::string d1 = internal == 0 ? "1.0+1.0/(" + r + ")" : "1.0-1.0/(" + r + ")";
  // Outside gears of radius 2 and 1 with centres 3 apart have r = 2: d1 = 1.5 puts the contact
  // 3/1.5 = 2 from the first centre and d2 = 3 puts it 1 from the second, the same place. A ring
  // of 3 around a gear of 1, centres 2 apart, has r = 3: d1 = 2/3 gives 3 from the first centre,
  // and d2 = -2 gives 1 from the second, pointing away from the first.
  const std::string d2 = internal == 0 ? "1.0+(" + r + ")" : "1.0-(" + r + ")";
  const GearContactTexts texts = ContactFormula(SolverNumberOf(firstPoint->GetBody()),
                                                SolverNumberOf(secondPoint->GetBody()), d1, d2);
  // All four are checked first, so that a refusal leaves both points as they were.
  for (const std::string* text : {&texts.x1, &texts.y1, &texts.x2, &texts.y2})
    if (text->size() > kMaxContactText) ThrowFailure(kErrContactFormula, kMsgContactFormula);
  // The position texts are lengths and the rotation an angle. The checked limit of 240 characters
  // also keeps each text within what a Str255 can hold, so none is cut short here.
  const auto length = static_cast<int32_t>(kDimensionLength);
  const auto angle = static_cast<int32_t>(kDimensionAngle);
  first->X().SetFormattedText(Str255(texts.x1.c_str()), nullptr, length);
  first->Y().SetFormattedText(Str255(texts.y1.c_str()), nullptr, length);
  first->R().SetFormattedText("0", nullptr, angle);
  second->X().SetFormattedText(Str255(texts.x2.c_str()), nullptr, length);
  second->Y().SetFormattedText(Str255(texts.y2.c_str()), nullptr, length);
  second->R().SetFormattedText("0", nullptr, angle);
}

// ---- Companions ------------------------------------------------------------------------------

void TGear::SetContact(TGearCnstr* contact) {
  if (contact_ != nullptr && contact_ != contact) RemoveDependent(contact_);
  contact_ = contact;
  if (contact == nullptr) return;
  AddDependent(contact);
  contact->SetOwnerGear(this);
}

void TGear::SetContactPoint(int32_t end, TGearCnstrPoint* point) {
  // A reference to the member itself, so the assignment below fills the place of the chosen end.
  TGearCnstrPoint*& field = end == 0 ? firstPoint_ : secondPoint_;
  if (field != nullptr && field != point) RemoveDependent(field);
  field = point;
  if (point == nullptr) return;
  AddDependent(point);
  point->SetOwnerGear(this);
  // This serves a contact point that arrives after its end was attached; AttachHook serves the
  // opposite order.
  if (TPoint* attached = AttachedPoint(end)) point->SetAttachedPoint(attached);
}

void TGear::AttachHook(TLink* object) {
  TTwoPointConstraint::AttachHook(object);
  // Both ends are looked at because the hook is told the object but not its end. A contact point
  // that already has an attached point keeps it.
  for (int32_t end = 0; end < 2; ++end) {
    TGearCnstrPoint* contactPoint = ContactPointOf(end);
    TPoint* attached = AttachedPoint(end);
    if (contactPoint != nullptr && attached == object &&
        contactPoint->GetAttachedPoint() == nullptr)
      contactPoint->SetAttachedPoint(attached);
  }
}

// Places fill in order of arrival: the first contact point belongs to end 0, the next to end 1, so
// companions must be added in the order of the bodies. A companion that finds its place taken is
// ignored.
void TGear::CompanionAdded(TLink* companion) {
  if (auto* contact = dynamic_cast<TGearCnstr*>(companion)) {
    if (contact_ == nullptr) SetContact(contact);
    return;
  }
  auto* point = dynamic_cast<TGearCnstrPoint*>(companion);
  if (point == nullptr) return;
  if (firstPoint_ == nullptr)
    SetContactPoint(0, point);
  else if (secondPoint_ == nullptr)
    SetContactPoint(1, point);
}

void TGear::ObjectRemoved(TLink* object) {
  // The pointers are only compared, never followed, since the object is on its way out. Without
  // this the destructor and RatioFormula would go on using a companion that is gone.
  if (object != nullptr) {
    if (object == contact_) contact_ = nullptr;
    if (object == firstPoint_) firstPoint_ = nullptr;
    if (object == secondPoint_) secondPoint_ = nullptr;
  }
  TTwoPointConstraint::ObjectRemoved(object);
}

void TGear::GetDependants(uint32_t tag, std::vector<TLink*>& list) {
  TTwoPointConstraint::GetDependants(tag, list);
  // The companions file nothing of what is shown of the gear.
  if (RunNeverReadsTag(tag)) return;
  for (TLink* companion : {static_cast<TLink*>(contact_), static_cast<TLink*>(firstPoint_),
                           static_cast<TLink*>(secondPoint_)})
    if (companion != nullptr) list.push_back(companion);
}

// ---- Constraint behaviour ----------------------------------------------------------------------

TFormula* TGear::QuantityForCommand(int16_t command, int32_t& unit) {
  // Asking for a quantity already changes the gear: the ratio and rod cases clear their automatic
  // flags before the edit begins, so that a later Update does not write over the user's ratio.
  unit = 0;
  switch (command) {
    case kCmdEditActivation:
      return &Activation();
    case kCmdEditRatio:
      // The edit starts from the ratio the user was shown.
      if (IsRatioAutomatic()) ApplyAutomaticRatio();
      ratioAutomatic_ = 0;
      return ratio_.get();
    case kCmdEditRod:
      rodAlwaysActive_ = 0;
      return rod_.get();
    default:
      return nullptr;
  }
}

bool TGear::IsCompleteForSolver() const {
  return !Quantity().IsFormula() && !Activation().IsNotPositiveConstant();
}

void TGear::Deactivate(uint16_t redraw) {
  // The radii may have changed since the ratio was last taken, so it is renewed before it is
  // judged. The refusal is thrown before the base does anything. A formula is not judged, as its
  // value now need not be its value during the run.
  if (IsRatioAutomatic()) ApplyAutomaticRatio();
  if (IsInternal() && !ratio_->IsFormula() && !CheckInternalRatio())
    ThrowFailure(kErrGearRatio, kMsgGearRatio);
  TTwoPointConstraint::Deactivate(redraw);
}

void TGear::MarkGoals() {
  // The contact texts are rebuilt here because they hold body numbers and the ratio's text, either
  // of which may have changed since they were last made.
  RatioFormula(*ratio_, internal_, internalIndex_);
  TTwoPointConstraint::MarkGoals();
  // The gear's own goal follows the extra ones: with two extra goals it is number 3, and nothing
  // is set when the list has fewer than three.
  const int32_t index = GetExtraGoals() + 1;
  if (index > static_cast<int32_t>(Goals().size())) return;
  TCnstrGoal& goal = Goal(index);
  goal.type = static_cast<int32_t>(GoalType::kPosition);
  goal.limit = 0;
  goal.Assign(Quantity());
}

void TGear::ResetQuantity() {
  Quantity().SetConstant(1.0);
  QuantityChanged(&Quantity());
  MarkChanged();
}

bool TGear::IsInHandleArea(double x, double y) {
  return x >= 0.1 && x < 0.9 && y >= 0.0 && y < 0.1;
}

void TGear::Update() {
  // Moving a point below leads back into this method; the flag ends that second call at once.
  if (updating_) return;
  updating_ = true;
  for (int32_t end = 0; end < 2; ++end) {
    TPoint* point = AttachedPoint(end);
    // An end on the background has no centre to move to and stays where it was placed.
    if (point == nullptr || IsBackground(point->GetBody())) continue;
    const TVector centre = CentreOf(point->GetBody());
    // Only the place changes; the point keeps its rotation.
    point->SetWorldPosition(TVector3(centre.x, centre.y, point->GetWorldRotation()));
  }
  updating_ = false;
  // Kept so that a change of radii can be undone. An internal pair of radius 3 and 2 has 1.5; if
  // the ring shrinks to 2 the new ratio is 1, and with centres 1 apart the gear goes back to 1.5.
  // The automatic flag stays set, so the next update tries the radii again.
  const double before = ratio_->GetValue();
  if (IsRatioAutomatic()) ApplyAutomaticRatio();
  if (!IsInternal() || ratio_->IsFormula() || CheckInternalRatio()) return;
  ratio_->SetConstant(before);
  // The list goes in the upper 16 bits and the alert's number in the lower 16. A gear not linked
  // to a world restores its ratio without telling anyone.
  if (TWorldDoc* world = GetWorld())
    world->Host().ShowError(kErrGearRatio,
                            static_cast<int32_t>(kAlertList) << 16 | kAlertRatioRestored);
}

TWorldDoc* TGear::GetWorld() const {
  for (TLink* linked : Linked()) {
    if (auto* world = dynamic_cast<TWorldDoc*>(linked)) return world;
  }
  return nullptr;
}

void TGear::QuantityChanged(const TFormula* quantity) {
  if (quantity == rod_.get() || quantity == ratio_.get()) Redraw();
}

void TGear::Redraw() {
  ForEachLinked(1);
  Changed();
}

void TGear::DrawShape(const MacRect& /*area*/, uint16_t mode) {
  if (IsShown() == 0 || AttachedCount() < 2) return;
  // The ends are the attached points and the centres those of the bodies. They can differ until
  // Update has moved the points, so the rod is drawn along both.
  MacPoint ends[2];
  MacPoint centres[2];
  for (int32_t end = 0; end < 2; ++end) {
    TLink* object = Attached()[static_cast<size_t>(end)];
    TVector at(0.0, 0.0);
    if (object->IsThing()) static_cast<TThing*>(object)->GetPosition(at);
    WorldToScreen(at, ends[end]);
    TMass* body = BodyOf(object);
    if (IsBackground(body))
      centres[end] = ends[end];
    else
      WorldToScreen(CentreOf(body), centres[end]);
  }
  const bool highlighted = (mode & kModeHighlighted) != 0;
  if (ShowsRod()) {
    PenState saved;
    PortGetPenState(saved);
    PortSetPenSize(1, 1);
    // A rod that never acts is drawn in the look of an inactive constraint.
    if (!IsRodAlwaysActive() && rod_->IsZeroConstant()) PortSetPenPattern(kInactivePattern);
    PortMoveTo(ends[0].h, ends[0].v);
    // The line is given as an offset from the pen's place, not as a second position, hence the
    // subtraction.
    PortLineTo(ends[1].h - ends[0].h, ends[1].v - ends[0].v);
    PortMoveTo(centres[0].h, centres[0].v);
    PortLineTo(centres[1].h - centres[0].h, centres[1].v - centres[0].v);
    PortSetPenState(saved);
  }
  if (!ShowsCentres()) return;
  for (int32_t end = 0; end < 2; ++end) {
    MacPoint at = centres[end];
    if (IsBackground(BodyOf(Attached()[static_cast<size_t>(end)])) && highlighted) {
      at.h = static_cast<int16_t>(at.h + 1);
      at.v = static_cast<int16_t>(at.v + 1);
    }
    // Ends count from 0 here but internalIndex_ from 1, and the index counts only while the pair
    // is internal.
    const bool ring = IsInternal() && internalIndex_ == end + 1;
    const char* name = ring ? (highlighted ? "GearInternalHiliteIcon" : "GearInternalIcon")
                            : (highlighted ? "GearHiliteIcon" : "GearIcon");
    DrawIconMasked(GetToolIcon(name), at.h, at.v);
  }
}

// ---- Properties ------------------------------------------------------------------------------

uint16_t TGear::GetShortProperty(uint32_t tag, uint16_t& value, void* extra) {
  if (tag == kTagGearShowCentres)
    value = showCentres_;
  else if (tag == kTagGearShowRod)
    value = showRod_;
  else if (tag == kTagGearRodAlways)
    value = rodAlwaysActive_;
  else if (tag == kTagGearRatioAuto)
    value = ratioAutomatic_;
  else if (tag == kTagGearInternal)
    value = internal_;
  else
    return TTwoPointConstraint::GetShortProperty(tag, value, extra);
  return 1;
}

void TGear::SetShortProperty(uint32_t tag, uint16_t value) {
  if (tag == kTagGearRodAlways) {
    rodAlwaysActive_ = value != 0 ? 1 : 0;
    // The switch sets the rod's condition too: 1 always acts and 0 never does, replacing a formula
    // that stood there.
    rod_->SetConstant(value != 0 ? 1.0 : 0.0);
    MarkChanged();
    return;
  }
  if (tag == kTagGearRatioAuto) {
    const double previous = ratio_->GetValue();
    const uint16_t wasAutomatic = ratioAutomatic_;
    ratioAutomatic_ = value != 0 ? 1 : 0;
    if (ratioAutomatic_ != 0) ApplyAutomaticRatio();
    // The value and flag are already changed when the checks run, since CheckInternalRatio reads
    // ratio_; both must be put back before a refusal leaves this method.
    const auto restore = [&] {
      ratio_->SetConstant(previous);
      ratioAutomatic_ = wasAutomatic;
    };
    if (IsInternal() && !CheckInternalRatio()) {
      restore();
      ThrowFailure(kErrGearRatio, kMsgGearRatio);
    }
    if (ratioAutomatic_ != 0) {
      try {
        CheckDivisors(*ratio_, internal_);
      } catch (const QVException&) {
        restore();
        throw;
      }
    }
    // Turning the automatic ratio off keeps the present value as a plain number for the user to
    // edit.
    ratio_->SetIsFormula(0);
    MarkChanged();
    return;
  }
  if (tag == kTagGearInternal) {
    if (IsRatioAutomatic()) ApplyAutomaticRatio();
    if (value != 0 && !ratio_->IsFormula()) {
      const uint16_t was = internal_;
      internal_ = 1;
      const bool meshes = CheckInternalRatio();
      internal_ = was;
      if (!meshes) ThrowFailure(kErrGearRatio, kMsgGearRatio);
    }
    // This is stricter than the check above for a ratio of exactly 1: two equal circles on one
    // centre pass that check, but 1-1/1 is a zero divisor and they are refused here. internal_ is
    // set only after both checks, so a refusal leaves the pair as it was.
    CheckDivisors(*ratio_, value != 0 ? 1 : 0);
    internal_ = value != 0 ? 1 : 0;
    Redraw();
    MarkChanged();
    return;
  }
  if (tag == kTagGearShowCentres || tag == kTagGearShowRod) {
    (tag == kTagGearShowCentres ? showCentres_ : showRod_) = value != 0 ? 1 : 0;
    Redraw();
    return;
  }
  TTwoPointConstraint::SetShortProperty(tag, value);
}

uint16_t TGear::GetChoiceProperty(uint32_t tag, int16_t& value, void* extra) {
  if (tag == kTagGearFirstInternal || tag == kTagGearSecondInternal) {
    const int16_t index = tag == kTagGearFirstInternal ? 1 : 2;
    // Neither choice is marked while the pair is not internal, though internalIndex_ keeps the
    // last one. The extra value tells the caller whether the choice applies at all.
    value = IsInternal() && internalIndex_ == index ? 1 : 0;
    if (extra != nullptr) *static_cast<uint16_t*>(extra) = internal_;
    return 1;
  }
  return TTwoPointConstraint::GetChoiceProperty(tag, value, extra);
}

void TGear::SelectChoice(uint32_t tag) {
  if (tag != kTagGearFirstInternal && tag != kTagGearSecondInternal)
    return TTwoPointConstraint::SelectChoice(tag);
  // This decides which end is drawn as the ring. The contact formulas do not depend on it.
  internalIndex_ = tag == kTagGearFirstInternal ? 1 : 2;
  MarkChanged();
  Redraw();
}

TFormula* TGear::GetFormulaProperty(uint32_t tag, double* first, double* second, int32_t* dimension,
                                    uint16_t* flag) {
  if (tag == kTagGearRod) {
    // The flag is 1 while the formula itself rules the rod and 0 while the always-on setting does;
    // the ratio below answers the same way for its automatic setting.
    if (flag != nullptr) *flag = rodAlwaysActive_ == 0 ? 1 : 0;
    if (dimension != nullptr) *dimension = 0;
    return rod_.get();
  }
  if (tag == kTagGearRatio) {
    if (IsRatioAutomatic()) ApplyAutomaticRatio();
    if (flag != nullptr) *flag = ratioAutomatic_ == 0 ? 1 : 0;
    if (dimension != nullptr) *dimension = 0;
    return ratio_.get();
  }
  return TTwoPointConstraint::GetFormulaProperty(tag, first, second, dimension, flag);
}

void TGear::SetFormulaProperty(uint32_t tag, const TFormula& formula) {
  if (tag == kTagGearRod) {
    rod_->Assign(formula);
    QuantityChanged(rod_.get());
    MarkChanged();
    return;
  }
  if (tag != kTagGearRatio) return TTwoPointConstraint::SetFormulaProperty(tag, formula);
  // A ratio given while it follows the radii is the user's from then on, as the Ratio command
  // makes it; the ratio it showed, given back unchanged, leaves it following them.
  if (IsRatioAutomatic()) {
    ApplyAutomaticRatio();
    if (formula.Equals(*ratio_)) return;
  }
  // The order matters: the divisor check and the length check inside RatioFormula can both throw,
  // and each does so before the ratio or any text is changed.
  CheckDivisors(formula, internal_);
  const TFormula previous = *ratio_;
  RatioFormula(formula, internal_, internalIndex_);
  ratio_->Assign(formula);
  // This check can only follow the assignment, because it reads ratio_. By now the contact texts
  // are new as well, so a refusal has to rebuild them from the value put back.
  if (IsInternal() && !formula.IsFormula() && !CheckInternalRatio()) {
    ratio_->SetConstant(previous.GetValue());
    RatioFormula(*ratio_, internal_, internalIndex_);
    ThrowFailure(kErrGearRatio, kMsgGearRatio);
  }
  ratioAutomatic_ = 0;
  QuantityChanged(ratio_.get());
  MarkChanged();
}

uint16_t TGear::GetStringProperty(uint32_t tag, Str255& value, void* extra) {
  if (tag == kTagGearFirstBody || tag == kTagGearSecondBody) {
    // With fewer than two ends attached the answer is Body[0], the same as for an end without a
    // body.
    int32_t number = 0;
    if (AttachedCount() >= 2)
      number = SolverNumberOf(BodyOf(Attached()[tag == kTagGearFirstBody ? 0 : 1]));
    value = Str255(("Body[" + std::to_string(number) + "]").c_str());
    if (extra != nullptr) *static_cast<uint16_t*>(extra) = internal_;
    return 1;
  }
  if (tag == kTagRunRefusal) {
    value = Str255(RunRefusal(*this).c_str());
    return 1;
  }
  if (tag == kTagGearContactName) {
    const int32_t number = contact_ != nullptr ? contact_->GetIdentifier() : 0;
    value = Str255(("Constraint[" + std::to_string(number) + "]").c_str());
    return 1;
  }
  return TTwoPointConstraint::GetStringProperty(tag, value, extra);
}

void TGear::ReportPropertyBlocks(uint32_t tag, uint16_t& found, BlockCallback blockCallback,
                                 ObjectCallback objectCallback, void* blockContext,
                                 void* objectContext) {
  if (tag == kTagGearRod) {
    // The tag is reported as found even without a callback, so a caller can ask only whether the
    // gear knows it.
    found = 1;
    if (blockCallback != nullptr) blockCallback(kBlockKind, blockContext);
    return;
  }
  // A ratio given stops it following the radii: the flag is in the gear's own block.
  if (tag == kTagGearRatio) {
    found = 1;
    if (blockCallback == nullptr) return;
    blockCallback(kBlockKind, blockContext);
    blockCallback(kBlockGear, blockContext);
    return;
  }
  if (tag == kTagGearShowCentres || tag == kTagGearShowRod) {
    found = 1;
    if (blockCallback != nullptr) blockCallback(kBlockGear, blockContext);
    return;
  }
  // The settings of the gear's own block also rule the rod or the ratio (kind block) and what
  // the solver is handed of them (its record).
  if (tag == kTagGearRodAlways || tag == kTagGearRatioAuto || tag == kTagGearInternal ||
      tag == kTagGearFirstInternal || tag == kTagGearSecondInternal) {
    found = 1;
    if (blockCallback == nullptr) return;
    blockCallback(kBlockGear, blockContext);
    blockCallback(kBlockKind, blockContext);
    blockCallback(kBlockRecord, blockContext);
    return;
  }
  TTwoPointConstraint::ReportPropertyBlocks(tag, found, blockCallback, objectCallback, blockContext,
                                            objectContext);
}

bool TGear::IsPropertyAvailable(uint32_t tag) const {
  // Tags outside this list, the two display switches among them, are available at any time.
  const bool own = tag == kTagGearRod || tag == kTagGearRatio || tag == kTagGearRodAlways ||
                   tag == kTagGearRatioAuto || tag == kTagGearFirstBody ||
                   tag == kTagGearFirstInternal || tag == kTagGearSecondBody ||
                   tag == kTagGearSecondInternal;
  return !own || (IsCompleteForSolver() && IsInactive());
}
