// The constraint root: attachments with the primary and reference objects, activation, the goal
// list, geometry through the attached objects and the properties common to every constraint.

#include <algorithm>
#include <cmath>

#include "bodies/Body.h"
#include "bodies/points/Point.h"
#include "constraints/Constraint.h"
#include "model/filing/ObjectWriter.h"

namespace {

// A null object, or one that is not a thing, counts as lying at (0, 0): the length and end-to-end
// measurements below take it in at the origin and do not skip it.
TVector WorldPositionOf(TLink* object) {
  TVector position(0.0, 0.0);
  if (object != nullptr && object->IsThing()) static_cast<TThing*>(object)->GetPosition(position);
  return position;
}

double AngleOf(TLink* object) {
  if (auto* point = dynamic_cast<TPoint*>(object)) return point->GetWorldRotation();
  if (auto* body = dynamic_cast<TMass*>(object)) return body->GetRotationValue();
  return 0.0;
}

}  // namespace

TCnstr::~TCnstr() {
  // The attached objects stay and forget this constraint. One that went first (a world takes
  // its objects down in any order) is no longer linked: it is dropped before any other is
  // detached, since detaching the reference chooses a new one among those still attached.
  std::erase_if(attached_, [this](TLink* object) { return GetIdentityIndex(object) == -1; });
  // Each DetachObject erases its entry, which ends the loop. Derived parts are already gone here,
  // so the virtual hooks it reaches run at this level, whatever a kind overrides.
  while (!attached_.empty())
    DetachObject(attached_.back());
}

// The three formulas exist only from here on, not from construction. Activation() and
// SecondQuantity() dereference them unchecked, so this must run before either is used.
void TCnstr::Initialize() {
  TThing::Initialize();
  activation_ = TFormula::New();
  second_ = TFormula::New();
  primaryQuantity_ = TFormula::New();
  conditionMode_ = 0;
  related_ = nullptr;
  attached_.clear();
  reference_ = nullptr;
  primary_ = nullptr;
  goals_.clear();
  active_ = 0;
  displayMode_ = 1;
}

void TCnstr::WriteClassTag(TObjectWriter& writer) {
  writer.WriteTag(kConstraintClassTag);
  TThing::WriteClassTag(writer);
}

// ---- Attachments -----------------------------------------------------------------------------

void TCnstr::AttachObject(TLink* object) {
  // Ignoring null and repeats keeps each object in the list at most once, so the single erase in
  // DetachObject removes it completely.
  if (object == nullptr || IsAttachedTo(object)) return;
  AddDependent(object);
  attached_.push_back(object);
  if (attached_.size() == 1) primary_ = object;
  if (auto* point = dynamic_cast<TPoint*>(object)) point->AddConstraint(this);
  else object->ObjectAttached(this);
  // The hook comes last because choosing the reference depends on the size of the list, which must
  // already count the new object.
  AttachHook(object);
}

void TCnstr::DetachObject(TLink* object) {
  const auto found = std::find(attached_.begin(), attached_.end(), object);
  if (found == attached_.end()) return;
  // The entry goes before the hook runs, so that the hook picks the new primary and reference from
  // the remaining objects only. With A, B, C attached, detaching A makes B the primary.
  attached_.erase(found);
  DetachHook(object);
  if (auto* point = dynamic_cast<TPoint*>(object)) point->RemoveConstraint(this);
  RemoveDependent(object);
}

void TCnstr::AttachObjectAndUpdate(TLink* object) {
  AttachObject(object);
  MarkChanged();
}

void TCnstr::AttachHook(TLink* object) {
  ChooseReferenceObject(object);
  Recompute();
}

void TCnstr::DetachHook(TLink* object) {
  // The primary is always the front of the list, whichever object left. The reference is chosen
  // again only when it was the one that left.
  primary_ = attached_.empty() ? nullptr : attached_.front();
  if (object != reference_) return;
  // Clearing the reference first matters: YieldsTo accepts any object in place of null, so the
  // scan can start from the first one left.
  reference_ = nullptr;
  ChooseReferenceObject(nullptr);
  Recompute();
  MarkChanged();
}

bool TCnstr::IsAttachedTo(const TLink* object) const {
  return object != nullptr && std::find(attached_.begin(), attached_.end(), object) != attached_.end();
}

TLink* TCnstr::GetOtherObject(const TLink* object) const {
  if (attached_.empty()) return nullptr;
  // With A, B, C attached, asking for A gives C, while asking for B or C gives A. A sole attached
  // object has no other, and the result is null.
  TLink* other = attached_.front() != object ? attached_.front() : attached_.back();
  return other == object ? nullptr : other;
}

bool TCnstr::LosesAttachments(const std::vector<TLink*>& deleted) const {
  const auto going = std::count_if(attached_.begin(), attached_.end(), [&deleted](TLink* o) {
    return std::find(deleted.begin(), deleted.end(), o) != deleted.end();
  });
  // With two attached and two required, losing one leaves 2 - 1 = 1, which is below 2, so the
  // answer is true.
  return AttachedCount() - static_cast<int32_t>(going) < RequiredAttachments();
}

// The current reference yields to a candidate when it sits on the background and the candidate
// does not: a constraint is measured from the side that moves.
bool TCnstr::YieldsTo(TLink* current, TLink* candidate) const {
  if (current == nullptr) return true;
  // Only a point can be on the background, through the body that owns it. A body attached directly
  // never counts, not even the background itself.
  auto onBackground = [](TLink* object) {
    auto* point = dynamic_cast<TPoint*>(object);
    return point != nullptr && point->GetBody() != nullptr &&
           point->GetBody()->GetIdentifier() == kBackgroundIdentifier;
  };
  return onBackground(current) && !onBackground(candidate);
}

void TCnstr::ChooseReferenceObject(TLink* candidate) {
  if (attached_.empty()) {
    reference_ = nullptr;
    return;
  }
  if (attached_.size() == 1) {
    reference_ = attached_.front();
    return;
  }
  // A new candidate is compared with the current reference alone. A null candidate, or the
  // reference itself, falls through to the scan of the whole list.
  if (candidate != nullptr && candidate != reference_) {
    if (YieldsTo(reference_, candidate)) reference_ = candidate;
    return;
  }
  // The first object replaces a null reference and gives way later only if it is on the background
  // and another is not. Otherwise the earlier object stays.
  for (TLink* object : attached_)
    if (object != reference_ && YieldsTo(reference_, object)) reference_ = object;
}

void TCnstr::GetEndBodies(TLink*& first, TLink*& second) const {
  first = second = nullptr;
  if (attached_.empty()) return;
  auto bodyOf = [](TLink* object) -> TLink* {
    if (auto* point = dynamic_cast<TPoint*>(object)) return point->GetBody();
    return dynamic_cast<TMass*>(object);
  };
  // With one object attached both ends are the same body. An end is null when its point has no
  // body or the object is neither a point nor a body.
  first = bodyOf(attached_.front());
  second = bodyOf(attached_.back());
}

// ---- Geometry --------------------------------------------------------------------------------

double TCnstr::PathLength() const {
  double length = 0.0;
  // The legs are summed in attachment order: (0, 0), (3, 4), (3, 10) give 5 + 6 = 11, where
  // EndToEnd would give the offset (3, 10). Fewer than two objects give 0.
  for (size_t i = 1; i < attached_.size(); ++i) {
    const TVector a = WorldPositionOf(attached_[i - 1]);
    const TVector b = WorldPositionOf(attached_[i]);
    length += std::hypot(b.x - a.x, b.y - a.y);
  }
  return length;
}

double TCnstr::AngleDifference() const {
  if (attached_.size() < 2 || primary_ == nullptr) return 0.0;
  TLink* other = attached_.front() != primary_ ? attached_.front() : attached_.back();
  // The sign is the other end minus the primary: a primary at 0.5 and another end at 2.0 give 1.5.
  // The difference is not wrapped to a single turn here.
  return AngleOf(other) - AngleOf(primary_);
}

TVector TCnstr::EndToEnd() const {
  if (attached_.size() < 2) return TVector(0.0, 0.0);
  const TVector a = WorldPositionOf(attached_.front());
  const TVector b = WorldPositionOf(attached_.back());
  return TVector(b.x - a.x, b.y - a.y);
}

void TCnstr::GetLocalToWorldTransform(Transform2D& t) {
  if (primary_ != nullptr && primary_->IsThing())
    static_cast<TThing*>(primary_)->GetLocalToWorldTransform(t);
  else
    t = gIdentityTransform;
}

// ---- Activation ------------------------------------------------------------------------------

void TCnstr::Announce() {
  ForEachLinked(1);
  Changed();
  MarkChanged();
}

uint16_t TCnstr::Activate(uint16_t redraw) {
  // The result is 0 whether or not the constraint was activated, so a caller that needs to know
  // must ask IsActive().
  if (!CanActivate()) return 0;
  active_ = 1;
  if (redraw != 0) Announce();
  return 0;
}

void TCnstr::Deactivate(uint16_t redraw) {
  if (active_ == 0) return;
  active_ = 0;
  if (redraw != 0) Announce();
}

bool TCnstr::IsAlwaysActive() const { return activation_->IsNonZeroConstant(); }

void TCnstr::SetAlwaysActive(uint16_t flag) {
  // A zero flag leaves the formula alone at this level. SetFormulaProperty relies on that: it
  // assigns a condition and then calls this with 0, which must not overwrite it.
  if (flag != 0) activation_->SetConstant(1.0);
}

// ---- Primary quantity and goals --------------------------------------------------------------

const TFormula& TCnstr::PrimaryQuantity() const {
  // The reference returned is to the primary object's own formula, not a copy, so it follows that
  // object's later changes and must not outlive it.
  if (auto* point = dynamic_cast<TPoint*>(primary_)) return *point->LocalRotation();
  if (auto* body = dynamic_cast<TMass*>(primary_)) return *body->Rotation();
  return DefaultPrimaryQuantity();
}

void TCnstr::SetPrimaryQuantity(const TFormula* value) {
  if (value == nullptr) return;
  // Only a point takes the value; with a body or no primary object the call does nothing. Unlike
  // SetPrimaryQuantityValue, this also tells the point that its formula changed.
  if (auto* point = dynamic_cast<TPoint*>(primary_)) {
    point->LocalRotation()->Assign(*value);
    point->FormulaChanged(point->LocalRotation());
  }
}

void TCnstr::SetPrimaryQuantityValue(double value) {
  if (auto* point = dynamic_cast<TPoint*>(primary_)) point->LocalRotation()->StoreConstant(value);
}

void TCnstr::ResizeGoals(int32_t count) {
  // Goals are dropped and added at the end, so those that remain keep their number and contents. A
  // negative count empties the list.
  count = std::max<int32_t>(count, 0);
  while (static_cast<int32_t>(goals_.size()) > count) goals_.pop_back();
  while (static_cast<int32_t>(goals_.size()) < count) goals_.push_back(std::make_unique<TCnstrGoal>());
}

void TCnstr::MarkChanged() {
  Recompute();
  Changed();
}

// ---- Properties ------------------------------------------------------------------------------

TFormula* TCnstr::GetFormulaProperty(uint32_t tag, double* first, double* second,
                                     int32_t* dimension, uint16_t* flag) {
  // Null tells the caller that there is no condition to edit while the constraint is always
  // active.
  if (tag == kTagActivation) return IsAlwaysActive() ? nullptr : activation_.get();
  return TThing::GetFormulaProperty(tag, first, second, dimension, flag);
}

void TCnstr::SetFormulaProperty(uint32_t tag, const TFormula& formula) {
  if (tag != kTagActivation) return TThing::SetFormulaProperty(tag, formula);
  activation_->Assign(formula);
  SetAlwaysActive(0);
}

uint16_t TCnstr::GetShortProperty(uint32_t tag, uint16_t& value, void* extra) {
  if (tag != kTagAlwaysActive) return TThing::GetShortProperty(tag, value, extra);
  value = IsAlwaysActive() ? 1 : 0;
  return 1;
}

void TCnstr::SetShortProperty(uint32_t tag, uint16_t value) {
  if (tag != kTagAlwaysActive) return TThing::SetShortProperty(tag, value);
  activation_->SetConstant(value != 0 ? 1.0 : 0.0);
  // SetAlwaysActive is virtual, so a kind that keeps its own flag, as TUICnstr does, is brought in
  // step with the constant just stored.
  SetAlwaysActive(value);
}

uint16_t TCnstr::GetChoiceProperty(uint32_t tag, int16_t& value, void* extra) {
  if (tag == kTagAlwaysActive) {
    // The two tags are the halves of one choice and answer oppositely: a nonzero constant gives 1
    // here and 0 for kTagActiveWhen.
    value = activation_->IsNonZeroConstant() ? 1 : 0;
    return 1;
  }
  if (tag == kTagActiveWhen) {
    value = activation_->IsNonZeroConstant() ? 0 : 1;
    return 1;
  }
  return TThing::GetChoiceProperty(tag, value, extra);
}

void TCnstr::SelectChoice(uint32_t tag) {
  if (tag == kTagAlwaysActive) return activation_->SetFromPieces("true");
  if (tag == kTagActiveWhen) return activation_->SetFromPieces("false");
  TThing::SelectChoice(tag);
}

void TCnstr::ObjectRemoved(TLink* object) {
  // The related object need not be attached, so it is cleared separately. DetachObject ignores an
  // object that is not in the list.
  if (object == related_) related_ = nullptr;
  DetachObject(object);
  TThing::ObjectRemoved(object);
}
