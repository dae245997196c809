#pragma once
// The test builds' tripwire on a world's stored state. A world may change only inside a command
// the command handler performs, undoes or redoes, by a run bringing its objects to a frame, or by
// a document read into it; those roads say so (`SanctionWorldWrites`). A watch put around a road
// that may do anything (a script's call of a member, a message dispatched to a window) compares
// every live world's stored records before and after it: when they differ and no sanctioned road
// ran meanwhile, the road changed a world behind the commands' back, and the tripwire fails the
// program, naming the road and the objects it changed. Every script call is watched, and every
// message dispatched to a window unless the environment sets YB_WATCH_MESSAGES=0.
//
// Compiled in only where YB_TRIPWIRE is defined (the test builds); elsewhere every function
// here does nothing and costs nothing.

#include <functional>
#include <string>

class TWorldDoc;

// A world takes part from when it is made until it goes.
void RegisterWatchedWorld(TWorldDoc& world);
void ForgetWatchedWorld(TWorldDoc& world);

// Says that a sanctioned road is changing worlds: a watch around it judges nothing.
void SanctionWorldWrites();

// A sanctioned road that dispatches messages while it works (a command tracking the mouse
// before it performs, a question asked inside it): no watch judges while it lasts.
class TSanctionedWorldWrites {
 public:
  TSanctionedWorldWrites();
  ~TSanctionedWorldWrites();
  TSanctionedWorldWrites(const TSanctionedWorldWrites&) = delete;
  TSanctionedWorldWrites& operator=(const TSanctionedWorldWrites&) = delete;
};

// Whether the tripwire is compiled in.
bool WorldWritesWatched();

// What happens when the tripwire trips: by default the message goes to standard error and the
// program aborts, so that the test that took the road fails. A test that expects a trip replaces
// it for a while; the previous handler is given back.
using WorldWritesTrip = std::function<void(const std::string& message)>;
WorldWritesTrip SetWorldWritesTrip(WorldWritesTrip handler);

// Watches the road for the time it lives. `road` names it in the message (kept, not copied).
class TWorldWritesWatch {
 public:
  explicit TWorldWritesWatch(const char* road);
  ~TWorldWritesWatch();
  TWorldWritesWatch(const TWorldWritesWatch&) = delete;
  TWorldWritesWatch& operator=(const TWorldWritesWatch&) = delete;


 private:
  const char* road_;
  unsigned long epoch_ = 0;
  // A road that ends by a failure is not judged: what it began is the failure handler's to give
  // back, and the watch would read the world half way.
  int unwinding_ = 0;
  bool started_ = false;
};
