/*
 * Carries values both ways between dialog items and the selected world objects. On the way in, an
 * item's kind picks one typed query, the selection is walked with it, and the answers go to the
 * item, closed by the walk's combined flags. On the way out, the item's value becomes a property
 * command that has no targets yet; the caller adds them in a second step, passing back the
 * restriction and condition returned with the command. Both ways share the attached selection,
 * world and class filter, so attaching comes first: without a selection nothing is refreshed, and
 * without a world no command is made.
 */
#include "ui/dialogs/SelectionBinding.h"

#include <algorithm>

#include "core/Failure.h"
#include "model/Formula.h"
#include "model/Link.h"
#include "model/MenuProperty.h"
#include "model/RangedNumber.h"
#include "model/command/FormulaPropertyOp.h"
#include "model/command/PropertyOps.h"
#include "ui/items/EntryList.h"
#include "ui/items/MacDialogItem.h"

namespace {

constexpr int16_t kNamedLinkClass = 517;

// The walk state of one refresh: the or of the objects' flags.
struct TRefreshWalk {
  // Starts at 0 and gains bits only from objects that answered, so it is still 0 at the end when
  // none did.
  int16_t flags = 0;
  int16_t objectFlag = 1;
  // Sets the flag back to 1 before each query, so a flag cleared by one object does not carry over
  // to the next. An object that answers without touching it counts as 1.
  void* Next() {
    objectFlag = 1;
    return &objectFlag;
  }
  // Call this only after a successful query. With two objects answering 0 and 1 the result is 1;
  // an object that gave no answer must not add its preset 1.
  void Answered() { flags = static_cast<int16_t>(flags | objectFlag); }
};

// The range is symmetric: 40000 becomes 32767, and -32768 becomes -32767.
int32_t ClampToShortRange(int32_t value) { return std::clamp(value, -32767, 32767); }

// Shows the object's menu in the item's list: its entries, checked ones marked, and its choice.
void ShowMenu(TEntryList& list, const std::vector<TMenuEntry>& entries, int16_t chosen) {
  list.ClearEntries();
  for (const TMenuEntry& entry : entries) list.AppendEntry(entry.text, entry.checked);
  // An index outside the new entries selects nothing: with three entries, 0 to 2 are kept, while 3
  // or a negative value becomes -1. The check has to follow the appends, since it uses the new
  // count.
  list.SelectEntry(chosen >= 0 && chosen < list.EntryCount() ? chosen : -1);
  list.RedrawEntries();
}

// A number with its range and unit kind from an object that gives them, else the plain number.
bool GetRangedNumber(TLink& object, uint32_t tag, double& value, double& lower, double& upper,
                     int32_t& unitKind) {
  // An object that offers ranged numbers but returns 0 for this tag still gets the plain query
  // below.
  if (auto* const ranged = dynamic_cast<TRangedNumbers*>(&object);
      ranged != nullptr && ranged->GetRangedNumber(tag, value, lower, upper, unitKind) != 0) {
    return true;
  }
  // A number's objects give back a value of their own beside it (a line its unit kind, an
  // input a second number): the extra argument has room and alignment for the largest.
  union {
    int32_t unitKind;
    double second;
  } extra{};
  // What the object writes into extra is dropped and not copied to the caller's unitKind; the
  // plain query is not given the limits either.
  return object.GetNumberProperty(tag, value, &extra) != 0;
}

}  // namespace

// The class test must come before the static_cast, which checks nothing itself. Null and objects
// of other classes simply do not answer.
bool AnswersToTag(TLink* object, uint32_t tag) {
  if (object == nullptr || !object->IsMemberClass(kNamedLinkClass)) return false;
  return static_cast<TNamedLink*>(object)->HasProperty(tag);
}

// Keeps both pointers without copying the vector, so the vector must outlive the binding or be
// replaced by another call. Items are not refreshed here.
void TSelectionBinding::Attach(const std::vector<TLink*>* selection, TActionContext* world) {
  selection_ = selection;
  world_ = world;
}

// A filter of 0 lets restricted items see every object. With any other filter the object is asked
// for its class, so it must not be null.
bool TSelectionBinding::Passes(TLink* object, bool restricted) const {
  return !restricted || classFilter_ == 0 || object->IsMemberClass(classFilter_);
}

// Walks the caller's own vector, so an action must not add to or remove from the selection.
void TSelectionBinding::ForEachSelected(const ObjectAction& action, bool restricted) const {
  if (selection_ == nullptr) return;
  for (TLink* object : *selection_) {
    if (Passes(object, restricted)) action(object);
  }
}

// The class filter is tested first, so match is called only for objects that pass it.
void TSelectionBinding::ForEachSelectedWhere(const ObjectTest& match, const ObjectAction& action,
                                             bool restricted) const {
  if (selection_ == nullptr) return;
  for (TLink* object : *selection_) {
    if (Passes(object, restricted) && match(object)) action(object);
  }
}

// Typed answers are handed over one object at a time for most kinds, while flags, choices and
// menus are first reduced to a single result. The early returns leave the item without its closing
// FinishRefresh call.
void TSelectionBinding::RefreshItem(TMacDialogItem* item, int16_t refreshFlag) const {
  using namespace binding_kind;
  if (item == nullptr || selection_ == nullptr) return;
  const int16_t kind = item->GetBindingKind();
  const uint32_t tag = item->GetPropertyTag();
  const bool restricted = item->IsRestricted() != 0;
  uint32_t condition = TMacDialogItem::kBlankTag;
  const bool hasCondition =
      item->IsMemberClass(kEditItemClass) && item->GetConditionTag(condition);
  // The range 1003 to 1015 also takes in the second flag and the menu; the first flag (3) and both
  // choices (1001, 1002) are not reset. The reset must precede the walk, which delivers the new
  // values.
  if (kind >= kText && kind <= kFill) item->ResetValue();

  TRefreshWalk walk;
  switch (kind) {
    case kFlag:
    case kSecondFlag: {
      if (!IsPropertyTag(tag)) return;
      bool someHave = false;
      bool someLack = false;
      ForEachSelected(
          [&](TLink* object) {
            uint16_t value = 0;
            if (object->GetFlagProperty(tag, value, walk.Next()) == 0) return;
            walk.Answered();
            (value != 0 ? someHave : someLack) = true;
          },
          restricted);
      // Both arguments are true for a mixed selection: values 1 and 0 give true, true. If no
      // object answers, both are false.
      item->ReceiveFlag(someHave, someLack);
      break;
    }
    case kChoice:
    case kActionChoice: {
      const bool choiceRestricted = restricted && item->IsMemberClass(kRestrictableItemClass);
      // Reduces the answers to one state: 1 and 1 give 1, 1 and 0 give 2, and no answer gives 0.
      // Once it is 2 it stays 2, whatever follows. The starting 3 is never handed over.
      int16_t state = 3;
      bool answered = false;
      ForEachSelected(
          [&](TLink* object) {
            int16_t value = 0;
            if (object->GetChoiceProperty(tag, value, walk.Next()) == 0) return;
            walk.Answered();
            if (!answered) {
              state = value;
              answered = true;
            } else if (value != state) {
              state = 2;
            }
          },
          choiceRestricted);
      item->ReceiveChoice(answered ? state : 0);
      break;
    }
    case kText: {
      bool answered = false;
      ForEachSelected(
          [&](TLink* object) {
            Str255 text;
            if (object->GetStringProperty(tag, text, walk.Next()) == 0) return;
            walk.Answered();
            answered = true;
            item->ReceiveText(text);
          },
          restricted);
      // A field no selected object answers for shows nothing: the name of an object that has
      // gone (deleted, cut, or of a world no longer in front) would otherwise stay in it, greyed.
      if (!answered) item->ReceiveText(Str255());
      break;
    }
    case kInteger:
      ForEachSelected(
          [&](TLink* object) {
            int32_t value = 0;
            if (object->GetIntProperty(tag, value, walk.Next()) == 0) return;
            walk.Answered();
            item->ReceiveInteger(value);
          },
          restricted);
      break;
    case kFormula:
      ForEachSelected(
          [&](TLink* object) {
            double lower = kLowestLimit;
            double upper = kHighestLimit;
            // The object fills in the unit kind of its value; none stays the no-value pattern.
            int32_t dimension = static_cast<int32_t>(kNoValuePattern);
            uint16_t flag = 1;
            const TFormula* formula =
                object->GetFormulaProperty(tag, &lower, &upper, &dimension, &flag);
            if (formula == nullptr) return;
            // The formula query takes its own flag variable instead of the walk's, so the value is
            // copied across before Answered combines it.
            walk.objectFlag = static_cast<int16_t>(flag);
            walk.Answered();
            item->ReceiveFormula(formula, lower, upper, static_cast<uint32_t>(dimension));
          },
          restricted);
      break;
    case kNumber: {
      auto refresh = [&](TLink* object) {
        double value = 0.0;
        double lower = kLowestLimit;
        double upper = kHighestLimit;
        int32_t unitKind = static_cast<int32_t>(kNoValuePattern);
        // The walk's flag stays 1 for each object that answers.
        walk.Next();
        if (!GetRangedNumber(*object, tag, value, lower, upper, unitKind)) return;
        walk.Answered();
        item->ReceiveNumber(value, lower, upper, static_cast<uint32_t>(unitKind));
      };
      // The condition narrows the refresh for numbers only; the other kinds walk the selection
      // without it.
      if (hasCondition) {
        ForEachSelectedWhere([&](TLink* object) { return AnswersToTag(object, condition); },
                             refresh, restricted);
      } else {
        ForEachSelected(refresh, restricted);
      }
      break;
    }
    // Both kinds are read with the same query and differ only when committed, where the untagged
    // value gets a command without the tag.
    case kUntaggedValue:
    case kLong:
      ForEachSelected(
          [&](TLink* object) {
            uint32_t value = 0;
            if (object->GetLongProperty(tag, value, walk.Next()) == 0) return;
            walk.Answered();
            item->ReceiveLong(value);
          },
          restricted);
      break;
    case kColour:
      ForEachSelected(
          [&](TLink* object) {
            RGB16Color colour;
            if (object->GetColourProperty(tag, colour, walk.Next()) == 0) return;
            walk.Answered();
            item->ReceiveColour(colour);
          },
          restricted);
      break;
    case kFill:
      ForEachSelected(
          [&](TLink* object) {
            uint16_t value = 0;
            if (object->GetShortProperty(tag, value, walk.Next()) == 0) return;
            walk.Answered();
            item->ReceiveInteger(value);
          },
          restricted);
      break;
    case kMenu: {
      auto* const list = dynamic_cast<TEntryList*>(item);
      if (list == nullptr) return;
      std::vector<TMenuEntry> entries;
      int16_t chosen = -1;
      bool answered = false;
      ForEachSelected(
          [&](TLink* object) {
            auto* const menus = dynamic_cast<TMenuProperties*>(object);
            // The first object that offers the menu wins. The walk still visits the rest, but they
            // are not queried and add nothing to the flags.
            if (answered || menus == nullptr) return;
            if (menus->GetMenuProperty(tag, entries, chosen, walk.Next()) == 0) return;
            walk.Answered();
            answered = true;
          },
          restricted);
      // A query that returned 0 may have left entries behind, so they are dropped before the list
      // is filled.
      if (!answered) entries.clear();
      ShowMenu(*list, entries, answered ? chosen : -1);
      break;
    }
    default:
      return;
  }
  // Runs after all values are delivered, because the combined flags are complete only once the
  // walk has ended.
  item->FinishRefresh(walk.flags, refreshFlag);
}

// A null command means there is nothing to commit, so callers test it before using the other
// fields, which may already be set. The command returned has no targets; AddTargets supplies them.
TSelectionBinding::TItemCommand TSelectionBinding::MakeItemCommand(const TMacDialogItem& item,
                                                                   int16_t commandNumber) const {
  using namespace binding_kind;
  TItemCommand made;
  if (world_ == nullptr) return made;
  const uint32_t tag = item.GetPropertyTag();
  made.restricted = item.IsRestricted() != 0;
  if (item.IsMemberClass(kEditItemClass)) made.hasCondition = item.GetConditionTag(made.conditionTag);
  TActionContext* const world = world_;
  constexpr uint16_t kUndoable = 1;

  switch (item.GetBindingKind()) {
    case kFlag:
    case kSecondFlag: {
      uint16_t value = 0;
      if (!IsPropertyTag(tag) || !item.ReadFlag(value)) return made;
      auto command = std::make_unique<TFlagPropertyOp>();
      command->InitValue(commandNumber, world, kUndoable, tag, value);
      made.command = std::move(command);
      // The command goes to the whole selection, even though a refresh of a restricted item counts
      // only objects that pass the filter.
      made.restricted = false;
      break;
    }
    case kChoice: {
      // The item's tag names the choice it selects; an item turned off selects nothing.
      uint32_t choice = 0;
      if (!item.ReadChoice(choice) || choice == 0) return made;
      auto command = std::make_unique<TChoicePropertyOp>();
      command->InitValue(commandNumber, world, kUndoable, tag);
      made.command = std::move(command);
      // The restriction survives only for items of the restrictable class, matching the test made
      // when a choice is refreshed.
      made.restricted = made.restricted && item.IsMemberClass(kRestrictableItemClass);
      break;
    }
    case kActionChoice: {
      uint32_t choice = 0;
      // Only the low 16 bits decide here: 0x00010000 makes no command, whereas the plain choice
      // above tests all 32 bits.
      if (!item.ReadChoice(choice) || (choice & 0xFFFF) == 0) return made;
      auto command = std::make_unique<TTagActionOp>();
      command->InitValue(commandNumber, world, kUndoable, tag);
      made.command = std::move(command);
      made.restricted = false;
      break;
    }
    case kText: {
      Str255 text;
      if (!item.ReadText(text)) return made;
      auto command = std::make_unique<TStringPropertyOp>();
      command->InitValue(commandNumber, world, kUndoable, tag, text);
      made.command = std::move(command);
      break;
    }
    case kInteger: {
      int32_t value = 0;
      if (!item.ReadInteger(value)) return made;
      auto command = std::make_unique<TIntPropertyOp>();
      // Out-of-range entries are limited rather than wrapped: 40000 is committed as 32767.
      command->InitValue(commandNumber, world, kUndoable, tag, ClampToShortRange(value));
      made.command = std::move(command);
      break;
    }
    case kFormula: {
      TFormula formula;
      if (!item.ReadFormula(formula)) return made;
      auto command = std::make_unique<TFormulaPropertyOp>();
      command->InitValue(commandNumber, world, kUndoable, tag, &formula);
      made.command = std::move(command);
      break;
    }
    case kNumber: {
      double value = 0.0;
      if (!item.ReadNumber(value)) return made;
      auto command = std::make_unique<TNumberPropertyOp>();
      command->InitValue(commandNumber, world, kUndoable, tag, value);
      made.command = std::move(command);
      break;
    }
    case kUntaggedValue: {
      uint32_t value = 0;
      if (!item.ReadLong(value)) return made;
      auto command = std::make_unique<TBlankTagOp>();
      // Keeps the low 16 bits, so 0x00010005 is committed as 5.
      command->InitBlankTag(commandNumber, world, kUndoable, static_cast<uint16_t>(value));
      made.command = std::move(command);
      break;
    }
    case kLong: {
      uint32_t value = 0;
      if (!item.ReadLong(value)) return made;
      auto command = std::make_unique<TLongPropertyOp>();
      command->InitValue(commandNumber, world, kUndoable, tag, value);
      made.command = std::move(command);
      break;
    }
    case kColour: {
      RGB16Color colour;
      if (!item.ReadColour(colour)) return made;
      auto command = std::make_unique<TColourPropertyOp>();
      command->InitValue(commandNumber, world, kUndoable, tag, colour);
      made.command = std::move(command);
      break;
    }
    case kMenu: {
      const auto* const list = dynamic_cast<const TEntryList*>(&item);
      // An item that is not an entry list is treated like a list with no choice: -1, and no
      // command.
      const int32_t chosen = list != nullptr ? list->CurrentEntry() : -1;
      if (chosen < 0) return made;
      auto command = std::make_unique<TMenuPropertyOp>();
      command->InitValue(commandNumber, world, tag, list->EntryText(chosen));
      made.command = std::move(command);
      break;
    }
    case kFill: {
      int32_t value = 0;
      if (!item.ReadInteger(value)) return made;
      auto command = std::make_unique<TShortPropertyOp>();
      // Unlike the integer kind, this wraps: 65537 becomes 1 and -1 becomes 65535.
      command->InitValue(commandNumber, world, kUndoable, tag, static_cast<uint16_t>(value));
      made.command = std::move(command);
      break;
    }
    default:
      break;
  }
  return made;
}

// Targets are added in selection order. Pass the restriction and condition returned by
// MakeItemCommand, not the item's own, since some kinds clear the restriction. Without a condition
// conditionTag is ignored; with one, it applies to commands of every kind. An empty or missing
// selection adds no targets.
void TSelectionBinding::AddTargets(TPropertyOp& command, bool restricted, bool hasCondition,
                                   uint32_t conditionTag) const {
  ForEachSelectedWhere(
      [&](TLink* object) { return !hasCondition || AnswersToTag(object, conditionTag); },
      [&](TLink* object) { command.AddTarget(object); }, restricted);
}
