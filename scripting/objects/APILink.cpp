/*
 * Gives scripts a wrapper around one world object and a collection that finds such objects in a
 * list. A script call opens a call context, narrows the target to the class it needs, then either
 * records a failure code in the context or works on the model object, and returns the context's
 * result. Settings stay in the model object, so the getters read them afresh, while the setters
 * pass a function to the edit helpers instead of changing the object directly. The collection
 * walks its list on each lookup and keeps no index, so positions follow the list's present order.
 */
#include "scripting/objects/APILink.h"

#include <algorithm>

#include "bodies/Background.h"
#include "bodies/Body.h"
#include "bodies/points/Point.h"
#include "constraints/Constraint.h"
#include "constraints/Field.h"
#include "core/List.h"
#include "inout/gadgets/Gadget.h"
#include "inout/inputs/Input.h"
#include "inout/meters/Output.h"
#include "model/Link.h"
#include "model/world/WorldDoc.h"
#include "scripting/host/CallFrame.h"
#include "scripting/objects/ObjectSupport.h"

IMPLEMENT_DYNAMIC(TAPILink, TAPIDispatcher)
IMPLEMENT_DYNAMIC(TAPILinkCollection, TAPICollection)

namespace {

// This tag only labels the edit in SetName, as the name itself goes through TNamedLink. The two
// tags below also select the flag that is read or written.
constexpr uint32_t kTagName = MakeTag("name");
constexpr uint32_t kTagShow = MakeTag("show");
constexpr uint32_t kTagShowName = MakeTag("shoN");
// The point that scripts never see among a world's objects.
constexpr int16_t kHiddenPointIdentifier = 10012;

}  // namespace

TAPILink::TAPILink() {
  SetTag(kTag);
}

// A derived wrapper sets its own tag after this constructor has run, as TAPIInput does, so the
// most derived tag is the one that stays.
TAPILink::TAPILink(TAPICallLog* callLog, TLink* target, TAPIDispatcher* parent)
    : TAPIDispatcher(callLog, target, parent) {
  SetTag(kTag);
}

// The link is told to forget its script object while the target can still be reached. A wrapper
// without a target has nothing to release.
TAPILink::~TAPILink() {
  if (bound() && Link() != nullptr) Link()->ForgetAPIObject();
}

bool TAPILink::IsKindOfTag(uint32_t tag) const {
  return tag == kTag || TAPIDispatcher::IsKindOfTag(tag);
}

const Str31& TAPILink::GetClassName() const {
  static const Str31 name("TAPILink");
  return name;
}

// Null stands for both a missing target and one of another class, so callers need a single test. A
// non-null result is what makes their static_cast to that class valid.
TLink* TAPILink::TargetOfClass(int16_t classID) const {
  return IsKindOfSafe(Link(), classID) ? Link() : nullptr;
}

APIResult TAPILink::GetTypeName(Str63& name) {
  TAPICallContext context(this, "");
  if (TargetOfClass(TLink::kClassID) == nullptr) {
    name = "undefined";
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  name = "link";
  return context.Result();
}

// On failure the caller's string is left as it was, unlike GetTypeName, which writes "undefined"
// as well as failing.
APIResult TAPILink::GetName(Str255& name) {
  TAPICallContext context(this, "");
  auto* named = static_cast<TNamedLink*>(TargetOfClass(TNamedLink::kClassID));
  if (named == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  name = named->GetName();
  return context.Result();
}

APIResult TAPILink::SetName(const Str255& name) {
  TAPICallContext context(this, "");
  auto* named = static_cast<TNamedLink*>(TargetOfClass(TNamedLink::kClassID));
  if (named == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  // The name it has already changes nothing.
  const Str255& kept = named->GetName();
  // The lengths are compared first, so std::equal never reads past the new name. The comparison is
  // exact: "Rope" to "rope" counts as a change and becomes an edit.
  if (kept.Length() == name.Length() &&
      std::equal(kept.Chars(), kept.Chars() + kept.Length(), name.Chars()))
    return context.Result();
  // As one undoable step of the world, which draws it again: a shown name changes on the screen.
  // Named for its tag, as the object's dialog changes it: a run never reads a name, so a world
  // at a later frame takes it without asking and keeps its run.
  ApplyTaggedEdit(*named, kTagName,
                  [name](TLink& object) { static_cast<TNamedLink&>(object).SetName(name); });
  return context.Result();
}

APIResult TAPILink::GetID(int16_t& id) {
  TAPICallContext context(this, "");
  TLink* link = TargetOfClass(TLink::kClassID);
  if (link == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  id = link->GetIdentifier();
  return context.Result();
}

APIResult TAPILink::GetFlag(uint32_t tag, bool& value) {
  TAPICallContext context(this, "");
  TLink* link = TargetOfClass(TDisplayLink::kClassID);
  if (link == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  // The flag starts at 1, so an object that leaves it untouched reads as on.
  uint16_t flag = 1;
  uint16_t attribute = 1;
  link->GetFlagProperty(tag, flag, &attribute);
  value = flag != 0;
  return context.Result();
}

APIResult TAPILink::SetFlag(uint32_t tag, bool value) {
  TAPICallContext context(this, "");
  TLink* link = TargetOfClass(TDisplayLink::kClassID);
  if (link == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  if (KeepsFlag(*link, tag, value)) return context.Result();
  // Named for its tag: what is only shown (the object, its name) is taken at a later frame
  // without asking, since the run never reads it.
  ApplyTaggedEdit(*link, tag, [tag, value](TLink& object) {
    object.SetFlagProperty(tag, value ? 1 : 0);
    object.ForEachLinked(0);
  });
  return context.Result();
}

// The four calls below open no context of their own: GetFlag and SetFlag open it, check the target
// and report the failure.
APIResult TAPILink::GetShown(bool& shown) {
  return GetFlag(kTagShow, shown);
}
APIResult TAPILink::SetShown(bool shown) {
  return SetFlag(kTagShow, shown);
}
APIResult TAPILink::GetNameShown(bool& shown) {
  return GetFlag(kTagShowName, shown);
}
APIResult TAPILink::SetNameShown(bool shown) {
  return SetFlag(kTagShowName, shown);
}

// The first matching class decides. Constraints are tested by their general class, so a field
// constraint also reads as "constraint" here, although IsScriptVisibleObject admits only lockable
// ones.
APIResult TAPILink::GetKind(Str63& kind) {
  TAPICallContext context(this, "");
  const TLink* link = Link();
  if (IsKindOfSafe(link, TMass::kClassID)) {
    kind = "body";
  } else if (IsKindOfSafe(link, TPoint::kClassID)) {
    kind = "point";
  } else if (IsKindOfSafe(link, TCnstr::kClassID)) {
    kind = "constraint";
  } else if (IsKindOfSafe(link, TInput::kClassID)) {
    kind = "input";
  } else if (IsKindOfSafe(link, TOutput::kClassID)) {
    kind = "output";
  } else {
    kind = "undefined";
    context.Fail(kAPINoTarget);
  }
  return context.Result();
}

APIResult TAPILink::GetFrameValue(uint32_t tag, int16_t& value) {
  TAPICallContext context(this, "");
  TLink* gadget = TargetOfClass(TGadget::kClassID);
  if (gadget == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  uint16_t stored = 0;
  uint16_t attribute = 1;
  gadget->GetShortProperty(tag, stored, &attribute);
  value = static_cast<int16_t>(stored);
  return context.Result();
}

APIResult TAPILink::SetFrameValue(uint32_t tag, int16_t value) {
  TAPICallContext context(this, "");
  TLink* gadget = TargetOfClass(TGadget::kClassID);
  if (gadget == nullptr) {
    context.Fail(kAPINoTarget);
    return context.Result();
  }
  // The property is stored unsigned, so a negative value is refused before the cast: -1 would
  // otherwise be stored as 65535.
  if (value < 0) {
    context.Fail(kAPIBadParameter);
    return context.Result();
  }
  ApplyObjectEdit(*gadget, [tag, value](TLink& object) {
    object.SetShortProperty(tag, static_cast<uint16_t>(value));
  });
  return context.Result();
}

// The base constructor takes only the list, so the call log and the parent are attached here.
TAPILinkCollection::TAPILinkCollection(TAPICallLog* callLog, TList* list, TAPIDispatcher* parent)
    : TAPICollection(list) {
  SetCallLog(callLog);
  AttachToParent(parent);
  SetTag(kTag);
}

bool TAPILinkCollection::IsKindOfTag(uint32_t tag) const {
  return tag == kTag || TAPICollection::IsKindOfTag(tag);
}

const Str31& TAPILinkCollection::GetClassName() const {
  static const Str31 name("TAPILinkCollection");
  return name;
}

// An identifier of 0 hides an object whatever its class. The body test returns at once, so a zero
// mass is rejected without reaching the later tests.
bool TAPILinkCollection::IsScriptVisibleObject(const TObject* object) {
  if (!IsKindOfSafe(object, TLink::kClassID)) return false;
  const auto* link = static_cast<const TLink*>(object);
  if (link->GetIdentifier() == 0) return false;
  if (link->IsMemberClass(TMass::kClassID)) return !link->IsMemberClass(TZeroMass::kClassID);
  // Of constraints only the built-in kinds, forces and torques: custom and field constraints
  // are the world's own workings.
  if (link->IsMemberClass(TLockableCnstr::kClassID)) return true;
  if (link->IsMemberClass(TPoint::kClassID))
    return !link->IsMemberClass(TCOMPoint::kClassID) &&
           link->GetIdentifier() != kHiddenPointIdentifier;
  return link->IsMemberClass(TInput::kClassID) || link->IsMemberClass(TOutput::kClassID);
}

// The link supplies its own wrapper, which lets its class choose the wrapper's type. It is given
// the collection's parent, not the collection, as its parent. An element that is not a link gives
// null.
TAPIDispatcher* TAPILinkCollection::WrapItem(TObject* element) {
  if (!IsKindOfSafe(element, TLink::kClassID)) return nullptr;
  return static_cast<TAPIDispatcher*>(static_cast<TLink*>(element)->GetAPIObject(parent()));
}

APIResult TAPILinkCollection::Count(int32_t* count) {
  TAPICallContext context(this, "");
  *count = 0;
  if (bound() || List() == nullptr) return context.Result();
  // Only a world's list is filtered; another list reports its plain count.
  if (!IsKindOfSafe(List(), TWorldDoc::kClassID)) {
    *count = List()->GetCount();
    return context.Result();
  }
  for (int32_t p = 1; p <= List()->GetCount(); ++p)
    if (IsScriptVisibleObject(List()->At(p))) ++*count;
  return context.Result();
}

APIResult TAPILinkCollection::Item(int16_t index, TAPIDispatcher** item) {
  TAPICallContext context(this, "");
  *item = nullptr;
  // An index outside the list leaves the item null without failing the call, and so does one past
  // the last visible object.
  if (bound() || List() == nullptr || index < 1 || index > List()->GetCount())
    return context.Result();
  // The index counts visible objects, not list positions. With a hidden point at 1, a body at 2, a
  // zero mass at 3 and an input at 4, index 2 gives the input.
  int32_t seen = 0;
  for (int32_t p = 1; p <= List()->GetCount(); ++p) {
    TObject* element = List()->At(p);
    if (!IsScriptVisibleObject(element)) continue;
    if (++seen == index) {
      *item = WrapItem(element);
      break;
    }
  }
  return context.Result();
}

namespace {

// Goes by class alone, without the identifier tests of IsScriptVisibleObject. An unknown kind tag
// matches nothing, so ItemOfKind then ends with a null item.
bool IsOfKind(const TObject* object, uint32_t kindTag) {
  switch (kindTag) {
    case MakeTag("mass"):
      return IsKindOfSafe(object, TMass::kClassID) && !IsKindOfSafe(object, TZeroMass::kClassID);
    case MakeTag("poin"):
      return IsKindOfSafe(object, TPoint::kClassID) && !IsKindOfSafe(object, TCOMPoint::kClassID);
    case MakeTag("UICn"):
      return IsKindOfSafe(object, TCnstr::kClassID) && !IsKindOfSafe(object, TFieldCnstr::kClassID);
    case MakeTag("inpt"):
      return IsKindOfSafe(object, TInput::kClassID);
    case MakeTag("oupt"):
      return IsKindOfSafe(object, TOutput::kClassID);
    default:
      return false;
  }
}

}  // namespace

APIResult TAPILinkCollection::ItemOfKind(int16_t index, uint32_t kindTag, TAPIDispatcher** item) {
  TAPICallContext context(this, "");
  *item = nullptr;
  if (bound() || List() == nullptr || index < 1 || index > List()->GetCount())
    return context.Result();
  int32_t remaining = index;
  for (int32_t p = 1; p <= List()->GetCount(); ++p) {
    TObject* element = List()->At(p);
    // The count drops only on a match, because && skips the decrement otherwise. For index 2 of
    // "mass" in body, point, body, it goes from 2 to 1, stays at 1 for the point and reaches 0 at
    // the third element.
    if (IsOfKind(element, kindTag) && --remaining == 0) {
      *item = WrapItem(element);
      break;
    }
  }
  return context.Result();
}
