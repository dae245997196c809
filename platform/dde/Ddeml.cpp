/*
 * Carries DDE conversations between the programs of one user over Unix stream sockets. A
 * registered service is a listening socket file in a private directory; a client lists that
 * directory, connects and waits for the server to confirm the names. The server side runs from the
 * message loop: ready sockets are accepted or read into an inbox, and whole frames go to the
 * instance's callback, whose answer is sent back. A client transaction sends one frame and blocks
 * for its answer. Handles are keys into the tables of one Library, whose lock is released before a
 * callback runs, as callbacks call these functions again.
 */
#include "platform/dde/Ddeml.h"

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/dde/DdeFrame.h"
#include "platform/dde/SocketCleanup.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Message.h"
#include "platform/win32/Timer.h"

namespace {

// How long a client waits for a server to answer a connect.
constexpr int32_t kConnectTimeout = 5000;
// How often the deadlines of waiting connections are looked at while any wait, and a listener
// left for want of descriptors is tried again.
constexpr UINT kCheckInterval = 500;

// One text shared by everybody who asked for it, in whatever case; the first spelling is kept.
// Adding "Sales" and then "SALES" gives the same handle twice, with the text "Sales" and the count
// 2.
struct StringEntry {
  std::string text;
  int32_t count = 0;
};

// Owns its listening descriptor, its socket file and one count of its name; unregistering gives up
// all three.
struct Service {
  HSZ name = 0;
  std::string path;
  int fd = -1;
};

struct Instance {
  DdeCallback callback;
  uint32_t flags = 0;
  uint32_t lastError = DMLERR_NO_ERROR;
  std::vector<Service> services;
  // Stays 0 for a client-only instance, which has no message source to remove.
  int32_t source = 0;
  bool listenerPaused = false;  // no descriptor was left for the last connection
};

// One end of a connection. It owns the descriptor, which EndConversation closes, and holds one
// count each of its service and topic strings once they are set. A client's conversation is also
// busy while a transaction waits for its answer.
struct Conversation {
  uint32_t instance = 0;
  int fd = -1;
  bool server = false;
  bool confirmed = false;
  bool busy = false;  // its callback runs: nothing more is read from it meanwhile
  bool refusedAsBusy = false;  // its last execute or poke came while a DdeBusyScope lived
  HSZ service = 0;
  HSZ topic = 0;
  std::vector<uint8_t> inbox;
  uint32_t lateAcks = 0;  // answers of transactions whose wait timed out
  DWORD deadline = 0;     // a server's: when it is dropped if its connect has not come
};

// The library's tables; one lock guards them, never held while a callback runs.
struct Library {
  // Not recursive: functions named Locked expect the caller to hold it, while the others take it
  // themselves and would deadlock if called with it held.
  std::mutex lock;
  std::map<uint32_t, Instance> instances;
  std::map<HSZ, StringEntry> strings;
  std::map<HDDEDATA, std::vector<uint8_t>> data;
  std::map<HCONV, Conversation> conversations;
  // The counters start above 0, so that 0 can mean "none" for every kind of handle.
  uint32_t nextInstance = 1;
  HSZ nextString = 1;
  // Starts past 16 bits, so a data handle does not look like the 16-bit flags that answer an
  // execute or a poke.
  HDDEDATA nextData = 0x10000;
  HCONV nextConversation = 1;
  UINT_PTR checkTimer = 0;  // the thread timer that checks the deadlines, 0 while none runs
};

Library& Lib() {
  static Library library;
  return library;
}

std::string Lower(std::string text) {
  // The cast keeps a byte above 127 from reaching tolower as a negative number, for which its
  // behaviour is undefined.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Each call adds one count, also when the text is already there, and so needs one release. Because
// equal names share a handle, callers can compare names by comparing handles.
HSZ AddStringLocked(Library& lib, const std::string& text) {
  for (auto& [handle, entry] : lib.strings) {
    if (Lower(entry.text) == Lower(text)) {
      ++entry.count;
      return handle;
    }
  }
  const HSZ handle = lib.nextString++;
  lib.strings[handle] = StringEntry{text, 1};
  return handle;
}

// An unknown handle is ignored, 0 included, so a conversation whose names were never set can be
// ended like any other.
void ReleaseStringLocked(Library& lib, HSZ handle) {
  const auto it = lib.strings.find(handle);
  if (it == lib.strings.end()) return;
  if (--it->second.count <= 0) lib.strings.erase(it);
}

// Takes the lock itself. Code that already holds it writes lastError directly instead.
void SetError(uint32_t instance, uint32_t error) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  const auto it = lib.instances.find(instance);
  if (it != lib.instances.end()) it->second.lastError = error;
}

bool PeerIsThisUser(int fd) {
  // The kernel supplies these credentials for the connected socket, so nothing the peer sends has
  // a part in the answer. A failed query counts as another user.
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == geteuid();
}

bool SendAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished peer
    // into an error here; without it SIGPIPE would end the program.
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool SendFrame(int fd, const DdeFrame& frame) {
  return SendAll(fd, EncodeDdeFrame(frame));
}

// Reads what is there into the inbox; false when the peer is gone.
bool ReadAvailable(int fd, std::vector<uint8_t>& inbox) {
  uint8_t chunk[65536];
  // One read is enough even when more is waiting, as the next poll reports the socket again.
  // MSG_DONTWAIT lets ServeInstance call this with the lock held.
  const ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
  if (n == 0) return false;
  // These errors only mean that nothing could be read now; the peer is still there.
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  inbox.insert(inbox.end(), chunk, chunk + n);
  return true;
}

int32_t MillisecondsLeft(std::chrono::steady_clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      end - std::chrono::steady_clock::now()).count();
  // Never negative, as poll takes a negative timeout as waiting without end.
  return left > 0 ? static_cast<int32_t>(left) : 0;
}

enum class WaitOutcome { kFrame, kTimeout, kLost };

// Waits for the next whole frame on a descriptor that nobody else reads.
WaitOutcome WaitForFrame(int fd, std::vector<uint8_t>& inbox, int32_t timeout, DdeFrame* frame) {
  // The end is fixed once, so a peer that sends its frame in small pieces cannot stretch the wait.
  // The inbox is decoded before each poll, and a frame already held is returned even with a
  // timeout of 0.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
  for (;;) {
    size_t used = 0;
    switch (DecodeDdeFrame(inbox.data(), inbox.size(), frame, &used)) {
      case DdeFrameStatus::kBad:
        return WaitOutcome::kLost;
      case DdeFrameStatus::kComplete:
        // Only this frame's bytes go; the start of a following one stays for the next call.
        inbox.erase(inbox.begin(), inbox.begin() + static_cast<std::ptrdiff_t>(used));
        return WaitOutcome::kFrame;
      case DdeFrameStatus::kIncomplete:
        break;
    }
    pollfd watched{fd, POLLIN, 0};
    const int ready = poll(&watched, 1, MillisecondsLeft(end));
    // An interrupted poll goes round again with the time that is left.
    if (ready < 0 && errno != EINTR) return WaitOutcome::kLost;
    if (ready == 0) return WaitOutcome::kTimeout;
    if (ready > 0 && !ReadAvailable(fd, inbox)) return WaitOutcome::kLost;
  }
}

// The start of the socket files of a service: its lower-case name, characters outside a safe set
// as %XX, and a dot. Every process that registers the service has a file of its own, the process
// number following the dot, as several programs may offer one service.
std::string SocketFilePrefix(const std::string& service) {
  // "My App" becomes "my%20app.". As dots, slashes and the percent sign are escaped too, the
  // closing dot marks the end of the name: the prefix "app." does not match a file of "app2".
  static const char kHex[] = "0123456789ABCDEF";
  std::string name;
  for (const char c : Lower(service)) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '_' || c == '-') {
      name += c;
    } else {
      name += '%';
      name += kHex[u >> 4];
      name += kHex[u & 15];
    }
  }
  return name + ".";
}

bool IsSocketFile(const std::string& name) {
  // More than five characters, so that a bare ".sock" does not count.
  return name.size() > 5 && name.compare(name.size() - 5, 5, ".sock") == 0;
}

bool MakeAddress(const std::string& path, sockaddr_un* address) {
  *address = sockaddr_un{};
  address->sun_family = AF_UNIX;
  // A path that leaves no room for the closing zero is refused, as a cut one would name another
  // file.
  if (path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Returns a descriptor the caller must close, or -1. The user is checked from this side too, so a
// client does not talk to another user's server.
int ConnectTo(const std::string& path) {
  sockaddr_un address;
  if (!MakeAddress(path, &address)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      !PeerIsThisUser(fd)) {
    close(fd);
    return -1;
  }
  return fd;
}

int ListenAt(const std::string& path) {
  sockaddr_un address;
  if (!MakeAddress(path, &address)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // A file left by a server that is gone is taken over; a live server keeps its name.
    const int live = errno == EADDRINUSE ? ConnectTo(path) : -1;
    // ECONNREFUSED from the trial connect means that the file is there but nobody listens on it.
    // Only then is it removed and the name bound again; any other failure leaves the file alone.
    if (live >= 0 || errno != ECONNREFUSED) {
      if (live >= 0) close(live);
      close(fd);
      return -1;
    }
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      return -1;
    }
  }
  // Comes before listen, as no client can connect until then and so none gets in under wider
  // permissions.
  chmod(path.c_str(), 0600);
  if (listen(fd, 16) != 0) {
    close(fd);
    unlink(path.c_str());
    return -1;
  }
  return fd;
}

// Gives out a copy, so that the callback can run without the lock and outlives an instance that is
// removed meanwhile.
DdeCallback CallbackOf(uint32_t instance) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  const auto it = lib.instances.find(instance);
  return it != lib.instances.end() ? it->second.callback : DdeCallback{};
}

// Ends a conversation; the own side's callback hears of it when `notify` and it was confirmed.
void EndConversation(HCONV handle, bool notify) {
  // Ending a conversation twice does nothing the second time, so callers need not know whether a
  // callback has already ended it.
  Library& lib = Lib();
  DdeCallback callback;
  {
    std::lock_guard guard(lib.lock);
    const auto it = lib.conversations.find(handle);
    if (it == lib.conversations.end()) return;
    Conversation& conversation = it->second;
    close(conversation.fd);
    ReleaseStringLocked(lib, conversation.service);
    ReleaseStringLocked(lib, conversation.topic);
    const bool confirmed = conversation.confirmed;
    const auto instance = lib.instances.find(conversation.instance);
    if (notify && confirmed && instance != lib.instances.end()) callback = instance->second.callback;
    // A descriptor is free again: a listener left for want of one may accept once more.
    if (instance != lib.instances.end()) instance->second.listenerPaused = false;
    lib.conversations.erase(it);
  }
  // By now the entry is gone and the lock is free: the callback may call back into the library,
  // and finds that the conversation no longer exists.
  if (callback) callback(XTYP_DISCONNECT, 0, handle, 0, 0, 0, 0, 0);
}

// The table takes over the descriptor. The names and the confirmed mark are filled in later, by
// ServeConnect for a server and DdeConnect for a client.
HCONV AddConversation(uint32_t instance, int fd, bool server) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  const HCONV handle = lib.nextConversation++;
  Conversation conversation;
  conversation.instance = instance;
  conversation.fd = fd;
  conversation.server = server;
  if (server) conversation.deadline = GetTickCount() + kDdeConnectDeadline;
  lib.conversations[handle] = std::move(conversation);
  return handle;
}

// The first pair of a wildcard answer, as texts; false when it lists none.
bool FirstPair(HDDEDATA answer, std::string* service, std::string* topic) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  const auto it = lib.data.find(answer);
  // The answer is an array of handles, service before topic, and only its first two are used. A
  // list that opens with 0 fails at the lookup below, since 0 is never given out. The texts are
  // copied because the caller frees the answer next.
  if (it == lib.data.end() || it->second.size() < 2 * sizeof(HSZ)) return false;
  HSZ pair[2];
  std::memcpy(pair, it->second.data(), sizeof pair);
  const auto s = lib.strings.find(pair[0]);
  const auto t = lib.strings.find(pair[1]);
  if (s == lib.strings.end() || t == lib.strings.end()) return false;
  *service = s->second.text;
  *topic = t->second.text;
  return true;
}

// Asks the callback whether a connect is welcome. With both names given, a nonzero answer accepts
// them; with a name missing, the callback lists pairs and the first one becomes the conversation's
// names. A refusal is sent to the client before the socket closes.
void ServeConnect(HCONV handle, uint32_t instance, int fd, const DdeFrame& frame) {
  const DdeCallback callback = CallbackOf(instance);
  HSZ service = frame.hasService ? DdeCreateStringHandle(instance, frame.service.c_str(), CP_WINANSI) : 0;
  HSZ topic = frame.hasTopic ? DdeCreateStringHandle(instance, frame.topic.c_str(), CP_WINANSI) : 0;
  bool accepted = false;
  std::string serviceName = frame.service;
  std::string topicName = frame.topic;
  if (callback && frame.hasService && frame.hasTopic) {
    accepted = callback(XTYP_CONNECT, 0, 0, topic, service, 0, 0, 0) != 0;
  } else if (callback) {
    const HDDEDATA answer = callback(XTYP_WILDCONNECT, CF_TEXT, 0, topic, service, 0, 0, 0);
    accepted = answer != 0 && FirstPair(answer, &serviceName, &topicName);
    if (answer != 0) DdeFreeDataHandle(answer);
  }
  // These handles were made only for the callback. The conversation takes counts of its own below,
  // perhaps for other names after a wildcard.
  DdeFreeStringHandle(instance, service);
  DdeFreeStringHandle(instance, topic);
  if (!accepted) {
    SendFrame(fd, DdeFrame::Of(DdeFrameType::kRefused));
    EndConversation(handle, false);
    return;
  }
  const DdeFrame reply = DdeFrame::Names(DdeFrameType::kConnected, &serviceName, &topicName);
  {
    Library& lib = Lib();
    std::lock_guard guard(lib.lock);
    const auto it = lib.conversations.find(handle);
    // The callback may have ended the conversation, and then there is nobody to answer.
    if (it == lib.conversations.end()) return;
    it->second.service = AddStringLocked(lib, serviceName);
    it->second.topic = AddStringLocked(lib, topicName);
    it->second.confirmed = true;
    service = it->second.service;
    topic = it->second.topic;
  }
  // The reply leaves before the callback hears of the conversation, so the client reads kConnected
  // ahead of whatever the callback sets off. If sending fails the callback is not told of an end,
  // as it never learned of a start.
  if (!SendFrame(fd, reply)) {
    EndConversation(handle, false);
    return;
  }
  callback(XTYP_CONNECT_CONFIRM, 0, handle, topic, service, 0, 0, 0);
}

// A registered format travels by its name; the receiver takes its own number for that name.
void PutFormat(DdeFrame& frame, uint32_t format) {
  frame.format = format;
  frame.formatName.clear();
  // Numbers below 0xC000 mean the same in every process and need no name. Should the name lookup
  // fail, the number alone is sent.
  if (format < 0xC000) return;
  char name[256];
  const int32_t length = GetClipboardFormatName(format, name, sizeof name);
  if (length > 0) frame.formatName.assign(name, static_cast<size_t>(length));
}

// The reverse of PutFormat: a format sent as 0xC001 may become 0xC005 here, as long as both stand
// for the same name.
uint32_t FormatOf(const DdeFrame& frame) {
  return frame.formatName.empty() ? frame.format : RegisterClipboardFormat(frame.formatName.c_str());
}

// A count and not a flag, so that scopes can nest: the program is busy until the last one ends. It
// is used without the lock, so scopes belong on the thread that serves the conversations.
int32_t& BusyScopes() {
  static int32_t scopes = 0;
  return scopes;
}

// Runs an execute, poke or request through the server's callback and sends its answer.
void ServeTransaction(HCONV handle, uint32_t instance, int fd, const DdeFrame& frame) {
  const bool request = frame.type == DdeFrameType::kRequest;
  // Requests are still answered while a busy scope lives; only executes and pokes are turned away.
  const bool refused = !request && BusyScopes() > 0;
  const DdeCallback callback = refused ? DdeCallback() : CallbackOf(instance);
  HSZ topic = 0;
  {
    Library& lib = Lib();
    std::lock_guard guard(lib.lock);
    const auto it = lib.conversations.find(handle);
    if (it == lib.conversations.end()) return;
    // A callback may run a message loop or a transaction of its own. The mark keeps those from
    // starting a second transaction on this conversation before the first is answered.
    it->second.busy = true;
    if (!request) it->second.refusedAsBusy = refused;
    topic = it->second.topic;
  }
  const uint32_t type = frame.type == DdeFrameType::kExecute ? XTYP_EXECUTE
                        : request                            ? XTYP_REQUEST
                                                             : XTYP_POKE;
  const HSZ item = type == XTYP_EXECUTE ? 0 : DdeCreateStringHandle(instance, frame.item.c_str(), CP_WINANSI);
  const uint32_t format = FormatOf(frame);
  // The callback only borrows this handle; it is freed as soon as the callback returns.
  const HDDEDATA data = request ? 0
                                : DdeCreateDataHandle(instance, frame.data.data(),
                                                      static_cast<uint32_t>(frame.data.size()), 0, item,
                                                      format, 0);
  // A refused transaction never reaches the callback, and an instance without one answers 0.
  const HDDEDATA answer = refused    ? DDE_FBUSY
                          : callback ? callback(type, format, handle, topic, item, data, 0, 0)
                                     : 0;
  if (data != 0) DdeFreeDataHandle(data);
  DdeFreeStringHandle(instance, item);
  DdeFrame reply = DdeFrame::Of(request ? DdeFrameType::kData : DdeFrameType::kAck);
  if (request) {
    PutFormat(reply, format);
    if (answer != 0) {
      // Tells an answer of zero bytes from no answer at all. The handle a request returns passes
      // to this function, which copies its bytes and frees it.
      reply.result = 1;
      reply.data.resize(DdeGetData(answer, nullptr, 0, 0));
      DdeGetData(answer, reply.data.data(), static_cast<uint32_t>(reply.data.size()), 0);
      DdeFreeDataHandle(answer);
    }
  } else {
    // Only the low 16 bits are answer flags; the rest is not sent.
    reply.result = static_cast<uint32_t>(answer & 0xFFFF);
  }
  {
    Library& lib = Lib();
    std::lock_guard guard(lib.lock);
    const auto it = lib.conversations.find(handle);
    if (it == lib.conversations.end()) return;  // ended by the callback
    it->second.busy = false;
  }
  if (!SendFrame(fd, reply)) EndConversation(handle, true);
}

// Reads a server-side conversation and serves its whole frames; a bad frame or a lost peer ends it.
void ServeConversation(HCONV handle) {
  // One read may bring several frames, so this goes on until the inbox holds no whole one.
  // Everything is looked up anew on each turn, because the callback may have ended the
  // conversation in between.
  for (;;) {
    Library& lib = Lib();
    DdeFrame frame;
    int fd = -1;
    uint32_t instance = 0;
    bool confirmed = false;
    bool server = false;
    DdeFrameStatus status = DdeFrameStatus::kIncomplete;
    {
      std::lock_guard guard(lib.lock);
      const auto it = lib.conversations.find(handle);
      // When busy, the bytes stay in the inbox; the call that is serving the conversation comes
      // round to them after its callback returns.
      if (it == lib.conversations.end() || it->second.busy) return;
      Conversation& conversation = it->second;
      fd = conversation.fd;
      instance = conversation.instance;
      confirmed = conversation.confirmed;
      server = conversation.server;
      size_t used = 0;
      status = DecodeDdeFrame(conversation.inbox.data(), conversation.inbox.size(), &frame, &used);
      if (status == DdeFrameStatus::kComplete)
        conversation.inbox.erase(conversation.inbox.begin(),
                                 conversation.inbox.begin() + static_cast<std::ptrdiff_t>(used));
      // The answer of a transaction that had already timed out, arriving while no other one waits:
      // it is counted off and dropped.
      if (status == DdeFrameStatus::kComplete && !server &&
          (frame.type == DdeFrameType::kAck || frame.type == DdeFrameType::kData) &&
          conversation.lateAcks > 0) {
        --conversation.lateAcks;
        continue;
      }
    }
    if (status == DdeFrameStatus::kIncomplete) return;
    if (status == DdeFrameStatus::kBad) {
      EndConversation(handle, true);
      return;
    }
    // The order of a conversation is enforced here: a connect counts only before confirmation, and
    // the three transactions only after it.
    if (server && !confirmed && frame.type == DdeFrameType::kConnect) {
      ServeConnect(handle, instance, fd, frame);
    } else if (server && confirmed &&
               (frame.type == DdeFrameType::kExecute || frame.type == DdeFrameType::kPoke ||
                frame.type == DdeFrameType::kRequest)) {
      ServeTransaction(handle, instance, fd, frame);
    } else {
      // A disconnect, or a frame that does not belong here.
      EndConversation(handle, true);
      return;
    }
  }
}

bool WaitsForConnect(const Conversation& conversation) {
  return conversation.server && !conversation.confirmed;
}

// Whether the deadlines need checking: a connection waits for its connect, or a listener waits
// for descriptors.
bool NeedsChecksLocked(const Library& lib) {
  for (const auto& [id, instance] : lib.instances) {
    if (instance.listenerPaused) return true;
  }
  for (const auto& [handle, conversation] : lib.conversations) {
    if (WaitsForConnect(conversation)) return true;
  }
  return false;
}

// Declared ahead because UpdateCheckTimer passes it to SetTimer, and it calls UpdateCheckTimer in
// turn.
void CheckDeadlines(HWND, UINT, UINT_PTR, DWORD);

// Starts the check timer when there is something to check and none runs; stops it when there is
// nothing. Runs on the thread of the message loop, which owns the timers.
void UpdateCheckTimer() {
  Library& lib = Lib();
  bool needed = false;
  UINT_PTR running = 0;
  {
    std::lock_guard guard(lib.lock);
    needed = NeedsChecksLocked(lib);
    running = lib.checkTimer;
  }
  // Nothing to do when a timer runs and is needed, or when neither holds. If SetTimer gives 0, no
  // timer is recorded and the next call tries again.
  if (needed == (running != 0)) return;
  const UINT_PTR timer = needed ? SetTimer(nullptr, 0, kCheckInterval, CheckDeadlines) : 0;
  if (!needed) KillTimer(nullptr, running);
  std::lock_guard guard(lib.lock);
  lib.checkTimer = timer;
}

// Drops the connections whose connect has not come in time and lets paused listeners try again.
void CheckDeadlines(HWND, UINT, UINT_PTR, DWORD) {
  Library& lib = Lib();
  // Collected first and ended after the lock is released, as EndConversation takes the lock and
  // erases from the map walked here.
  std::vector<HCONV> late;
  {
    std::lock_guard guard(lib.lock);
    const DWORD now = GetTickCount();
    // Listeners are let loose on trial: if descriptors are still short, the next accept pauses
    // them again.
    for (auto& [id, instance] : lib.instances) instance.listenerPaused = false;
    for (const auto& [handle, conversation] : lib.conversations) {
      if (WaitsForConnect(conversation) && !conversation.busy && TickReached(now, conversation.deadline))
        late.push_back(handle);
    }
  }
  for (const HCONV handle : late) EndConversation(handle, false);
  UpdateCheckTimer();
}

// Makes room for one more server conversation of the instance: the connection that has waited
// longest for its connect goes when too many wait or too many are held. False when every held
// conversation is connected and there are as many as may be.
bool MakeRoomForConnection(uint32_t instance) {
  Library& lib = Lib();
  HCONV oldest = 0;
  {
    std::lock_guard guard(lib.lock);
    size_t waiting = 0;
    size_t held = 0;
    for (const auto& [handle, conversation] : lib.conversations) {
      if (conversation.instance != instance || !conversation.server) continue;
      ++held;
      if (!WaitsForConnect(conversation)) continue;
      ++waiting;
      // Handles grow with time: the smallest has waited longest.
      if (!conversation.busy && oldest == 0) oldest = handle;
    }
    // The counts do not include the newcomer, so a count equal to its limit already means full.
    if (waiting < kDdeMaxWaitingConnections && held < kDdeMaxServedConversations) return true;
    // Conversations past their connect are never dropped for a newcomer; the newcomer is turned
    // away instead.
    if (oldest == 0) return false;
  }
  EndConversation(oldest, false);
  return true;
}

void Accept(uint32_t instance, int listener) {
  const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) {
    // Other failures, such as a client that gave up while queued, concern that one connection and
    // leave the listener watched.
    if (errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM) return;
    // The connection stays queued and the listener readable: watching it now would only spin.
    {
      Library& lib = Lib();
      std::lock_guard guard(lib.lock);
      const auto it = lib.instances.find(instance);
      if (it != lib.instances.end()) it->second.listenerPaused = true;
    }
    UpdateCheckTimer();
    return;
  }
  // Only the user's own processes talk to the user's services.
  if (!PeerIsThisUser(fd) || !MakeRoomForConnection(instance)) {
    // The user is checked before room is made, so a connection from another user does not cost a
    // waiting one its place.
    close(fd);
    return;
  }
  AddConversation(instance, fd, true);
  // The new connection has a deadline, so the check timer must run from now on.
  UpdateCheckTimer();
}

// Must pick the same descriptors as ServeInstance. One watched here but passed over there would
// stay readable and wake the message loop again and again.
std::vector<int> WatchedDescriptors(uint32_t instance) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  std::vector<int> fds;
  const auto it = lib.instances.find(instance);
  if (it == lib.instances.end()) return fds;
  if (!it->second.listenerPaused) {
    for (const Service& service : it->second.services) fds.push_back(service.fd);
  }
  for (const auto& [handle, conversation] : lib.conversations) {
    if (conversation.instance == instance && !conversation.busy) fds.push_back(conversation.fd);
  }
  return fds;
}

// Counts busy conversations too, unlike WatchedDescriptors.
bool HasConversations(uint32_t instance) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  for (const auto& [handle, conversation] : lib.conversations) {
    if (conversation.instance == instance) return true;
  }
  return false;
}

// The work of an instance that is ready: connections accepted, conversations read and served.
void ServeInstance(uint32_t instance) {
  std::vector<pollfd> watched;
  // Runs parallel to watched: the entry at the same index says whose descriptor it is.
  std::vector<HCONV> owners;  // 0 for a listener
  {
    Library& lib = Lib();
    std::lock_guard guard(lib.lock);
    const auto it = lib.instances.find(instance);
    if (it == lib.instances.end()) return;
    if (!it->second.listenerPaused) {
      for (const Service& service : it->second.services) {
        watched.push_back(pollfd{service.fd, POLLIN, 0});
        owners.push_back(0);
      }
    }
    for (const auto& [handle, conversation] : lib.conversations) {
      if (conversation.instance != instance || conversation.busy) continue;
      watched.push_back(pollfd{conversation.fd, POLLIN, 0});
      owners.push_back(handle);
    }
  }
  // The timeout of 0 makes this a look at what is ready, not a wait, so it can be called at any
  // moment.
  if (watched.empty() || poll(watched.data(), watched.size(), 0) <= 0) return;
  for (size_t i = 0; i < watched.size(); ++i) {
    // Any event counts, as poll also reports hang-ups and errors that were not asked for; the read
    // then finds out what happened.
    if (watched[i].revents == 0) continue;
    if (owners[i] == 0) {
      Accept(instance, watched[i].fd);
      continue;
    }
    bool alive = true;
    {
      Library& lib = Lib();
      std::lock_guard guard(lib.lock);
      const auto it = lib.conversations.find(owners[i]);
      // Serving an earlier entry may have run a callback that ended this conversation or made it
      // busy.
      if (it == lib.conversations.end() || it->second.busy) continue;
      alive = ReadAvailable(it->second.fd, it->second.inbox);
    }
    // Frames that have already come are served before a lost peer ends the conversation.
    ServeConversation(owners[i]);
    if (!alive) EndConversation(owners[i], true);
  }
}

bool UsablePrivateDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  // lstat does not follow links, so a link to a directory is refused. The mode must give group and
  // others nothing: 0700 passes, while 0755 leaves 055 and fails.
  if (lstat(path.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

}  // namespace

// The first variable that is set and not empty decides, and the directory is made if missing. An
// unusable choice gives an empty path, with no fall back to the next one, and callers report a
// system error.
std::string DdeSocketDirectory() {
  std::string path;
  if (const char* injected = std::getenv("YB_DDE_DIR"); injected != nullptr && *injected != '\0') {
    path = injected;
  } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
    path = std::string(runtime) + "/yarrowby-dde";
  } else {
    path = "/tmp/yarrowby-dde-" + std::to_string(geteuid());
  }
  return UsablePrivateDirectory(path) ? path : std::string();
}

uint32_t DdeInitialize(uint32_t* instance, DdeCallback callback, uint32_t flags, uint32_t) {
  if (instance == nullptr) return DMLERR_INVALIDPARAMETER;
  if (!callback && (flags & APPCMD_CLIENTONLY) == 0) return DMLERR_INVALIDPARAMETER;
  Library& lib = Lib();
  uint32_t id = 0;
  {
    std::lock_guard guard(lib.lock);
    // Numbers are counted up and not taken from freed instances, so an old one does not come to
    // mean a new instance.
    id = lib.nextInstance++;
    Instance& created = lib.instances[id];
    created.callback = std::move(callback);
    created.flags = flags;
  }
  // Only an instance with a callback is served from the message loop.
  if (!(flags & APPCMD_CLIENTONLY)) {
    // The functions capture the number by value, as they outlive this call, and look the instance
    // up each time they run.
    const int32_t source = AddMessageSource(MessageSource{[id] { return WatchedDescriptors(id); },
                                                          [id] { ServeInstance(id); },
                                                          [id] { return HasConversations(id); }});
    std::lock_guard guard(lib.lock);
    lib.instances[id].source = source;
  }
  *instance = id;
  return DMLERR_NO_ERROR;
}

bool DdeUninitialize(uint32_t instance) {
  Library& lib = Lib();
  std::vector<HCONV> conversations;
  int32_t source = 0;
  {
    std::lock_guard guard(lib.lock);
    if (lib.instances.count(instance) == 0) return false;
    for (const auto& [handle, conversation] : lib.conversations) {
      if (conversation.instance == instance) conversations.push_back(handle);
    }
    source = lib.instances[instance].source;
  }
  // The order matters: partners are told and names unregistered while the instance is still in the
  // table, since unregistering looks it up there.
  for (const HCONV handle : conversations) DdeDisconnect(handle);
  DdeNameService(instance, 0, 0, DNS_UNREGISTER);
  {
    std::lock_guard guard(lib.lock);
    lib.instances.erase(instance);
  }
  // A served instance lives on the thread of the message loop; its check timer may go with it.
  if (source != 0) {
    RemoveMessageSource(source);
    UpdateCheckTimer();
  }
  return true;
}

uint32_t DdeGetLastError(uint32_t instance) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  const auto it = lib.instances.find(instance);
  if (it == lib.instances.end()) return DMLERR_DLL_NOT_INITIALIZED;
  // Reading the error clears it, so a second call reports none.
  const uint32_t error = it->second.lastError;
  it->second.lastError = DMLERR_NO_ERROR;
  return error;
}

HSZ DdeCreateStringHandle(uint32_t instance, const char* text, int32_t) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  if (text == nullptr || lib.instances.count(instance) == 0) return 0;
  // Longer names would be cut when sent and reach the partner as another name, so they are refused
  // here.
  if (std::strlen(text) > kMaxDdeNameLength) {
    lib.instances[instance].lastError = DMLERR_INVALIDPARAMETER;
    return 0;
  }
  return AddStringLocked(lib, text);
}

bool DdeFreeStringHandle(uint32_t, HSZ handle) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  if (lib.strings.count(handle) == 0) return false;
  ReleaseStringLocked(lib, handle);
  return true;
}

uint32_t DdeQueryString(uint32_t, HSZ handle, char* buffer, uint32_t size, int32_t) {
  const std::string text = DdeStringOf(handle);
  if (buffer == nullptr) return static_cast<uint32_t>(text.size());
  // Keeps size - 1 below from wrapping. For the text "Sales" a size of 4 stores "Sal" with its
  // closing zero and returns 3; without a buffer the answer is the full length, 5.
  if (size == 0) return 0;
  const size_t length = std::min<size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return static_cast<uint32_t>(length);
}

std::string DdeStringOf(HSZ handle) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  const auto it = lib.strings.find(handle);
  return it != lib.strings.end() ? it->second.text : std::string();
}

HDDEDATA DdeNameService(uint32_t instance, HSZ service, HSZ, uint32_t command) {
  Library& lib = Lib();
  const std::string name = DdeStringOf(service);
  if (command == DNS_UNREGISTER) {
    std::lock_guard guard(lib.lock);
    const auto it = lib.instances.find(instance);
    if (it == lib.instances.end()) return 0;
    std::vector<Service>& services = it->second.services;
    bool found = false;
    for (auto at = services.begin(); at != services.end();) {
      // A service of 0 removes every name of the instance; otherwise the handles are compared,
      // which is enough as equal names share one.
      if (service != 0 && at->name != service) {
        ++at;
        continue;
      }
      close(at->fd);
      RemoveSocketFromCleanup(at->path);
      unlink(at->path.c_str());
      ReleaseStringLocked(lib, at->name);
      at = services.erase(at);
      found = true;
    }
    // Removing all names succeeds even when there were none, while a single name must have been
    // registered.
    return found || service == 0 ? 1 : 0;
  }
  if (command != DNS_REGISTER || name.empty()) {
    SetError(instance, DMLERR_INVALIDPARAMETER);
    return 0;
  }
  const std::string directory = DdeSocketDirectory();
  // For process 4711 the service "Sales" gets the file "sales.4711.sock", which DdeConnect finds
  // by its prefix.
  const std::string path =
      directory + "/" + SocketFilePrefix(name) + std::to_string(getpid()) + ".sock";
  // Files of programs that ended without removing theirs would gather for ever.
  if (!directory.empty()) RemoveDeadSockets(directory);
  const int fd = directory.empty() ? -1 : ListenAt(path);
  // Registering the same name a second time in one process also ends here, as the first listener
  // still answers at that path.
  if (fd < 0) {
    SetError(instance, DMLERR_SYS_ERROR);
    return 0;
  }
  std::lock_guard guard(lib.lock);
  const auto it = lib.instances.find(instance);
  // The lock was free while the socket was made, so the instance may be gone; then the new socket
  // and its file are taken back.
  if (it == lib.instances.end()) {
    close(fd);
    unlink(path.c_str());
    return 0;
  }
  AddSocketForCleanup(path);
  it->second.services.push_back(Service{AddStringLocked(lib, name), path, fd});
  return 1;
}

HDDEDATA DdeCreateDataHandle(uint32_t instance, const uint8_t* bytes, uint32_t size, uint32_t offset,
                             HSZ, uint32_t, uint32_t) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  if (lib.instances.count(instance) == 0) return 0;
  // Widened before adding, so that two large 32-bit numbers cannot wrap. The first offset bytes
  // are zero: an offset of 4 and a size of 3 give 7 bytes.
  std::vector<uint8_t> copy(static_cast<size_t>(offset) + size, 0);
  if (bytes != nullptr && size > 0) std::memcpy(copy.data() + offset, bytes, size);
  const HDDEDATA handle = lib.nextData++;
  lib.data[handle] = std::move(copy);
  return handle;
}

uint32_t DdeGetData(HDDEDATA data, uint8_t* destination, uint32_t size, uint32_t offset) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  const auto it = lib.data.find(data);
  if (it == lib.data.end()) return 0;
  const std::vector<uint8_t>& bytes = it->second;
  // Without a destination the whole size is returned, whatever the offset, so callers can size a
  // buffer first.
  if (destination == nullptr) return static_cast<uint32_t>(bytes.size());
  // Also keeps the subtraction below from wrapping. With 10 bytes held, an offset of 8 and a size
  // of 5 copy 2.
  if (offset >= bytes.size()) return 0;
  const size_t count = std::min<size_t>(size, bytes.size() - offset);
  std::memcpy(destination, bytes.data() + offset, count);
  return static_cast<uint32_t>(count);
}

const uint8_t* DdeAccessData(HDDEDATA data, uint32_t* size) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  const auto it = lib.data.find(data);
  if (size != nullptr) *size = it != lib.data.end() ? static_cast<uint32_t>(it->second.size()) : 0;
  // Points into the table's own bytes and holds until the handle is freed; adding or freeing other
  // handles does not move them.
  return it != lib.data.end() ? it->second.data() : nullptr;
}

// Access takes no hold on the data, so there is nothing to give back; the answer only says whether
// the handle exists.
bool DdeUnaccessData(HDDEDATA data) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  return lib.data.count(data) > 0;
}

bool DdeFreeDataHandle(HDDEDATA data) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  return lib.data.erase(data) > 0;
}

HCONV DdeConnect(uint32_t instance, HSZ service, HSZ topic, const void*) {
  const std::string directory = DdeSocketDirectory();
  if (directory.empty()) {
    SetError(instance, DMLERR_SYS_ERROR);
    return 0;
  }
  // The files of the service asked for, or every file for an open service.
  const std::string prefix = service != 0 ? SocketFilePrefix(DdeStringOf(service)) : std::string();
  std::vector<std::string> candidates;
  if (DIR* folder = opendir(directory.c_str())) {
    while (const dirent* entry = readdir(folder)) {
      const std::string name = entry->d_name;
      if (IsSocketFile(name) && name.compare(0, prefix.size(), prefix) == 0)
        candidates.push_back(directory + "/" + name);
    }
    closedir(folder);
    // readdir gives no order, so sorting makes the choice repeatable. It goes by text:
    // "sales.1000.sock" comes before "sales.999.sock".
    std::sort(candidates.begin(), candidates.end());
  }
  const std::string serviceName = DdeStringOf(service);
  const std::string topicName = DdeStringOf(topic);
  // A handle of 0 is sent as an absent name, which the server takes as a wildcard.
  const DdeFrame ask = DdeFrame::Names(DdeFrameType::kConnect, service != 0 ? &serviceName : nullptr,
                                       topic != 0 ? &topicName : nullptr);
  for (const std::string& path : candidates) {
    const int fd = ConnectTo(path);
    if (fd < 0) continue;
    std::vector<uint8_t> inbox;
    DdeFrame reply;
    // Each candidate gets the full connect timeout, so servers that stay silent delay the ones
    // after them. A refusal, a lost peer or any other frame moves on to the next file.
    if (!SendFrame(fd, ask) || WaitForFrame(fd, inbox, kConnectTimeout, &reply) != WaitOutcome::kFrame ||
        reply.type != DdeFrameType::kConnected) {
      close(fd);
      continue;
    }
    // Called before the lock is taken below, as it takes the lock itself.
    const HCONV handle = AddConversation(instance, fd, false);
    Library& lib = Lib();
    std::lock_guard guard(lib.lock);
    Conversation& conversation = lib.conversations[handle];
    // Bytes that came behind the reply are kept for later reading.
    conversation.inbox = std::move(inbox);
    // The names come from the reply and not from the question, so a wildcard client learns what it
    // was connected to.
    conversation.service = AddStringLocked(lib, reply.service);
    conversation.topic = AddStringLocked(lib, reply.topic);
    conversation.confirmed = true;
    return handle;
  }
  SetError(instance, DMLERR_NO_CONV_ESTABLISHED);
  return 0;
}

bool DdeConversationExists(HCONV conversation) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  return lib.conversations.count(conversation) > 0;
}

bool DdeDisconnect(HCONV conversation) {
  int fd = -1;
  {
    Library& lib = Lib();
    std::lock_guard guard(lib.lock);
    const auto it = lib.conversations.find(conversation);
    if (it == lib.conversations.end()) return false;
    fd = it->second.fd;
  }
  // Whether this arrives does not matter, as the conversation ends either way. The own callback is
  // not told, since this side asked for the end.
  SendFrame(fd, DdeFrame::Of(DdeFrameType::kDisconnect));
  EndConversation(conversation, false);
  return true;
}

namespace {

// How long a waiting transaction polls its socket before it serves the other work again.
constexpr int32_t kWaitSlice = 10;

// While a transaction waits: the instance's other conversations are served and windows painted,
// so that a partner that asks something of this program in turn is answered.
void ServeWhileWaiting(uint32_t instance) {
  ServeInstance(instance);
  // Only paint messages are taken out, so input and the rest stay queued for the program's own
  // loop.
  MSG message;
  while (PeekMessage(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessage(&message);
}

// Marks a client conversation as waiting for its answer (nothing else reads it) or ends that;
// false when it is gone.
bool SetWaiting(HCONV conversation, bool waiting) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  const auto it = lib.conversations.find(conversation);
  if (it == lib.conversations.end()) return false;
  it->second.busy = waiting;
  return true;
}

uint32_t TimeoutError(uint32_t type) {
  if (type == XTYP_POKE) return DMLERR_POKEACKTIMEOUT;
  if (type == XTYP_REQUEST) return DMLERR_DATAACKTIMEOUT;
  return DMLERR_EXECACKTIMEOUT;
}

// The bytes a poke sends: the caller's, or those of a data handle given with the size 0xFFFFFFFF.
bool PokeBytes(const uint8_t* data, uint32_t size, std::vector<uint8_t>* bytes) {
  if (size != 0xFFFFFFFFu) {
    if (data == nullptr && size > 0) return false;
    if (size > 0) bytes->assign(data, data + size);
    return true;
  }
  // Here the pointer argument is itself the data handle. The call takes it over and frees it, and
  // an unknown handle shows as a failed free.
  const auto handle = reinterpret_cast<HDDEDATA>(data);
  bytes->resize(DdeGetData(handle, nullptr, 0, 0));
  DdeGetData(handle, bytes->data(), static_cast<uint32_t>(bytes->size()), 0);
  return DdeFreeDataHandle(handle);
}

}  // namespace

HDDEDATA DdeClientTransaction(const uint8_t* data, uint32_t size, HCONV conversation, HSZ item,
                              uint32_t format, uint32_t type, uint32_t timeout, uint32_t* result) {
  Library& lib = Lib();
  int fd = -1;
  uint32_t instance = 0;
  bool clientOnly = true;
  std::vector<uint8_t> inbox;
  {
    std::lock_guard guard(lib.lock);
    const auto it = lib.conversations.find(conversation);
    // A server's side cannot ask, and a conversation takes one transaction at a time. These cases
    // return 0 without setting an error.
    if (it == lib.conversations.end() || it->second.server || !it->second.confirmed ||
        it->second.busy)
      return 0;
    fd = it->second.fd;
    instance = it->second.instance;
    const auto owner = lib.instances.find(instance);
    clientOnly = owner == lib.instances.end() || (owner->second.flags & APPCMD_CLIENTONLY) != 0;
    // Taken out so that the wait can fill it without the lock. Every path that keeps the
    // conversation must swap it back, or bytes already received would be lost.
    inbox.swap(it->second.inbox);
  }
  DdeFrame ask;
  bool sound = true;
  if (type == XTYP_EXECUTE) {
    ask = DdeFrame::Of(DdeFrameType::kExecute);
    // Checked here because encoding would silently cut a longer command: 1048575 bytes and the
    // type byte fill the bound exactly.
    sound = (data != nullptr || size == 0) && size < kMaxDdeFrameLength;
    if (sound && size > 0) ask.data.assign(data, data + size);
  } else if (type == XTYP_POKE || type == XTYP_REQUEST) {
    ask = DdeFrame::Of(type == XTYP_POKE ? DdeFrameType::kPoke : DdeFrameType::kRequest);
    ask.item = DdeStringOf(item);
    PutFormat(ask, format);
    sound = item != 0 && (type == XTYP_REQUEST || PokeBytes(data, size, &ask.data)) &&
            ask.data.size() < kMaxDdeFrameLength - kMaxDdeNameLength - 16;
  } else {
    sound = false;
  }
  if (!sound) {
    // Nothing has been sent yet, so the conversation stays usable and only gets its inbox back.
    std::lock_guard guard(lib.lock);
    lib.conversations[conversation].inbox.swap(inbox);
    lib.instances[instance].lastError = DMLERR_INVALIDPARAMETER;
    return 0;
  }
  if (!SendFrame(fd, ask)) {
    EndConversation(conversation, true);
    SetError(instance, DMLERR_NO_CONV_ESTABLISHED);
    return 0;
  }
  const DdeFrameType answerType = type == XTYP_REQUEST ? DdeFrameType::kData : DdeFrameType::kAck;
  // From here on ServeInstance passes this socket over, which makes the wait below its only
  // reader.
  SetWaiting(conversation, true);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
  for (;;) {
    DdeFrame reply;
    // A client-only instance waits out its time in one go. Others wait in slices of at most 10 ms
    // and serve their own work in between: a timeout of 25 gives about two full slices and a
    // shorter last one.
    const int32_t left = MillisecondsLeft(end);
    const WaitOutcome outcome =
        WaitForFrame(fd, inbox, clientOnly ? left : std::min(left, kWaitSlice), &reply);
    if (outcome == WaitOutcome::kTimeout && !clientOnly && left > 0) {
      ServeWhileWaiting(instance);
      // Also tells whether the conversation outlived the work just served.
      if (SetWaiting(conversation, true)) continue;
      SetError(instance, DMLERR_NO_CONV_ESTABLISHED);  // ended meanwhile
      return 0;
    }
    if (outcome == WaitOutcome::kTimeout) {
      std::lock_guard guard(lib.lock);
      Conversation& waiting = lib.conversations[conversation];
      waiting.inbox.swap(inbox);
      waiting.busy = false;
      // The answer may still come. As answers arrive in the order of the questions, the next
      // transaction drops that many first: after one timeout, the first answer belongs to the old
      // question and the second to the new one.
      ++waiting.lateAcks;
      lib.instances[instance].lastError = TimeoutError(type);
      return 0;
    }
    // Anything that is not an answer, such as a disconnect, ends the conversation here.
    if (outcome == WaitOutcome::kLost || (reply.type != DdeFrameType::kAck && reply.type != DdeFrameType::kData)) {
      EndConversation(conversation, true);
      SetError(instance, DMLERR_NO_CONV_ESTABLISHED);
      return 0;
    }
    {
      std::lock_guard guard(lib.lock);
      Conversation& waiting = lib.conversations[conversation];
      if (waiting.lateAcks > 0) {
        --waiting.lateAcks;
        continue;
      }
      waiting.inbox.swap(inbox);
      waiting.busy = false;
    }
    // Compared only after late answers are dropped, as a late one may rightly be of the other
    // type.
    if (reply.type != answerType) {
      EndConversation(conversation, true);
      SetError(instance, DMLERR_NO_CONV_ESTABLISHED);
      return 0;
    }
    if (type == XTYP_REQUEST) {
      if (result != nullptr) *result = reply.result != 0 ? DDE_FACK : 0;
      // Data of zero bytes still gives a handle, which the caller must free; 0 means that the
      // server had no data.
      if (reply.result != 0)
        return DdeCreateDataHandle(instance, reply.data.data(), static_cast<uint32_t>(reply.data.size()),
                                   0, item, FormatOf(reply), 0);
      SetError(instance, DMLERR_NOTPROCESSED);
      return 0;
    }
    // Stored before the check, so the caller can read the server's flags after a refusal too. The
    // 1 returned for success is not a data handle.
    if (result != nullptr) *result = reply.result;
    if ((reply.result & DDE_FACK) != 0) return 1;
    SetError(instance, DMLERR_NOTPROCESSED);
    return 0;
  }
}

namespace {
// Stays 0 until SetDdeProgramInstance is called, which only stores the number and neither starts
// nor ends an instance.
uint32_t programInstance = 0;
}  // namespace

DdeBusyScope::DdeBusyScope() { ++BusyScopes(); }
DdeBusyScope::~DdeBusyScope() { --BusyScopes(); }

bool DdeRefusedAsBusy(HCONV conversation) {
  Library& lib = Lib();
  std::lock_guard guard(lib.lock);
  const auto it = lib.conversations.find(conversation);
  // Tells of the last execute or poke alone, as a request leaves the mark as it was. A
  // conversation that has ended gives false.
  return it != lib.conversations.end() && it->second.refusedAsBusy;
}

uint32_t DdeProgramInstance() {
  return programInstance;
}

void SetDdeProgramInstance(uint32_t instance) {
  programInstance = instance;
}
