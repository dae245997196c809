#include "scripting/objects/APIInput.h"

#include <cctype>
#include <cmath>
#include <memory>
#include <string>

#include "core/Failure.h"
#include "inout/inputs/Input.h"
#include "inout/inputs/InputTable.h"
#include "model/Link.h"
#include "model/command/CommandCore.h"
#include "model/world/WorldEditCheck.h"
#include "scripting/document/APIDocument.h"
#include "scripting/host/CallFrame.h"
#include "scripting/objects/ObjectSupport.h"

IMPLEMENT_DYNAMIC(TAPIInput, TAPILink)
IMPLEMENT_DYNAMIC(TAPIInputCollection, TAPIWorldCollection)

namespace {

struct FormatWord {
  uint32_t tag;
  const char* word;
};

constexpr FormatWord kFormats[] = {{MakeTag("  Tx"), "textbox"},
                                   {MakeTag("  Sl"), "slider"},
                                   {MakeTag("  Bt"), "button"},
                                   {MakeTag("  DT"), "table"}};

constexpr uint32_t kValueTag = MakeTag("ipVl");
constexpr uint32_t kMinimumTag = MakeTag("  Mi");
constexpr uint32_t kMaximumTag = MakeTag("  Ma");

// Whether the input's range stays a range with the bound set: a minimum above the maximum (or a
// maximum below the minimum) is refused, as the input's dialog refuses it, rather than turned
// round so that the other bound moves unasked.
bool KeepsOrderedRange(TLink& input, uint32_t tag, double value) {
  if (!std::isfinite(value)) return false;
  double other = 0.0;
  if (tag == kMinimumTag) {
    input.GetNumberProperty(kMaximumTag, other, nullptr);
    return value <= other;
  }
  if (tag == kMaximumTag) {
    input.GetNumberProperty(kMinimumTag, other, nullptr);
    return value >= other;
  }
  return true;
}

}  // namespace

TAPIInput::TAPIInput(TAPICallLog* callLog, TLink* target, TAPIDispatcher* parent)
    : TAPILink(callLog, target, parent) {
  SetTag(kTag);
}

bool TAPIInput::IsKindOfTag(uint32_t tag) const {
  return tag == kTag || TAPILink::IsKindOfTag(tag);
}

const Str31& TAPIInput::GetClassName() const {
  static const Str31 name("TAPIInput");
  return name;
}

TInput* TAPIInput::Input(TAPICallContext& context) const {
  auto* input = static_cast<TInput*>(TargetOfClass(TInput::kClassID));
  if (input == nullptr) context.Fail(kAPINoTarget);
  return input;
}

APIResult TAPIInput::GetTypeName(Str63& name) {
  TAPICallContext context(this, "");
  name = Input(context) != nullptr ? "input" : "undefined";
  return context.Result();
}

APIResult TAPIInput::GetNumber(uint32_t tag, double& value) {
  TAPICallContext context(this, "");
  value = 0.0;
  TInput* input = Input(context);
  if (input == nullptr) return context.Result();
  if (tag == kValueTag) {
    value = input->GetValue();
  } else {
    input->GetNumberProperty(tag, value, nullptr);
  }
  return context.Result();
}

APIResult TAPIInput::SetNumber(uint32_t tag, double value) {
  TAPICallContext context(this, "");
  TInput* input = Input(context);
  if (input == nullptr) return context.Result();
  // The value goes through the input, which keeps it in range and performs it as a command.
  if (tag == kValueTag) {
    input->SetNumberProperty(tag, value);
    return context.Result();
  }
  if (!KeepsOrderedRange(*input, tag, value)) {
    context.Fail(kAPIBadParameter);
    return context.Result();
  }
  if (KeepsNumber(*input, tag, value)) return context.Result();
  // A bound moved past the value brings the value into the new range in the same step, as the
  // input keeps every value it is given inside its range: one Undo gives back both.
  ApplyObjectEdit(*input, [tag, value](TLink& object) {
    auto& edited = static_cast<TInput&>(object);
    edited.SetNumberProperty(tag, value);
    edited.SetValue(edited.GetValue(), false, false);
  });
  return context.Result();
}

APIResult TAPIInput::GetShort(uint32_t tag, int16_t& value) {
  TAPICallContext context(this, "");
  value = 0;
  uint16_t stored = 0;
  if (TInput* input = Input(context)) input->GetShortProperty(tag, stored, nullptr);
  value = static_cast<int16_t>(stored);
  return context.Result();
}

APIResult TAPIInput::SetShort(uint32_t tag, int16_t value) {
  TAPICallContext context(this, "");
  TInput* input = Input(context);
  if (input == nullptr) return context.Result();
  // Step counts and column numbers count up from 0: a negative one would be read as a huge one.
  if (value < 0) {
    context.Fail(kAPIBadParameter);
    return context.Result();
  }
  ApplyShortEdit(*input, tag, static_cast<uint16_t>(value));
  return context.Result();
}

APIResult TAPIInput::GetFlag(uint32_t tag, bool& on) {
  TAPICallContext context(this, "");
  on = false;
  uint16_t value = 0;
  if (TInput* input = Input(context)) input->GetFlagProperty(tag, value, nullptr);
  on = value != 0;
  return context.Result();
}

APIResult TAPIInput::SetFlag(uint32_t tag, bool on) {
  TAPICallContext context(this, "");
  TInput* input = Input(context);
  if (input == nullptr || KeepsFlag(*input, tag, on)) return context.Result();
  ApplyObjectEdit(*input, [tag, on](TLink& object) { object.SetFlagProperty(tag, on ? 1 : 0); });
  return context.Result();
}

APIResult TAPIInput::GetFormat(Str63& word) {
  TAPICallContext context(this, "");
  word = "undefined";
  TInput* input = Input(context);
  if (input == nullptr) return context.Result();
  for (const FormatWord& format : kFormats) {
    int16_t chosen = 0;
    input->GetChoiceProperty(format.tag, chosen, nullptr);
    if (chosen != 0) {
      word = format.word;
      break;
    }
  }
  return context.Result();
}

APIResult TAPIInput::SetFormat(const Str255& word) {
  TAPICallContext context(this, "");
  TInput* input = Input(context);
  if (input == nullptr) return context.Result();
  std::string key(word.Chars(), static_cast<size_t>(word.Length()));
  for (char& c : key)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const FormatWord& format : kFormats) {
    if (key != format.word) continue;
    const uint32_t tag = format.tag;
    ApplyObjectEdit(*input, [tag](TLink& object) { object.SelectChoice(tag); });
    break;
  }
  return context.Result();
}

APIResult TAPIInput::ReadTable(const Str255& path) {
  TAPICallContext context(this, "");
  TInput* input = Input(context);
  if (input == nullptr) return context.Result();
  TWorldDoc* world = WorldOfObject(input);
  const DataTableReader makeRead = GetDataTableReader();
  if (world == nullptr || makeRead == nullptr) return context.Result();
  // As World > Read Data Table: a world that shows a run asks once whether to go back to its
  // start (either answer fails the call), and the read is one command that marks the document
  // and that Undo takes back. A file that cannot be read fails the call; the input keeps its
  // table.
  const std::string file(path.Chars(), static_cast<size_t>(path.Length()));
  try {
    CheckWorldEdit(*world);
    std::unique_ptr<TCommandCore> read = makeRead(*world, *input, file);
    if (read) PerformAtOnce(std::move(read));
  } catch (const QVException&) {
    context.Fail(kAPICallFailed);
  }
  return context.Result();
}

TAPIInputCollection::TAPIInputCollection(TAPICallLog* callLog, TWorldDoc* world,
                                         TAPIDispatcher* parent)
    : TAPIWorldCollection(callLog, world, parent, kTag) {}

const Str31& TAPIInputCollection::GetClassName() const {
  static const Str31 name("TAPIInputCollection");
  return name;
}

bool TAPIInputCollection::Holds(const TLink& object) const {
  return object.IsMemberClass(TInput::kClassID);
}

TAPIDispatcher* TAPIInputCollection::WrapItem(TObject* element) {
  return WrapAs(element, TInput::kClassID, TAPIInput::kTag, true);
}
