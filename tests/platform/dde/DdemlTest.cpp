// Two sides of a conversation in one process: the server's callback runs from the message loop
// of this thread, the client works from a thread of its own as another program would. Executes
// are answered, wildcard connects take the pair the server lists, refused connects and bad
// frames end nothing but their own conversation, and a directory others could enter is refused.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/dde/DdeFrame.h"
#include "platform/dde/Ddeml.h"
#include "platform/win32/Message.h"

namespace {

// Plays both sides of a DDE conversation over a socket in a temporary folder. SetUp starts a
// server on the test's thread and registers its name; its Callback notes each call in seen_ and
// answers by fixed rules on the item or the text. Converse starts the client on a second thread
// and runs the message loop until a disconnect posts the quit message. Clients leave their results
// in the test's locals, which are checked after the join, together with the order of calls in
// seen_.
struct Seen {
  uint32_t type;
  // The topic in the calls the tests look at; second is the service when connecting and the item
  // in a poke or request.
  std::string first;
  std::string second;
  std::string data;
  uint32_t format = 0;
};

class DdemlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/yb-dde-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    // Nothing here makes the sockets folder: that is left to the library. The variable must be set
    // before the name is registered, so that the socket lands in the test's own folder.
    setenv("YB_DDE_DIR", (folder_ + "/sockets").c_str(), 1);
    ASSERT_EQ(DdeInitialize(&server_, [this](uint32_t type, uint32_t format, HCONV, HSZ first, HSZ second,
                                             HDDEDATA data, uintptr_t, uintptr_t) {
                return Callback(type, format, first, second, data);
              }, CBF_FAIL_ADVISES, 0), DMLERR_NO_ERROR);
    // Callback compares against these two handles, so both exist before the name is registered and
    // a client can connect.
    service_ = DdeCreateStringHandle(server_, "YB", CP_WINANSI);
    topic_ = DdeCreateStringHandle(server_, "ZERodor", CP_WINANSI);
    ASSERT_NE(DdeNameService(server_, service_, 0, DNS_REGISTER), 0u);
  }
  void TearDown() override {
    // The server goes first, while its folder and the variable that names it are still there.
    DdeUninitialize(server_);
    unsetenv("YB_DDE_DIR");
    std::filesystem::remove_all(folder_);
  }

  // What the result means depends on the type: yes or no for a connect, DDE flags for an execute
  // or poke, and a data handle for a request or wildcard connect.
  HDDEDATA Callback(uint32_t type, uint32_t format, HSZ first, HSZ second, HDDEDATA data) {
    Seen seen{type, DdeStringOf(first), DdeStringOf(second), {}, format};
    if (data != 0) {
      // Without a buffer DdeGetData only tells the size; the second call copies. A terminating
      // zero the client sent is kept in the string.
      seen.data.resize(DdeGetData(data, nullptr, 0, 0));
      DdeGetData(data, reinterpret_cast<uint8_t*>(seen.data.data()), static_cast<uint32_t>(seen.data.size()), 0);
    }
    seen_.push_back(seen);
    switch (type) {
      case XTYP_CONNECT:
        // Comparing handles is enough, and it ignores case as DDE names do: a client asking for
        // "yb" and "zerodor" gets through.
        return first == topic_ && second == service_ ? 1 : 0;
      case XTYP_WILDCONNECT: {
        // Service and topic handles in pairs, closed by a pair of zeros. The service comes first
        // here, while the callback's arguments bring the topic first.
        const HSZ pairs[4] = {service_, topic_, 0, 0};
        return DdeCreateDataHandle(server_, reinterpret_cast<const uint8_t*>(pairs), sizeof pairs, 0, 0, 0, 0);
      }
      case XTYP_EXECUTE:
        // "slow" is answered only once its client has stopped waiting.
        if (seen.data.rfind("slow", 0) == 0) {
          // Sleeping here holds up the whole server. The wait ends after 2000 turns of 5 ms, about
          // ten seconds, even if the client never gives up.
          for (int turn = 0; turn < 2000 && !gaveUp_; ++turn) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Only the start is compared, because the data carries a terminating zero and would not
        // equal "ok". Everything else, "slow" included, is turned down.
        return seen.data.rfind("ok", 0) == 0 ? DDE_FACK : DDE_FNOTPROCESSED;
      case XTYP_POKE:
        return seen.second == "R1C1" ? DDE_FACK : DDE_FNOTPROCESSED;
      case XTYP_REQUEST: {
        // Zero tells the client that there is no data for this item.
        if (seen.second != "R2C2") return 0;
        const std::string answer = "cell of " + seen.first;
        // The size counts the terminating zero: "cell of ZERodor" is 15 characters and travels as
        // 16 bytes.
        return DdeCreateDataHandle(server_, reinterpret_cast<const uint8_t*>(answer.c_str()),
                                   static_cast<uint32_t>(answer.size() + 1), 0, second, format, 0);
      }
      case XTYP_DISCONNECT:
        // This is what ends the loop in Converse; without it GetMessage would go on waiting after
        // the client has left.
        PostQuitMessage(0);
        return 0;
      default:
        return 0;
    }
  }

  // Runs the client in a thread while this thread's message loop serves, until the server hears
  // of a disconnect.
  template <class Client>
  void Converse(Client client) {
    // The client must get a conversation and end it. A refused connect brings no disconnect, so a
    // client that does no more than that would leave the loop running.
    std::thread other(client);
    MSG message;
    while (GetMessage(&message, nullptr, 0, 0) > 0) DispatchMessage(&message);
    // The client writes to variables captured by reference, so they may be read only after this.
    other.join();
  }

  std::string folder_;
  uint32_t server_ = 0;
  HSZ service_ = 0;
  HSZ topic_ = 0;
  std::vector<Seen> seen_;
  // Atomic because the client's thread sets it while the callback polls it on the server's thread.
  std::atomic<bool> gaveUp_ = false;
};

TEST_F(DdemlTest, ExecutesAreAnsweredAndTheEndIsHeard) {
  std::vector<HDDEDATA> answers;
  std::vector<uint32_t> flags;
  bool refused = false;
  Converse([&] {
    uint32_t client = 0;
    DdeInitialize(&client, {}, APPCMD_CLIENTONLY, 0);
    // The service, but another topic: refused.
    const HSZ system = DdeCreateStringHandle(client, "System", CP_WINANSI);
    // The error is read straight after the refused connect, before another call on this instance
    // can replace it.
    refused = DdeConnect(client, DdeCreateStringHandle(client, "yb", CP_WINANSI), system, nullptr) == 0 &&
              DdeGetLastError(client) == DMLERR_NO_CONV_ESTABLISHED;
    const HCONV conversation = DdeConnect(client, DdeCreateStringHandle(client, "yb", CP_WINANSI),
                                          DdeCreateStringHandle(client, "zerodor", CP_WINANSI), nullptr);
    for (const char* text : {"ok: one", "no: two"}) {
      // A value that neither answer gives, so a transaction that leaves the flags unwritten is
      // noticed.
      uint32_t result = 0xFFFF;
      answers.push_back(DdeClientTransaction(reinterpret_cast<const uint8_t*>(text),
                                             static_cast<uint32_t>(std::strlen(text) + 1),
                                             conversation, 0, CF_TEXT, XTYP_EXECUTE, 10000, &result));
      flags.push_back(result);
    }
    DdeDisconnect(conversation);
    DdeUninitialize(client);
  });
  EXPECT_TRUE(refused);
  EXPECT_EQ(answers, (std::vector<HDDEDATA>{1, 0}));
  // 0x8000 is DDE_FACK; the execute that was turned down leaves no flag set.
  EXPECT_EQ(flags, (std::vector<uint32_t>{0x8000, 0}));
  std::vector<uint32_t> types;
  for (const Seen& seen : seen_) types.push_back(seen.type);
  // The first connect is the refused one for "System". It has no confirm and no disconnect, and
  // the server goes on to take the second.
  EXPECT_EQ(types, (std::vector<uint32_t>{XTYP_CONNECT, XTYP_CONNECT, XTYP_CONNECT_CONFIRM,
                                          XTYP_EXECUTE, XTYP_EXECUTE, XTYP_DISCONNECT}));
  EXPECT_EQ(seen_[3].data, std::string("ok: one", 8));  // with its terminating zero
  // The client wrote "zerodor"; the callback sees the server's own spelling.
  EXPECT_EQ(seen_[2].first, "ZERodor");
}

// A program at work it cannot leave (a file being written, a script looping) serves its
// conversations where the work lets it: a peer's execute and poke are answered busy at once and
// never reach the callback, while connects and requests are served as ever.
TEST_F(DdemlTest, WhileAtWorkExecutesAndPokesAreAnsweredBusyAtOnce) {
  std::atomic<bool> done = false;
  // Both start at 1 so that the zeros expected below must come from the transactions.
  HDDEDATA executed = 1, poked = 1;
  uint32_t executeFlags = 0, pokeFlags = 0;
  std::string requested;
  // Converse is not used: its message loop would serve the client as an idle program does, and
  // here the work must be under way.
  std::thread other([&] {
    uint32_t client = 0;
    DdeInitialize(&client, {}, APPCMD_CLIENTONLY, 0);
    const HCONV conversation = DdeConnect(client, DdeCreateStringHandle(client, "YB", CP_WINANSI),
                                          DdeCreateStringHandle(client, "ZERodor", CP_WINANSI), nullptr);
    // The callback would accept this text, and the poke to R1C1 below as well, so a busy answer
    // can only come from the layer itself.
    const char text[] = "ok: sent while busy";
    executed = DdeClientTransaction(reinterpret_cast<const uint8_t*>(text), sizeof text, conversation, 0,
                                    CF_TEXT, XTYP_EXECUTE, 10000, &executeFlags);
    poked = DdeClientTransaction(reinterpret_cast<const uint8_t*>(text), sizeof text, conversation,
                                 DdeCreateStringHandle(client, "R1C1", CP_WINANSI), CF_TEXT, XTYP_POKE,
                                 10000, &pokeFlags);
    const HDDEDATA data = DdeClientTransaction(nullptr, 0, conversation,
                                               DdeCreateStringHandle(client, "R2C2", CP_WINANSI),
                                               CF_TEXT, XTYP_REQUEST, 10000, nullptr);
    if (data != 0) {
      requested.resize(DdeGetData(data, nullptr, 0, 0));
      DdeGetData(data, reinterpret_cast<uint8_t*>(requested.data()), static_cast<uint32_t>(requested.size()), 0);
      DdeFreeDataHandle(data);
    }
    DdeDisconnect(conversation);
    DdeUninitialize(client);
    // Set last, because the client needs this thread to keep serving until its final call is done.
    done = true;
  });
  while (!done) {
    // The scope lasts for one turn, so all that is served inside it counts as arriving during
    // work.
    const DdeBusyScope busy;
    ServeReadySources();
    std::this_thread::yield();
  }
  other.join();
  EXPECT_EQ(executed, 0u);
  EXPECT_EQ(executeFlags, DDE_FBUSY);
  EXPECT_EQ(poked, 0u);
  EXPECT_EQ(pokeFlags, DDE_FBUSY);
  EXPECT_EQ(requested, std::string("cell of ZERodor", 16));
  for (const Seen& seen : seen_) {
    EXPECT_NE(seen.type, XTYP_EXECUTE);
    EXPECT_NE(seen.type, XTYP_POKE);
  }
}

TEST_F(DdemlTest, PokesAndRequestsCarryTheirItemFormatAndBytes) {
  std::vector<HDDEDATA> pokes;
  std::string got;
  HDDEDATA missing = 1;
  uint32_t missingError = 0;
  Converse([&] {
    uint32_t client = 0;
    DdeInitialize(&client, {}, APPCMD_CLIENTONLY, 0);
    const HCONV conversation = DdeConnect(client, DdeCreateStringHandle(client, "YB", CP_WINANSI),
                                          DdeCreateStringHandle(client, "ZERodor", CP_WINANSI), nullptr);
    const UINT table = RegisterClipboardFormat("XLTable");
    // The zero in the middle shows that the length given is what counts, not the end of a string.
    const uint8_t bytes[3] = {1, 0, 2};
    pokes.push_back(DdeClientTransaction(bytes, 3, conversation, DdeCreateStringHandle(client, "R1C1", CP_WINANSI),
                                         table, XTYP_POKE, 10000, nullptr));
    // A data handle given as the data: its bytes travel.
    const HDDEDATA handle = DdeCreateDataHandle(client, bytes, 2, 0, 0, CF_TEXT, 0);
    // The length 0xFFFFFFFF marks the pointer as a data handle. Its two bytes arrive, but the
    // callback accepts only R1C1, so this poke yields 0.
    pokes.push_back(DdeClientTransaction(reinterpret_cast<const uint8_t*>(handle), 0xFFFFFFFF, conversation,
                                         DdeCreateStringHandle(client, "R9C9", CP_WINANSI), CF_TEXT,
                                         XTYP_POKE, 10000, nullptr));
    const HDDEDATA answer = DdeClientTransaction(nullptr, 0, conversation,
                                                 DdeCreateStringHandle(client, "R2C2", CP_WINANSI),
                                                 CF_TEXT, XTYP_REQUEST, 10000, nullptr);
    got.resize(DdeGetData(answer, nullptr, 0, 0));
    DdeGetData(answer, reinterpret_cast<uint8_t*>(got.data()), static_cast<uint32_t>(got.size()), 0);
    DdeFreeDataHandle(answer);
    missing = DdeClientTransaction(nullptr, 0, conversation, DdeCreateStringHandle(client, "R3C3", CP_WINANSI),
                                   CF_TEXT, XTYP_REQUEST, 10000, nullptr);
    missingError = DdeGetLastError(client);
    DdeDisconnect(conversation);
    DdeUninitialize(client);
  });
  EXPECT_EQ(pokes, (std::vector<HDDEDATA>{1, 0}));
  EXPECT_EQ(got, std::string("cell of ZERodor", 16));
  EXPECT_EQ(missing, 0u);
  EXPECT_EQ(missingError, DMLERR_NOTPROCESSED);
  // Guards the indexes below: a connect and its confirm come first, so the pokes are entries 2 and
  // 3.
  ASSERT_GE(seen_.size(), 6u);
  EXPECT_EQ(seen_[2].type, XTYP_POKE);
  EXPECT_EQ(seen_[2].second, "R1C1");
  // The length is spelled out because the string would otherwise stop at the zero byte.
  EXPECT_EQ(seen_[2].data, std::string("\x01\x00\x02", 3));
  // The registered format arrives under the server's own number for its name.
  EXPECT_EQ(seen_[2].format, RegisterClipboardFormat("XLTable"));
  EXPECT_EQ(seen_[3].data, std::string("\x01\x00", 2));
  EXPECT_EQ(seen_[3].format, CF_TEXT);
}

TEST_F(DdemlTest, AnAnswerThatComesTooLateIsNotTakenForTheNextOne) {
  std::vector<HDDEDATA> answers;
  std::vector<uint32_t> errors;
  Converse([&] {
    uint32_t client = 0;
    DdeInitialize(&client, {}, APPCMD_CLIENTONLY, 0);
    const HCONV conversation = DdeConnect(client, 0, 0, nullptr);
    // The late refusal of "slow" must be dropped. Taken for the answer to "no", it would go
    // unnoticed, but the refusal of "no" would then answer "ok", and the last result would be 0
    // instead of 1.
    for (const auto& [text, timeout] : {std::pair<const char*, uint32_t>{"slow", 20}, {"no", 10000}, {"ok", 10000}}) {
      uint32_t result = 0;
      answers.push_back(DdeClientTransaction(reinterpret_cast<const uint8_t*>(text),
                                             static_cast<uint32_t>(std::strlen(text) + 1),
                                             conversation, 0, CF_TEXT, XTYP_EXECUTE, timeout, &result));
      errors.push_back(DdeGetLastError(client));
      // The first pass lets the waiting callback go, and it does so only after the client's 20 ms
      // are over, so that answer is surely late.
      gaveUp_ = true;
    }
    DdeDisconnect(conversation);
    DdeUninitialize(client);
  });
  EXPECT_EQ(answers, (std::vector<HDDEDATA>{0, 0, 1}));
  EXPECT_EQ(errors, (std::vector<uint32_t>{DMLERR_EXECACKTIMEOUT, DMLERR_NOTPROCESSED, DMLERR_NO_ERROR}));
}

TEST_F(DdemlTest, AWildcardConnectTakesTheFirstPairTheServerLists) {
  bool connected = false;
  Converse([&] {
    uint32_t client = 0;
    DdeInitialize(&client, {}, APPCMD_CLIENTONLY, 0);
    const HCONV conversation = DdeConnect(client, 0, 0, nullptr);
    connected = conversation != 0;
    DdeDisconnect(conversation);
    DdeUninitialize(client);
  });
  EXPECT_TRUE(connected);
  // The wildcard call stands in for XTYP_CONNECT: the pair taken from the list is confirmed
  // without being asked about again.
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(seen_[0].type, XTYP_WILDCONNECT);
  EXPECT_EQ(seen_[0].first + seen_[0].second, "");  // both names open
  EXPECT_EQ(seen_[1].type, XTYP_CONNECT_CONFIRM);
  EXPECT_EQ(seen_[1].first, "ZERodor");
  EXPECT_EQ(seen_[1].second, "YB");
}

TEST_F(DdemlTest, ABadFrameOrALostPeerEndsTheConversation) {
  for (const bool lost : {false, true}) {
    // Both rounds share one fixture and server, so the calls of the first must not count in the
    // second.
    seen_.clear();
    Converse([&] {
      // A client of its own making, so that it can send what no well-made client sends.
      std::string path;
      // The library picks the socket's file name, so it is looked up in the folder.
      for (const auto& entry : std::filesystem::directory_iterator(folder_ + "/sockets")) path = entry.path();
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // One byte is held back, and the zeroed address keeps it as the terminator.
      std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
      ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
      const std::string service = "YB";
      const std::string topic = "ZERodor";
      const std::vector<uint8_t> ask = EncodeDdeFrame(DdeFrame::Names(DdeFrameType::kConnect, &service, &topic));
      send(fd, ask.data(), ask.size(), MSG_NOSIGNAL);
      uint8_t reply[64];
      // Waiting for the reply makes sure that the server has taken the connection, so there is a
      // conversation to end.
      ASSERT_GT(recv(fd, reply, sizeof reply, 0), 0);
      if (!lost) {
        // The first four bytes are the length, lowest byte first: 0x7FFFFFFF, far over the bound,
        // so the server refuses the frame without waiting for the rest.
        const uint8_t bad[] = {0xFF, 0xFF, 0xFF, 0x7F, 4};
        send(fd, bad, sizeof bad, MSG_NOSIGNAL);
        // The server closes its side.
        while (recv(fd, reply, sizeof reply, 0) > 0) {
        }
      }
      // In the lost round this close is the whole event: the peer leaves without a word.
      close(fd);
    });
    ASSERT_FALSE(seen_.empty());
    EXPECT_EQ(seen_.back().type, XTYP_DISCONNECT) << lost;
    for (const Seen& seen : seen_) EXPECT_NE(seen.type, XTYP_EXECUTE);
  }
}

TEST_F(DdemlTest, ADirectoryOthersMayEnterIsNotUsed) {
  const std::string open = folder_ + "/open";
  ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
  // mkdir's mode is cut down by the umask; chmod makes sure others really can enter.
  chmod(open.c_str(), 0755);
  setenv("YB_DDE_DIR", open.c_str(), 1);
  // An empty path is how a refused directory is reported, and registering a name then fails with
  // 0.
  EXPECT_EQ(DdeSocketDirectory(), "");
  EXPECT_EQ(DdeNameService(server_, service_, 0, DNS_REGISTER), 0u);
  // A new directory is made for the user alone.
  const std::string fresh = folder_ + "/fresh";
  setenv("YB_DDE_DIR", fresh.c_str(), 1);
  EXPECT_EQ(DdeSocketDirectory(), fresh);
  struct stat info {};
  ASSERT_EQ(stat(fresh.c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: everything for the owner,
  // nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

}  // namespace
