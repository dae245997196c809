#include "model/world/WorldWrites.h"

#ifdef YB_TRIPWIRE

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "core/ClassRegistry.h"
#include "model/filing/ObjectWriter.h"
#include "model/world/WorldDoc.h"
#include "model/world/WorldSettings.h"
#include "platform/win32/DispatchWatch.h"

namespace {

// One object's stored record, as a document holds it.
struct Record {
  const TLink* object = nullptr;
  int16_t identifier = 0;
  int16_t classId = 0;
  std::vector<uint8_t> bytes;
};

using Snapshot = std::map<const TWorldDoc*, std::vector<Record>>;

// The world's own blocks that hold what a user sets: how it runs and what it draws. Its window's
// place and its recorded frames follow the window and the runs, not an edit.
constexpr int16_t kWorldBlocks[] = {kBlockWorldRunSettings, kBlockWorldDrawFlags,
                                    kBlockWorldVectorOption, kBlockWorldAngleSnap};

void WriteWorldBlocks(TLink& world, TObjectWriter& writer, void*) {
  for (int16_t code : kWorldBlocks)
    writer.WriteBlock(world, code);
}

void WriteWholeObject(TLink& object, TObjectWriter& writer, void*) {
  object.WriteTo(writer, 0);
}

struct State {
  std::vector<TWorldDoc*> worlds;
  unsigned long epoch = 1;
  // The records each open watch took when it began, innermost last.
  std::vector<Snapshot> before;
  WorldWritesTrip trip;
  bool judging = false;
  // Sanctioned roads in progress.
  int sanctioned = 0;
};

State& Watched() {
  static State state;
  return state;
}

std::vector<Record> RecordsOf(TWorldDoc& world) {
  std::vector<Record> records;
  records.push_back({&world, world.GetIdentifier(), world.GetClassID(),
                     TakeWrittenBytes(*WriteObjects(nullptr, 1, &world, 2, WriteWorldBlocks,
                                                    nullptr, nullptr))});
  for (TLink* object : world.Objects()) {
    if (object == nullptr || object == &world) continue;
    records.push_back({object, object->GetIdentifier(), object->GetClassID(),
                       TakeWrittenBytes(*WriteObjects(nullptr, 1, object, 2, WriteWholeObject,
                                                      nullptr, nullptr))});
  }
  return records;
}

Snapshot TakeSnapshot() {
  Snapshot snapshot;
  for (TWorldDoc* world : Watched().worlds)
    snapshot.emplace(world, RecordsOf(*world));
  return snapshot;
}

std::string ClassName(int16_t classId) {
  for (int32_t i = 0; i < ClassRegistryCount(); ++i)
    if (ClassInfoAt(i).classId == classId) return ClassInfoAt(i).name;
  return "object of class " + std::to_string(classId);
}

std::string Describe(const Record& record) {
  return ClassName(record.classId) + " " + std::to_string(record.identifier);
}

// What differs between the two records of one world: objects changed, made or gone.
std::string Differences(const std::vector<Record>& before, const std::vector<Record>& after) {
  std::string text;
  auto add = [&text](const std::string& what) { text += (text.empty() ? "" : ", ") + what; };
  for (const Record& old : before) {
    const auto now = std::find_if(after.begin(), after.end(),
                                  [&old](const Record& r) { return r.object == old.object; });
    if (now == after.end()) {
      add(Describe(old) + " gone");
    } else if (now->bytes != old.bytes) {
      add(Describe(old) + " changed");
    }
  }
  for (const Record& made : after) {
    const bool known = std::any_of(before.begin(), before.end(),
                                   [&made](const Record& r) { return r.object == made.object; });
    if (!known) add(Describe(made) + " made");
  }
  return text;
}

void Trip(const std::string& message) {
  State& state = Watched();
  if (state.trip) {
    state.trip(message);
    return;
  }
  std::fprintf(stderr, "%s\n", message.c_str());
  std::abort();
}

// The tripwire's watch on every message a window is sent from a message loop.
void WatchDispatch(bool starting) {
  static std::vector<std::unique_ptr<TWorldWritesWatch>> open;
  if (starting) {
    open.push_back(std::make_unique<TWorldWritesWatch>("a message dispatched to a window"));
  } else if (!open.empty()) {
    open.pop_back();
  }
}

// Whether the messages dispatched to windows are watched when the environment does not say
// (YB_WATCH_MESSAGES=1 or 0).
constexpr bool kMessagesWatchedByDefault = true;

bool MessagesWatched() {
  const char* messages = std::getenv("YB_WATCH_MESSAGES");
  if (messages == nullptr || *messages == '\0') return kMessagesWatchedByDefault;
  return std::string_view(messages) != "0";
}

}  // namespace

void RegisterWatchedWorld(TWorldDoc& world) {
  State& state = Watched();
  // A world made during a watch is not judged by it: the watch holds no records of it.
  state.worlds.push_back(&world);
  SetDispatchWatch(MessagesWatched() ? &WatchDispatch : nullptr);
}

void ForgetWatchedWorld(TWorldDoc& world) {
  State& state = Watched();
  std::erase(state.worlds, &world);
  for (Snapshot& snapshot : state.before) snapshot.erase(&world);
}

void SanctionWorldWrites() {
  ++Watched().epoch;
}

TSanctionedWorldWrites::TSanctionedWorldWrites() {
  ++Watched().sanctioned;
  SanctionWorldWrites();
}

TSanctionedWorldWrites::~TSanctionedWorldWrites() {
  --Watched().sanctioned;
  SanctionWorldWrites();
}

bool WorldWritesWatched() { return true; }

WorldWritesTrip SetWorldWritesTrip(WorldWritesTrip handler) {
  WorldWritesTrip previous = std::move(Watched().trip);
  Watched().trip = std::move(handler);
  return previous;
}

TWorldWritesWatch::TWorldWritesWatch(const char* road)
    : road_(road), unwinding_(std::uncaught_exceptions()) {
  State& state = Watched();
  // Writing the records reads the worlds only; a watch nested in that writing has nothing to add.
  // Inside a sanctioned road nothing is judged.
  if (state.judging || state.sanctioned > 0 || state.worlds.empty()) return;
  state.judging = true;
  try {
    state.before.push_back(TakeSnapshot());
  } catch (...) {
    state.judging = false;
    return;
  }
  state.judging = false;
  epoch_ = state.epoch;
  started_ = true;
}

TWorldWritesWatch::~TWorldWritesWatch() {
  State& state = Watched();
  if (!started_ || state.before.empty()) return;
  const Snapshot before = std::move(state.before.back());
  state.before.pop_back();
  if (std::uncaught_exceptions() > unwinding_ || state.epoch != epoch_) return;
  state.judging = true;
  Snapshot now;
  try {
    now = TakeSnapshot();
  } catch (...) {
    state.judging = false;
    return;
  }
  state.judging = false;
  std::string message;
  for (const auto& [world, records] : now) {
    const auto old = before.find(world);
    if (old == before.end()) continue;
    const std::string changed = Differences(old->second, records);
    if (!changed.empty()) message += (message.empty() ? "" : "; ") + changed;
  }
  if (!message.empty())
    Trip(std::string("A world changed outside a command, by ") + road_ + ": " + message + ".");
}

#else

void RegisterWatchedWorld(TWorldDoc&) {}
void ForgetWatchedWorld(TWorldDoc&) {}
void SanctionWorldWrites() {}
TSanctionedWorldWrites::TSanctionedWorldWrites() = default;
TSanctionedWorldWrites::~TSanctionedWorldWrites() = default;
bool WorldWritesWatched() { return false; }
WorldWritesTrip SetWorldWritesTrip(WorldWritesTrip handler) { return handler; }
TWorldWritesWatch::TWorldWritesWatch(const char* road) : road_(road) {}
TWorldWritesWatch::~TWorldWritesWatch() = default;

#endif
