// Filing of the gear: its own block 5404 (settings and companions), the kind block 5403 (the
// two-point quantity, the rod and the ratio), its record 1310 with the rod in place of the
// activation condition, and the fix-ups that join the gear to its companions.

#include "bodies/points/Point.h"
#include "constraints/Gear.h"
#include "constraints/RecordedQuantities.h"
#include "core/Failure.h"
#include "model/filing/ObjectReader.h"
#include "model/filing/ObjectWriter.h"
#include "model/world/WorldDoc.h"

namespace {

// Writes a gear as several blocks and rebuilds it from them, including the links to its contact
// constraint and contact points. Values are restored as they are read, while links are only
// requested by kind and completed when ResolveReference receives the object. Each write method has
// a read method that must take the same values in the same order. The rod and ratio are also
// offered as recorded values when they are formulas, and counting, writing and displaying them all
// draw on one list.
constexpr int16_t kNoObject = -1;
constexpr int16_t kErrBadData = -25002;
// Reference kinds of block 5404: the contact constraint, then the two contact points.
constexpr uint16_t kRefContact = 1;
// Kinds have meaning only within their block: 1 is the contact constraint in the gear's block but
// the related object in the record, so the block code must be tested before the kind.
constexpr uint16_t kRefFirstPoint = 2;
constexpr uint16_t kRefSecondPoint = 3;
// The related object's reference kind in block 1310, as the constraint root reads it.
constexpr uint16_t kRefRelated = 1;

int32_t IdentifierOf(const TLink* object) {
  return object != nullptr ? object->GetIdentifier() : kNoObject;
}

}  // namespace

// An automatic ratio is brought up to date first, because the kind block files the ratio formula
// as it stands.
void TGear::WriteFields(TObjectWriter& writer) {
  if (IsRatioAutomatic()) ApplyAutomaticRatio();
  writer.WriteBlock(*this, kBlockGear);
  TTwoPointConstraint::WriteFields(writer);
}

// The companions are written after the gear, each only if present. The gear's own block has by
// then named them by identifier, with -1 for an absent one.
void TGear::WriteTo(TObjectWriter& writer, int16_t flag) {
  TTwoPointConstraint::WriteTo(writer, flag);
  if (contact_ != nullptr) contact_->WriteTo(writer, flag);
  if (firstPoint_ != nullptr) firstPoint_->WriteTo(writer, flag);
  if (secondPoint_ != nullptr) secondPoint_->WriteTo(writer, flag);
}

void TGear::WriteKindBlock(TObjectWriter& writer) {
  // The base part comes first here and in ReadKindBlock; the rod and then the ratio follow it.
  // Changing the order on one side only would load one formula into the other.
  TTwoPointConstraint::WriteKindBlock(writer);
  writer.WriteFormula(rod_.get());
  writer.WriteFormula(ratio_.get());
}

void TGear::ReadKindBlock(TObjectReader& reader) {
  TTwoPointConstraint::ReadKindBlock(reader);
  reader.ReadFormula(*rod_);
  reader.ReadFormula(*ratio_);
}

// Files ten values in a fixed order: the activation, six settings, three identifiers. A new
// setting needs a matching read at the same place in ReadBlockContents.
void TGear::WriteBlockContents(int16_t code, TObjectWriter& writer) {
  if (code != kBlockGear) return TTwoPointConstraint::WriteBlockContents(code, writer);
  writer.WriteFormula(&Activation());
  writer.WriteCode(rodAlwaysActive_);
  writer.WriteCode(ratioAutomatic_);
  writer.WriteCode(internal_);
  writer.WriteCode(internalIndex_);
  writer.WriteCode(showCentres_);
  writer.WriteCode(showRod_);
  writer.WriteCode(IdentifierOf(contact_));
  writer.WriteCode(IdentifierOf(firstPoint_));
  writer.WriteCode(IdentifierOf(secondPoint_));
}

uint16_t TGear::ReadBlockContents(int16_t code, TObjectReader& reader) {
  if (code == kBlockRecord) {
    ReadRecord(reader);
    return 1;
  }
  if (code != kBlockGear) return TTwoPointConstraint::ReadBlockContents(code, reader);
  reader.ReadFormula(Activation());
  // The formula was overwritten in place, so the gear has to be told that this quantity is
  // different now.
  QuantityChanged(&Activation());
  // Filed flags are reduced to 0 or 1, so a filed 5 becomes 1.
  rodAlwaysActive_ = reader.ReadInt() != 0 ? 1 : 0;
  ratioAutomatic_ = reader.ReadInt() != 0 ? 1 : 0;
  internal_ = reader.ReadInt() != 0 ? 1 : 0;
  const int32_t index = reader.ReadInt();
  // Only 1 and 2 are kept as the internal gear's index; anything else, such as 3 or -1, becomes 0.
  // The test is made on the full 32-bit value, before the narrowing cast could turn a large number
  // into a valid index.
  internalIndex_ = static_cast<int16_t>(index == 1 || index == 2 ? index : 0);
  showCentres_ = reader.ReadInt() != 0 ? 1 : 0;
  showRod_ = reader.ReadInt() != 0 ? 1 : 0;
  reader.ReadReference(*this, kRefContact);
  reader.ReadReference(*this, kRefFirstPoint);
  reader.ReadReference(*this, kRefSecondPoint);
  return 1;
}

// The constraint record with the rod quantity where other constraints file their activation.
void TGear::WriteRecord(TObjectWriter& writer) {
  // Runs before anything is written, so that the goals counted and written at the end are the
  // prepared ones.
  PrepareGoals();
  writer.WriteCode(IdentifierOf(RelatedObjectQuery()));
  writer.WriteFormula(&PrimaryQuantity());
  writer.WriteFormula(rod_.get());
  writer.WriteCode(GetConditionMode());
  writer.WriteCode(IdentifierOf(GetRelatedObject()));
  writer.WriteFormula(&SecondQuantity());
  WriteAttachedList(writer);
  writer.WriteCode(static_cast<int32_t>(Goals().size()));
  for (const auto& goal : Goals())
    goal->Write(writer);
}

// Mirrors WriteRecord. The leading identifier is dropped, and the related object is taken from the
// reference further on.
void TGear::ReadRecord(TObjectReader& reader) {
  reader.ReadInt();
  TFormula primary;
  reader.ReadFormula(primary);
  // The primary quantity goes through a temporary and is applied only if there is a primary object
  // and the filed value is a formula or a nonzero constant. A filed constant 0 therefore leaves
  // the present quantity alone.
  if (GetPrimaryObject() != nullptr && (primary.IsFormula() || primary.IsNonZeroConstant()))
    SetPrimaryQuantity(&primary);
  reader.ReadFormula(*rod_);
  QuantityChanged(rod_.get());
  SetConditionMode(static_cast<int16_t>(reader.ReadInt()));
  reader.ReadReference(*this, kRefRelated);
  reader.ReadFormula(SecondQuantity());
  ReadAttachedList(reader);
  const int32_t goals = reader.ReadInt();
  if (goals < 0) ThrowFailure(kErrBadData, 0);
  ReadGoals(goals, reader);
  MarkChanged();
}

// An object of the wrong class, or null, fails the dynamic_cast and leaves that companion unset.
// The return for the gear's block is unconditional, so its kinds never reach the base class, where
// the same numbers may mean something else.
void TGear::ResolveReference(TObjectReader& reader, int16_t code, uint16_t kind, TLink* object) {
  if (code == kBlockGear) {
    if (kind == kRefContact) {
      if (auto* contact = dynamic_cast<TGearCnstr*>(object)) SetContact(contact);
    } else if (kind == kRefFirstPoint || kind == kRefSecondPoint) {
      if (auto* point = dynamic_cast<TGearCnstrPoint*>(object))
        SetContactPoint(kind == kRefFirstPoint ? 0 : 1, point);
    }
    return;
  }
  // An attached point found after the companions reaches its contact point when it is attached.
  TTwoPointConstraint::ResolveReference(reader, code, kind, object);
}

// ---- Recorded values -------------------------------------------------------------------------

std::vector<TFormula*> TGear::RecordedQuantities() const {
  std::vector<TFormula*> quantities;
  for (TFormula* quantity : {rod_.get(), ratio_.get()}) {
    // Constants are left out. With a formula for the rod and a constant ratio of 2, the list holds
    // the rod alone and the gear adds one element to the count.
    if (quantity->IsFormula()) quantities.push_back(quantity);
  }
  return quantities;
}

// The number must equal what WriteElements writes, which is why both use RecordedQuantities.
int32_t TGear::CountElements() {
  return TTwoPointConstraint::CountElements() + static_cast<int32_t>(RecordedQuantities().size());
}

void TGear::WriteElements(TObjectWriter& writer) {
  // The gear's own values precede the inherited ones; a reader of the elements depends on that
  // order.
  for (const TFormula* quantity : RecordedQuantities())
    writer.WriteFormula(quantity);
  TTwoPointConstraint::WriteElements(writer);
}

void TGear::FrameChanged(int16_t frame, int16_t first, int16_t last) {
  ShowRecordedQuantities(*this, RecordedQuantities(), frame, first, last, false);
}
