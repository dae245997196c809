// Field groups and the common part of the field constraints: own blocks, the settings command,
// the display name, the ground body and group of a field, and registration.

#include "constraints/Field.h"

#include <cstdio>
#include <string>

#include "bodies/Background.h"
#include "constraints/CollisionGroup.h"
#include "core/ClassRegistry.h"
#include "core/Failure.h"
#include "core/MenuCommands.h"
#include "core/Resources.h"
#include "model/FieldRange.h"
#include "model/world/RunFieldCheck.h"
#include "model/filing/ObjectReader.h"
#include "model/filing/ObjectWriter.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldEditCheck.h"

namespace {

// Block 1310's reference kind of the related object.
constexpr uint16_t kRefRelated = 1;

TFieldCnstr::SettingsCommandMaker& SettingsMaker() {
  static TFieldCnstr::SettingsCommandMaker maker = nullptr;
  return maker;
}

}  // namespace

// ---- 1. Field groups ---------------------------------------------------------------------------

void TFieldGroup::Initialize() {
  TGroup::Initialize();
  // Zero stands for no own block. TFieldGroupOf sets its code after this call; set any earlier,
  // the code would be wiped here.
  ownBlock_ = 0;
}

uint16_t TFieldGroup::ReadBlockContents(int16_t code, TObjectReader& reader) {
  // The test for zero keeps a group without an own block from claiming code 0, which would equal
  // its unset ownBlock_.
  if (code != ownBlock_ || ownBlock_ == 0) return TGroup::ReadBlockContents(code, reader);
  ReadOwnBlock(reader);
  return 1;
}

void TFieldGroup::WriteBlockContents(int16_t code, TObjectWriter& writer) {
  if (code != ownBlock_ || ownBlock_ == 0) return TGroup::WriteBlockContents(code, writer);
  WriteOwnBlock(writer);
}

// The own block first; the group's members follow in block 1800.
void TFieldGroup::WriteFields(TObjectWriter& writer) {
  if (ownBlock_ != 0) writer.WriteBlock(*this, ownBlock_);
  TGroup::WriteFields(writer);
}

// ---- 2. Field constraint base ------------------------------------------------------------------

void TFieldCnstr::SetSettingsCommandMaker(SettingsCommandMaker maker) { SettingsMaker() = maker; }

void TFieldCnstr::Initialize() {
  TUICnstr::Initialize();
  // Zero in either field means the kind has none. A kind must therefore set its codes after
  // calling this, as TCustomCnstr does.
  ownBlock_ = 0;
  menuCommand_ = 0;
}

uint16_t TFieldCnstr::GetRangedNumber(uint32_t tag, double& value, double& lowest,
                                      double& highest, int32_t&) {
  // DescribeNumber is the gate: for a tag the kind lacks the answer is 0 and the outputs stay as
  // the caller left them.
  FieldNumberInfo info;
  if (!DescribeNumber(tag, info)) return 0;
  double second = 0.0;
  GetNumberProperty(tag, value, &second);
  lowest = kMagnitudeRange.lowest;
  highest = kMagnitudeRange.highest;
  return 1;
}

namespace {

// The constants of every kind, with the words a message uses for them; a kind describes only
// its own.
struct FieldConstant {
  uint32_t tag;
  const char* words;
};
// The order here is the order of checking, and RunRefusal reports only the first constant out of
// range. It does not check a constant that is missing from this table.
constexpr FieldConstant kFieldConstants[] = {
    {kTagLineGravity, "gravity"},
    {kTagPlanetaryConstant, "planetary gravity constant"},
    {kTagElectConstant, "electrostatic constant"},
    {kTagAirLinearCoefficient, "air resistance coefficient"},
    {kTagAirQuadraticCoefficient, "air resistance coefficient"},
};

}  // namespace

std::string TFieldCnstr::RunRefusal() {
  for (const FieldConstant& constant : kFieldConstants) {
    FieldNumberInfo info;
    // A constant the kind in force does not use is kept for later and stops nothing.
    if (!DescribeNumber(constant.tag, info) || info.applicable == 0) continue;
    double value = 0.0;
    double lowest = 0.0;
    double highest = 0.0;
    int32_t unitKind = 0;
    GetRangedNumber(constant.tag, value, lowest, highest, unitKind);
    if (CheckInRange(value, TFieldRange{lowest, highest}) == 0) continue;
    // Room for the worst case: 77 fixed characters, 26 for the longest words and three numbers of
    // up to 13 (-1.23457e+308) make 142, plus the terminator. Longer words or a longer sentence
    // need a new sum, as snprintf cuts what does not fit.
    char text[160];
    std::snprintf(text, sizeof text,
                  "has a %s of %.6g; it must be from %.6g to %.6g. Change it in the World menu's "
                  "Force Fields.",
                  constant.words, value, lowest, highest);
    return text;
  }
  return {};
}

uint16_t TFieldCnstr::GetStringProperty(uint32_t tag, Str255& value, void* extra) {
  if (tag != kTagRunRefusal) return TUICnstr::GetStringProperty(tag, value, extra);
  // Answers 1 even when nothing is wrong: the empty text, not the result, says that the field can
  // run.
  value = Str255(RunRefusal().c_str());
  return 1;
}

Str255 TFieldCnstr::GetDisplayName() const {
  Str255 open, close;
  GetIndString(open, kFieldNamePunctuation, 1);
  GetIndString(close, kFieldNamePunctuation, 2);
  Str255 name = GetName();
  name.Append(open);
  name.Append(GetNumberText());
  name.Append(close);
  return name;
}

// A player only watches, and a running world takes no edits: neither opens a field's settings.
static bool RefusesSettings(const TWorldDoc& world) {
  return world.GetPlayerMode() != 0 || world.FirstRunningCommand() != nullptr;
}

void TFieldCnstr::DoSetupMenus() {
  TUICnstr::DoSetupMenus();
  if (menuCommand_ == 0) return;
  const TWorldDoc* world = WorldOf(*this);
  EnableMenuCommand(menuCommand_, !IsMemoryLow() && world != nullptr && !RefusesSettings(*world));
}

std::unique_ptr<TCommandCore> TFieldCnstr::DoObjectMenuCommand(int16_t command, bool& handled) {
  if (command != menuCommand_ || command == 0)
    return TUICnstr::DoObjectMenuCommand(command, handled);
  // Set before the refusals below, so a refused command counts as taken even though null comes
  // back.
  handled = true;
  TWorldDoc* world = WorldOf(*this);
  if (world == nullptr || RefusesSettings(*world)) return nullptr;
  CheckWorldEdit(*world);
  // Ownership of the maker's raw pointer passes to the caller. Null, from a missing maker or from
  // the maker itself, becomes an empty pointer with handled still true.
  return std::unique_ptr<TCommandCore>(
      SettingsMaker() != nullptr ? SettingsMaker()(command, *this) : nullptr);
}

uint16_t TFieldCnstr::ReadBlockContents(int16_t code, TObjectReader& reader) {
  const uint16_t handled = TUICnstr::ReadBlockContents(code, reader);
  if (code == ownBlock_ && ownBlock_ != 0) MarkChanged();
  return handled;
}

void TFieldCnstr::ResolveReference(TObjectReader& reader, int16_t code, uint16_t kind,
                                   TLink* object) {
  TUICnstr::ResolveReference(reader, code, kind, object);
  // Makes the same link for a group read back that SetFieldGroup makes for one set directly;
  // references of other blocks and kinds get the base's treatment alone.
  if (code == kBlockRecord && kind == kRefRelated && object != nullptr) AddDependent(object);
}

void TFieldCnstr::SetFieldGroup(TGroup* group) {
  // The old group has to be unlinked while the field still points to it: after SetRelatedObject
  // this method could no longer reach it. Setting the same group again skips the removal.
  if (GetRelatedObject() != nullptr && GetRelatedObject() != group)
    RemoveDependent(GetRelatedObject());
  SetRelatedObject(group);
  AddDependent(group);
  MarkChanged();
}

TLink* TFieldCnstr::GroundBody() const {
  TWorldDoc* world = WorldOf(*this);
  if (world == nullptr) return nullptr;
  // The ground is looked up as the world's object number 0. The class test turns away anything
  // else under that number, so callers get either a TZeroMass or null.
  TLink* ground = world->FindObject(0);
  return IsKindOfSafe(ground, TZeroMass::kClassID) ? ground : nullptr;
}

TGroup* TFieldCnstr::FieldGroup() const {
  TLink* related = GetRelatedObject();
  return IsKindOfSafe(related, TGroup::kClassID) ? static_cast<TGroup*>(related) : nullptr;
}

TCnstrGoal* TFieldCnstr::FieldGoal(int32_t index) {
  // Kind goals sit after the extra goals, and positions count from 1: with 2 extra goals, index 1
  // is position 3. In a list of 4 goals, index 3 gives position 5 and the answer is null.
  const int32_t position = GetExtraGoals() + index;
  if (position < 1 || position > static_cast<int32_t>(Goals().size())) return nullptr;
  return &Goal(position);
}

void TFieldCnstr::SetGoalText(TCnstrGoal& goal, const Str255& text) {
  goal.SetFormattedText(text, nullptr, 0);
}

Str255 TFieldCnstr::NumberText(double value) {
  Str255 text;
  FormatDoubleText(value, text);
  return text;
}

// ---- Registration ------------------------------------------------------------------------------

void RegisterFieldClasses() {
  // The four field groups are instances of one template, each with its own class id and
  // CreateObject, so each needs its own entry. Tag, id, creator and size in an entry must belong
  // to the same class.
  RegisterClassInfo("TCollisionGroup", kCollisionGroupTag, TCollisionGroup::kClassID,
                    TCollisionGroup::CreateObject, sizeof(TCollisionGroup));
  RegisterClassInfo("TGravGroup", kGravGroupTag, TGravGroup::kClassID, TGravGroup::CreateObject,
                    sizeof(TGravGroup));
  RegisterClassInfo("TAirGroup", kAirGroupTag, TAirGroup::kClassID, TAirGroup::CreateObject,
                    sizeof(TAirGroup));
  RegisterClassInfo("TElectGroup", kElectGroupTag, TElectGroup::kClassID,
                    TElectGroup::CreateObject, sizeof(TElectGroup));
  RegisterClassInfo("TCustomGroup", kCustomGroupTag, TCustomGroup::kClassID,
                    TCustomGroup::CreateObject, sizeof(TCustomGroup));
  RegisterClassInfo("TGravCnstr", kGravFieldTag, TGravCnstr::kClassID, TGravCnstr::CreateObject,
                    sizeof(TGravCnstr));
  RegisterClassInfo("TAirCnstr", kAirFieldTag, TAirCnstr::kClassID, TAirCnstr::CreateObject,
                    sizeof(TAirCnstr));
  RegisterClassInfo("TElectCnstr", kElectFieldTag, TElectCnstr::kClassID,
                    TElectCnstr::CreateObject, sizeof(TElectCnstr));
  RegisterClassInfo("TCustomCnstr", kCustomFieldTag, TCustomCnstr::kClassID,
                    TCustomCnstr::CreateObject, sizeof(TCustomCnstr));
}
