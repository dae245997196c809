#pragma once
// A watch on every message a message loop dispatches: called with true before the message is
// delivered and with false after it, also when its delivery ends by an exception. One for the
// thread; null, the default, watches nothing. The program's test builds may watch what a message
// changes of a document (model/world/WorldWrites.h).

using DispatchWatchFunction = void (*)(bool starting);
void SetDispatchWatch(DispatchWatchFunction watch);
