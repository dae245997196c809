// TMass: properties by tag through the typed property pairs, the set rules that keep mass,
// moment, centre of mass and display in step, and the property change of commands.

#include <algorithm>
#include <cmath>

#include "bodies/Body.h"
#include "bodies/BodyTags.h"
#include "bodies/assembly/AssemblyEntry.h"
#include "core/Failure.h"
#include "model/FieldRange.h"
#include "model/world/WorldDoc.h"

using namespace body_tags;

namespace {

// Below this size a centre-of-mass component reads as exactly 0.
constexpr double kTinyCOM = 1e-18;

}  // namespace

// ---- Flags and choices -----------------------------------------------------------------------

uint16_t TMass::GetFlagProperty(uint32_t tag, uint16_t& value, void* extra) {
  if (tag == kTagTrackOutline) {
    value = trackOutline_;
  } else if (tag == kTagShowCentre) {
    value = showCentreMark_;
  } else if (tag == kTagShowCharge) {
    value = showChargeMark_;
  } else {
    return TVectorMassBase::GetFlagProperty(tag, value, extra);
  }
  return 1;
}

void TMass::SetFlagProperty(uint32_t tag, uint16_t value) {
  if (tag == kTagTrackOutline) {
    trackOutline_ = value;
    // A tracked body needs the world's tracking on.
    if (value != 0) {
      // Only a tracking word of 0 is replaced, so a setting the world already has survives.
      // Turning the outline off again does not turn the world's tracking off.
      if (TWorldDoc* world = GetWorld(); world != nullptr && world->GetTrackingWord() == 0)
        world->SetTrackingWord(4);
    }
  } else if (tag == kTagShowCentre) {
    showCentreMark_ = value;
  } else if (tag == kTagShowCharge) {
    showChargeMark_ = value;
  } else {
    TVectorMassBase::SetFlagProperty(tag, value);
    return;
  }
  Changed();
}

// The two tags are opposite readings of one field, so exactly one of them reports 1 when
// comAutomatic_ is 0 or 1.
uint16_t TMass::GetChoiceProperty(uint32_t tag, int16_t& value, void* extra) {
  if (tag == kTagCOMAutomatic) {
    value = static_cast<int16_t>(comAutomatic_);
  } else if (tag == kTagCOMByUser) {
    value = comAutomatic_ == 0 ? 1 : 0;
  } else {
    return TVectorMassBase::GetChoiceProperty(tag, value, extra);
  }
  return 1;
}

void TMass::SelectChoice(uint32_t tag) {
  if (tag == kTagCOMAutomatic) {
    comAutomatic_ = 1;
    // Both offsets become 0 below, so the flag is written directly, with the result COMChanged
    // would reach. The caches must go as well, since they may still reflect the old offset.
    comOffsetNonZero_ = 0;
    comX_->SetConstant(0.0);
    comY_->SetConstant(0.0);
    comCacheValid_ = 0;
    InvalidateShownTransform();
    ForEachLinked(1);
  } else if (tag == kTagCOMByUser) {
    // The offset stays where it is, so no cached place has to be dropped; only who controls it
    // changes.
    comAutomatic_ = 0;
    ForEachLinked(0);
  } else {
    TVectorMassBase::SelectChoice(tag);
  }
}

// ---- Formula-valued quantities ---------------------------------------------------------------

TFormula* TMass::GetFormulaProperty(uint32_t tag, double* lowest, double* second,
                                    int32_t* dimension, uint16_t* flag) {
  // The bounds of each quantity's range: none, its lowest value, or both ends. A free body with
  // no mass or no moment has nothing to move: no run could take it, so both are above zero. A
  // starting speed is bounded both ways: the dynamics multiplies speeds by speeds, masses and
  // lengths, and beyond kLargestStartSpeed those products leave no room in a number. A place
  // (the body's or its centre of mass's) is bounded both ways by kLargestMagnitude.
  enum class Bound { kNone, kZero, kAboveZero, kSpeed, kPlace };
  // One row ties a tag to its dimension and the kind of range reported for it.
  struct Entry {
    uint32_t tag;
    int32_t dimension;
    Bound bound;
  };
  // A tag without a row here goes to the base class, even if the switch below has a case for it. A
  // new quantity needs both a row and a case, or it would fall to the default and return comY_.
  static constexpr Entry kEntries[] = {{kTagMass, kDimMass, Bound::kAboveZero},
                                       {kTagMoment, kDimMoment, Bound::kAboveZero},
                                       {kTagElasticity, 0, Bound::kZero},
                                       {kTagStaticFriction, 0, Bound::kZero},
                                       {kTagKineticFriction, 0, Bound::kZero},
                                       {kTagFriction, 0, Bound::kZero},
                                       {kTagCharge, kDimCharge, Bound::kNone},
                                       {kTagPosX, kDimLength, Bound::kPlace},
                                       {kTagPosY, kDimLength, Bound::kPlace},
                                       {kTagPosRot, kDimAngle, Bound::kNone},
                                       {kTagVelX, kDimVelocity, Bound::kSpeed},
                                       {kTagVelY, kDimVelocity, Bound::kSpeed},
                                       {kTagVelRot, kDimAngularVelocity, Bound::kSpeed},
                                       {kTagCOMX, kDimLength, Bound::kPlace},
                                       {kTagCOMY, kDimLength, Bound::kPlace}};
  for (const Entry& entry : kEntries) {
    if (entry.tag != tag) continue;
    TFormula* formula = nullptr;
    switch (tag) {
      case kTagMass:
        // Mass and moment go through their getters so that a stale value is computed first; the
        // other formulas are handed out as stored.
        formula = GetMassFormula();
        break;
      case kTagMoment:
        formula = GetMomentFormula();
        break;
      case kTagElasticity:
        formula = elasticity_.get();
        break;
      case kTagStaticFriction:
        formula = staticFriction_.get();
        break;
      case kTagKineticFriction:
      // The joint friction tag reads the kinetic coefficient, though setting it writes both.
      case kTagFriction:
        formula = kineticFriction_.get();
        break;
      case kTagCharge:
        formula = charge_.get();
        break;
      case kTagPosX:
        formula = posX_.get();
        break;
      case kTagPosY:
        formula = posY_.get();
        break;
      case kTagPosRot:
        formula = posRot_.get();
        break;
      case kTagVelX:
        formula = velX_.get();
        break;
      case kTagVelY:
        formula = velY_.get();
        break;
      case kTagVelRot:
        formula = velRot_.get();
        break;
      case kTagCOMX:
        formula = comX_.get();
        break;
      // Only kTagCOMY arrives here, as the other tags in the table have their own case.
      default:
        formula = comY_.get();
        break;
    }
    if (dimension != nullptr) *dimension = entry.dimension;
    // The range outputs are optional, and what does not apply keeps the caller's value. A velocity
    // gets minus and plus kLargestStartSpeed, a mass only a lowest value of kLowestPositive, a
    // friction only 0, and charge or rotation nothing at all. The flag argument is not written for
    // the tags in the table.
    if (entry.bound == Bound::kSpeed || entry.bound == Bound::kPlace) {
      const double largest = entry.bound == Bound::kSpeed ? kLargestStartSpeed : kLargestMagnitude;
      if (lowest != nullptr) *lowest = -largest;
      if (second != nullptr) *second = largest;
    } else if (lowest != nullptr && entry.bound != Bound::kNone) {
      *lowest = entry.bound == Bound::kZero ? 0.0 : kLowestPositive;
    }
    return formula;
  }
  return TVectorMassBase::GetFormulaProperty(tag, lowest, second, dimension, flag);
}

void TMass::AssignQuantity(const TFormula& source, TFormula& target) {
  AssignFormula(source, target);
}

void TMass::SetFormulaProperty(uint32_t tag, const TFormula& source) {
  switch (tag) {
    case kTagPosX:
      AssignQuantity(source, *posX_);
      return;
    case kTagPosY:
      AssignQuantity(source, *posY_);
      return;
    case kTagPosRot:
      AssignQuantity(source, *posRot_);
      return;
    case kTagVelX:
      AssignQuantity(source, *velX_);
      return;
    case kTagVelY:
      AssignQuantity(source, *velY_);
      return;
    case kTagVelRot:
      AssignQuantity(source, *velRot_);
      return;
    case kTagMass:
      // The order matters. SetMassFormula marks the mass valid, so ClearMaterial does not
      // recompute it from the density and overwrite the new number. Density and moment depend on
      // the mass and are dropped before FormulaChanged, which asks for the moment again.
      SetMassFormula(&source);
      ClearMaterial();
      densityValid_ = 0;
      momentValid_ = 0;
      FormulaChanged(mass_.get());
      return;
    case kTagMoment:
      SetMomentFormula(source);
      // With the moment marked as given, a later ComputeMoment keeps this number instead of
      // calculating one. The material stays, because its five numbers include no moment.
      momentGiven_ = 1;
      momentMode_ = kMomentGiven;
      FormulaChanged(moment_.get());
      return;
    case kTagElasticity:
    case kTagStaticFriction:
    case kTagKineticFriction:
    case kTagCharge: {
      TFormula* target = tag == kTagElasticity        ? elasticity_.get()
                         : tag == kTagStaticFriction  ? staticFriction_.get()
                         : tag == kTagKineticFriction ? kineticFriction_.get()
                                                      : charge_.get();
      // The value the body has already keeps it of its material: a field committed as it was
      // shown changes nothing that is saved.
      if (target->Equals(source)) return;
      AssignQuantity(source, *target);
      ClearMaterial();
      return;
    }
    case kTagFriction:
      // Both coefficients must match already; if one differs, both are written and the material is
      // cleared.
      if (staticFriction_->Equals(source) && kineticFriction_->Equals(source)) return;
      AssignQuantity(source, *staticFriction_);
      AssignQuantity(source, *kineticFriction_);
      ClearMaterial();
      return;
    case kTagCOMX:
    case kTagCOMY:
      AssignQuantity(source, tag == kTagCOMX ? *comX_ : *comY_);
      // A nonzero offset fixes the moment at its present value, so that no mode replaces it by a
      // calculated one. An offset of 0 leaves the mode as it is.
      if (source.GetValue() != 0.0) SetMomentMode(kMomentGiven);
      return;
    default:
      TVectorMassBase::SetFormulaProperty(tag, source);
  }
}

void TMass::SetPositionProperty(uint32_t tag, const TFormula& formula, int32_t first,
                                int32_t second) {
  // For these three tags the two extra numbers are ignored and the formula alone decides.
  if (tag == kTagPosX || tag == kTagPosY || tag == kTagPosRot) {
    SetFormulaProperty(tag, formula);
    return;
  }
  TVectorMassBase::SetPositionProperty(tag, formula, first, second);
}

uint16_t TMass::IsPositionProperty(uint32_t tag) {
  if (tag == kTagPosX || tag == kTagPosY || tag == kTagPosRot || tag == kTagCOMX || tag == kTagCOMY)
    return 1;
  return TVectorMassBase::IsPositionProperty(tag);
}

uint16_t TMass::GetPropertyById(int16_t id, TPositionField& field) {
  // Cleared first, so that a caller who ignores the result still sees an unknown id as absent. The
  // other members of the field are then left untouched.
  field.present = 0;
  if (id != kPropertyX && id != kPropertyY) return 0;
  // The field borrows the body's own formula, so a change through it changes the body.
  field.formula = id == kPropertyX ? posX_.get() : posY_.get();
  field.value = field.formula->GetValue();
  field.label = BodyLabel(id == kPropertyX ? 3443 : 3444);
  field.unitKind = kDimLength;
  // The range of the place, as its formula property gives it.
  field.lower = kMagnitudeRange.lowest;
  field.upper = kMagnitudeRange.highest;
  field.present = 1;
  return 1;
}

// Accepts the same two ids as GetPropertyById; 0 means that the id has no tag here.
uint32_t TMass::TagForPropertyId(int16_t id) {
  if (id == kPropertyX) return kTagPosX;
  if (id == kPropertyY) return kTagPosY;
  return 0;
}

// Passes mass_ and moment_ as stored, not through their getters, so a walk computes nothing and
// may meet a number that is out of date.
void TMass::ForEachFormula(FormulaCallback callback, void* context) {
  for (TFormula* formula : {anchorFormula1_.get(), anchorFormula2_.get(), posX_.get(), posY_.get(),
                            posRot_.get(), velX_.get(), velY_.get(), velRot_.get(), mass_.get(),
                            moment_.get(), comX_.get(), comY_.get(), staticFriction_.get(),
                            kineticFriction_.get(), elasticity_.get(), charge_.get()})
    callback(formula, context);
}

void TMass::ForEachPositionFormula(FormulaCallback callback, void* context) {
  for (TFormula* formula : {posX_.get(), posY_.get(), posRot_.get()})
    callback(formula, context);
}

// The caller provides room for three pointers, filled in the order x, y, rotation; the formulas
// stay the body's.
void TMass::GetPositionFormulas(TFormula* out[3]) const {
  out[0] = posX_.get();
  out[1] = posY_.get();
  out[2] = posRot_.get();
}

// The formula is recognised by its address, so it must be the body's own member; a copy would only
// reach the general notice at the end. Null stands for an unspecified change and just tells the
// linked objects.
void TMass::FormulaChanged(TFormula* formula) {
  if (formula == nullptr) {
    ForEachLinked(1);
    return;
  }
  if (formula == posX_.get() || formula == posY_.get() || formula == posRot_.get()) {
    // Both cached places are dropped before the linked objects are told, so that what they read
    // back is worked out from the new position.
    InvalidateShownTransform();
    InvalidateScreenCache();
    ForEachLinked(1);
    return;
  }
  if (formula == comX_.get() || formula == comY_.get()) {
    // COMChanged tells the linked objects itself; going on from here would tell them twice.
    COMChanged();
    return;
  }
  if (formula == charge_.get()) UpdateChargeSign();
  // Called for its side effect, not its result: a stale moment is recomputed before the linked
  // objects hear of the change.
  if (formula == moment_.get() || formula == mass_.get()) GetMomentMode();
  ForEachLinked(1);
}

void TMass::ChangeProperty(uint32_t tagOrId, const TFormula* source, TAssemblySolver* assembly) {
  const bool isX = tagOrId == kTagPosX || tagOrId == static_cast<uint32_t>(kPropertyX);
  const bool isY = tagOrId == kTagPosY || tagOrId == static_cast<uint32_t>(kPropertyY);
  if (isX || isY || tagOrId == kTagPosRot) {
    if (source == nullptr) return;
    // The transform and position are read before the assignment, because the frame below must
    // describe the place the body is leaving. Moving x from 2 to 5 gives a frame at 2 and a value
    // of 5.
    const Transform2D shown = GetShownTransform();
    const TVector3 position = GetPositionValues();
    const double value = source->GetValue();
    TFormula& target = isX ? *posX_ : isY ? *posY_ : *posRot_;
    AssignQuantity(*source, target);
    // The assembly is asked only for a constant target and only when a solver is given; otherwise
    // the assignment is the whole change.
    if (target.IsFormula() || assembly == nullptr) return;
    const Frame2D frame(position.x, position.y, position.r, shown.cosine, shown.sine);
    if (isX)
      FailIfError(AssemblyXLock(assembly, this, frame, value));
    else if (isY)
      FailIfError(AssemblyYLock(assembly, this, frame, value));
    else
      FailIfError(AssemblyAngleLock(assembly, this, frame, value));
    return;
  }
  if (tagOrId == kTagTwx) return;
  if (tagOrId == kTagCOMX || tagOrId == kTagCOMY) {
    // Only the number is used, so a formula given for the centre of mass ends up as a constant. A
    // null source counts as 0 here, while for the other tags it changes nothing.
    const double value = source != nullptr ? source->GetValue() : 0.0;
    SetRealProperty(tagOrId, &value);
    return;
  }
  if (source != nullptr) SetFormulaProperty(tagOrId, *source);
}

// ---- Real numbers, short integers and colours ------------------------------------------------

uint16_t TMass::GetRealProperty(uint32_t tag, double& value, double& lowest, int32_t& dimension,
                                uint16_t& editable) {
  // Writes only the outputs that apply: the area sets neither lowest nor editable, and the centre
  // of mass sets no lowest. Callers must therefore initialise them.
  if (tag == kTagArea) {
    value = GetArea();
    dimension = kDimArea;
    return 1;
  }
  if (tag == kTagDensity) {
    value = GetDensity();
    // A body of density 0 has no mass.
    lowest = kLowestPositive;
    dimension = kDimDensity;
    editable = mass_->IsFormula() ? 0 : 1;
    return 1;
  }
  if (tag == kTagCOMX || tag == kTagCOMY) {
    const TVector com = GetCOMVector();
    value = tag == kTagCOMX ? com.x : com.y;
    // Rounding residue such as 1e-19 is shown as 0; the stored formula is not changed.
    if (std::fabs(value) <= kTinyCOM) value = 0.0;
    dimension = kDimLength;
    editable = comAutomatic_ == 0 ? 1 : 0;
    return 1;
  }
  return 0;
}

void TMass::SetRealProperty(uint32_t tag, const double* value) {
  if (tag == kTagDensity && value != nullptr) {
    SetDensityGiven(*value);
    return;
  }
  // Area can be read but not written here, so it is ignored along with unknown tags and a null
  // value.
  if ((tag != kTagCOMX && tag != kTagCOMY) || value == nullptr) return;
  // Both components are written back as constants. Setting x to 3 on an offset of (1, 2) stores
  // (3, 2), and a formula in the untouched component is replaced by its current value.
  TVector com = GetCOMVector();
  (tag == kTagCOMX ? com.x : com.y) = *value;
  SetCOMConstants(com);
  if (*value != 0.0) SetMomentMode(kMomentGiven);
  // Setting a component takes the centre of mass out of automatic mode, even when the number is 0.
  // COMChanged follows the writes because it derives the offset flag from them.
  comAutomatic_ = 0;
  COMChanged();
}

void TMass::SetDensityGiven(double density) {
  // A mass written as a formula decides the density, which is then shown but not editable; a
  // density below zero would give a negative mass.
  if (mass_->IsFormula() || !(density >= 0.0)) return;
  // ClearMaterial would not do here: it marks the mass as given, whereas now the density must
  // decide it. With an area of 2, a density of 3 gives a mass of 6, and later area changes go on
  // from that density.
  material_ = 0;
  massGiven_ = 0;
  SetDensity(density);
  SetMass(GetArea() * GetDensity());
  // Dropped before FormulaChanged, which works the moment out again from the new mass unless it is
  // given.
  momentValid_ = 0;
  FormulaChanged(mass_.get());
}

uint16_t TMass::GetNumberProperty(uint32_t tag, double& value, void* extra) {
  // These start at 0 because GetRealProperty may leave them unset; they are discarded, as this
  // caller wants only the value.
  double lowest = 0.0;
  int32_t dimension = 0;
  uint16_t editable = 0;
  if (GetRealProperty(tag, value, lowest, dimension, editable) != 0) return 1;
  return TVectorMassBase::GetNumberProperty(tag, value, extra);
}

uint16_t TMass::GetRangedNumber(uint32_t tag, double& value, double& lowest, double& highest,
                                int32_t& unitKind) {
  uint16_t editable = 0;
  if (GetRealProperty(tag, value, lowest, unitKind, editable) == 0) return 0;
  // The upper limit is written for the three size tags alone; for another tag the caller's number
  // stands. A tag GetRealProperty does not know returns 0 without asking the base class.
  if (tag == kTagWidth || tag == kTagHeight || tag == kTagRadius) highest = kLargestBodySize;
  return 1;
}

void TMass::SetNumberProperty(uint32_t tag, const double& value) {
  if (tag == kTagCOMX || tag == kTagCOMY || tag == kTagDensity) {
    SetRealProperty(tag, &value);
    return;
  }
  TVectorMassBase::SetNumberProperty(tag, value);
}

uint16_t TMass::GetShortProperty(uint32_t tag, uint16_t& value, void* extra) {
  if (tag == kTagPenSize) {
    value = static_cast<uint16_t>(penSize_);
  } else if (tag == kTagMaterial) {
    // Reading the material can change the body: if its numbers no longer match the resource,
    // CheckMaterial clears the material and the mass becomes a given one.
    value = static_cast<uint16_t>(CheckMaterial());
  } else if (tag == kTagMomentMode) {
    value = static_cast<uint16_t>(GetMomentMode());
  } else if (tag == kTagFillPattern) {
    // 0 means no fill, so pattern numbers start at 1.
    value = filled_ != 0 ? static_cast<uint16_t>(GetPatternIndex()) : 0;
  } else {
    return TVectorMassBase::GetShortProperty(tag, value, extra);
  }
  return 1;
}

void TMass::SetShortProperty(uint32_t tag, uint16_t value) {
  const auto number = static_cast<int16_t>(value);
  if (tag == kTagPenSize) {
    penSize_ = number;
    Changed();
  } else if (tag == kTagFillPattern) {
    // Only the fill flag is cleared; the chosen pattern is remembered for when filling returns.
    if (number == 0) {
      filled_ = 0;
    } else {
      SetPatternIndex(number);
      filled_ = 1;
    }
    Changed();
  } else if (tag == kTagMaterial) {
    // Stored before the call, because ApplyMaterial returns at once while material_ is 0. If the
    // resource cannot be read, ApplyMaterial sets it back to 0.
    material_ = number;
    ApplyMaterial(number);
    ForEachLinked(1);
  } else if (tag == kTagMomentMode) {
    // A mode other than kMomentGiven only marks the moment as stale; the number is computed when
    // it is next asked for.
    SetMomentMode(number);
    ForEachLinked(1);
  } else {
    TVectorMassBase::SetShortProperty(tag, value);
  }
}

namespace {
// Must name the same tags as the short getter and setter above; one missing here would reach the
// base class when used as a long.
bool IsShortChoiceTag(uint32_t tag) {
  return tag == kTagPenSize || tag == kTagFillPattern || tag == kTagMaterial ||
         tag == kTagMomentMode;
}
}  // namespace

uint16_t TMass::GetLongProperty(uint32_t tag, uint32_t& value, void* extra) {
  if (!IsShortChoiceTag(tag)) return TVectorMassBase::GetLongProperty(tag, value, extra);
  uint16_t shortValue = 0;
  GetShortProperty(tag, shortValue, extra);
  // Goes through the signed short to keep the sign: 65535 is -1 as a short and becomes 0xFFFFFFFF,
  // not 0x0000FFFF.
  value = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(shortValue)));
  return 1;
}

void TMass::SetLongProperty(uint32_t tag, uint32_t value) {
  if (!IsShortChoiceTag(tag)) {
    TVectorMassBase::SetLongProperty(tag, value);
    return;
  }
  // Only the low 16 bits survive, so 0x10002 arrives as 2.
  SetShortProperty(tag, static_cast<uint16_t>(value));
}

int16_t TMass::GetPatternIndex() const {
  const int16_t* table = PatternTable();
  if (table == nullptr || fillPattern_ == nullptr) return 1;
  // The distance between the pointers counts table entries, so a pointer to the third entry gives
  // 3. Without a table or a pattern the answer is 1.
  return static_cast<int16_t>(fillPattern_ - table + 1);
}

void TMass::SetPatternIndex(int16_t index) {
  // The pointer must stay inside the table whatever number a caller or a file gives.
  const int16_t* table = PatternTable();
  if (table == nullptr) return;
  // An index of 0 or -4 picks the first entry, and one above kBodyPatternCount the last.
  fillPattern_ = table + (std::clamp<int16_t>(index, 1, kBodyPatternCount) - 1);
}

uint16_t TMass::GetColourProperty(uint32_t tag, RGB16Color& value, void* extra) {
  if (tag != kTagFillColour) return TVectorMassBase::GetColourProperty(tag, value, extra);
  value = colour_;
  return 1;
}

void TMass::SetColourProperty(uint32_t tag, const RGB16Color& value) {
  if (tag != kTagFillColour) {
    TVectorMassBase::SetColourProperty(tag, value);
    return;
  }
  colour_ = value;
  Changed();
}

// ---- Centre of mass --------------------------------------------------------------------------

void TMass::UpdateCentroid() {
  if (centroidValid_ == 0) centroidValid_ = 1;
}

void TMass::COMChanged() {
  // Depends on the new offsets, so callers must write comX_ and comY_ before coming here. One
  // nonzero component is enough to set the flag.
  comOffsetNonZero_ = comX_->GetValue() == 0.0 && comY_->GetValue() == 0.0 ? 0 : 1;
  InvalidateShownTransform();
  comCacheValid_ = 0;
  // Comes last, so that linked objects asking back find the flag and caches already renewed.
  ForEachLinked(1);
}

// Writes the numbers only. The caller has to follow with COMChanged, or the flag and the cached
// transform keep the old offset.
void TMass::SetCOMConstants(const TVector& offset) {
  comX_->SetConstant(offset.x);
  comY_->SetConstant(offset.y);
}

void TMass::GetCOMFormulas(TFormula*& x, TFormula*& y) {
  UpdateCentroid();
  x = comX_.get();
  y = comY_.get();
}

TVector TMass::GetCOMVector() {
  UpdateCentroid();
  // A copy of the current values, unlike GetCOMFormulas, which hands out the live formulas.
  return {comX_->GetValue(), comY_->GetValue()};
}
