// The script service of the main frame: execute texts gathered into whole scripts byte for byte,
// refusals that leave the gathered text alone, and the frame's answers to connects, wildcard
// connects, executes, requests for a failed script's report and the end of a client link.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/TApp.h"
#include "app/frames/DocumentWindows.h"
#include "app/frames/MainFrame.h"
#include "app/shell/ProgramScripting.h"
#include "app/shell/StartupHooks.h"
#include "app/services/DdeScriptService.h"
#include "basic/ScriptApi.h"
#include "model/command/CommandCore.h"
#include "model/world/QVDoc.h"
#include "model/world/WorldDoc.h"
#include "platform/win32/Button.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Message.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Window.h"
#include "scripting/shell/ScriptsMenu.h"

namespace {

struct Step {
  bool complete;
  int16_t error;
  std::string buffer;
};

Step Give(TDdeScriptBuffer& buffer, const std::string& text) {
  Step step{};
  int32_t size = static_cast<int32_t>(text.size() + 1);
  step.complete = buffer.Extract(text.c_str(), &size, &step.error);
  step.buffer = buffer.Text();
  EXPECT_EQ(size, static_cast<int32_t>(buffer.Text().size() + 1));
  return step;
}

TEST(DdeScriptBufferTest, APlainExecuteIsWrappedAndMarkersGatherOneScript) {
  TDdeScriptBuffer buffer;
  const Step plain = Give(buffer, "MsgBox \"hi\"");
  EXPECT_TRUE(plain.complete);
  EXPECT_EQ(plain.buffer, "Sub Main()\n\rMsgBox \"hi\"\n\rEnd Sub\n\r");
  buffer.Clear();

  EXPECT_FALSE(Give(buffer, "$YBSTART$ Sub Main()").complete);
  EXPECT_FALSE(Give(buffer, "X = 1").complete);
  const Step last = Give(buffer, "End Sub $YbEnd$");
  EXPECT_TRUE(last.complete);
  EXPECT_EQ(last.error, 0);
  EXPECT_EQ(last.buffer, " Sub Main()\n\r\n\rX = 1\n\r\n\rEnd Sub \n\r");
  buffer.Clear();

  // Both markers in one text: the text between them is the script.
  const Step both = Give(buffer, "junk $ybstart$Sub Main()\n\rEnd Sub$ybend$ more");
  EXPECT_TRUE(both.complete);
  EXPECT_EQ(both.buffer, "Sub Main()\n\rEnd Sub\n\r");
}

// The line the engine names for a syntax error in the gathered script; 0 when it compiles.
int32_t ErrorLineOf(const TDdeScriptBuffer& buffer) {
  uint16_t status = 0;
  ScriptEngine* engine = ScriptNewEngine(3, 0, &status, nullptr, nullptr);
  ScriptCompileRequest request;
  const std::string text = buffer.EngineText();
  request.text = text.c_str();
  request.engine = engine;
  const bool compiled = ScriptCompile(&request) == kScriptCompiled;
  ScriptFreeCode(request.code);
  ScriptEndEngine(engine);
  return compiled ? 0 : request.errorLine;
}

TEST(DdeScriptBufferTest, TheEngineNamesTheSendersLineOfAnError) {
  TDdeScriptBuffer buffer;
  // One execute: the wrapper adds no line before the sender's first.
  Give(buffer, "x = = 1");
  EXPECT_EQ(ErrorLineOf(buffer), 1);
  buffer.Clear();
  Give(buffer, "Dim x\r\nx = = 1");
  EXPECT_EQ(ErrorLineOf(buffer), 2);
  buffer.Clear();
  Give(buffer, "Dim x\r\nx = 1");
  EXPECT_EQ(ErrorLineOf(buffer), 0) << buffer.EngineText();
  buffer.Clear();

  // Gathered executes: each begins a line of its own, and nothing else adds one.
  Give(buffer, "$ybstart$Sub Main()");
  Give(buffer, "Dim x");
  Give(buffer, "x = = 1");
  EXPECT_TRUE(Give(buffer, "End Sub$ybend$").complete);
  EXPECT_EQ(ErrorLineOf(buffer), 3);
  buffer.Clear();
  Give(buffer, "$ybstart$Sub Main()");
  Give(buffer, "Dim x\r\nx = 1");
  Give(buffer, "End Sub $ybend$");
  EXPECT_EQ(ErrorLineOf(buffer), 0) << buffer.EngineText();
  buffer.Clear();
  Give(buffer, "$ybstart$Sub Main()\r\nx = = 1\r\nEnd Sub$ybend$");
  EXPECT_EQ(ErrorLineOf(buffer), 2);
  // Emptied, it holds nothing for the engine either.
  buffer.Clear();
  EXPECT_EQ(buffer.EngineText(), "");
}

TEST(DdeScriptBufferTest, RefusedTextsLeaveTheBufferAsItWas) {
  TDdeScriptBuffer buffer;
  const Step lone = Give(buffer, "End Sub $ybend$");
  EXPECT_EQ(lone.error, TDdeScriptBuffer::kScriptRefused);
  EXPECT_FALSE(lone.complete);
  EXPECT_TRUE(buffer.Empty());

  Give(buffer, "$ybstart$Sub Main()");
  const std::string gathered = buffer.Text();
  EXPECT_EQ(Give(buffer, "$ybstart$ again").error, TDdeScriptBuffer::kScriptRefused);
  EXPECT_EQ(buffer.Text(), gathered);

  // The exact length counts: the line breaks and the terminating zero too.
  const size_t room = TDdeScriptBuffer::kCapacity - 1 - gathered.size() - 4;
  EXPECT_EQ(Give(buffer, std::string(room + 1, 'x')).error, TDdeScriptBuffer::kScriptRefused);
  EXPECT_EQ(buffer.Text(), gathered);
  EXPECT_EQ(Give(buffer, std::string(room, 'x')).error, 0);
  EXPECT_EQ(buffer.Text().size() + 1, TDdeScriptBuffer::kCapacity);

  // An over-long first text, wrapped or after a start marker, is refused as well.
  TDdeScriptBuffer fresh;
  EXPECT_EQ(Give(fresh, std::string(TDdeScriptBuffer::kCapacity, 'x')).error, TDdeScriptBuffer::kScriptRefused);
  EXPECT_EQ(Give(fresh, "$ybstart$" + std::string(TDdeScriptBuffer::kCapacity, 'x')).error,
            TDdeScriptBuffer::kScriptRefused);
  EXPECT_TRUE(fresh.Empty());
}

// Records the ended conversation that command 1138 sees while it is made.
class TLinkWatcher : public TTargetHandler {
 public:
  TCommandCore* DoMenuCommand(int16_t command) override {
    if (command != 1138) return TTargetHandler::DoMenuCommand(command);
    seen = DdeDisconnectedConversation();
    made = new TCommandCore;
    made->InitCommand(1138, nullptr, nullptr, nullptr);
    return made;
  }
  HCONV seen = 0;
  TCommandCore* made = nullptr;
};

class MainFrameDdeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stream_ = std::tmpfile();
    ResetWindowSystem();
    UseVirtualClock(1000);
    char folder[] = "/tmp/yb-dde-frame-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    setenv("YB_DDE_DIR", (folder_ + "/sockets").c_str(), 1);
    app_ = std::make_unique<TApp>(stream_);
    app_->SetConfigDirectory(folder_.c_str());
    ASSERT_TRUE(app_->InitInstance(CCommandLineInfo()));
    frame_ = app_->MainFrame();
    ASSERT_NE(frame_->DdeService().instance, 0u);
    // The user answers each alert that reports a refusal.
    SetIdleScript([] {
      const HWND box = GetMessageBoxWindow();
      if (box == nullptr) return false;
      PostMessage(box, WM_COMMAND, static_cast<WPARAM>(MAKELONG(IDOK, BN_CLICKED)), 0);
      return true;
    });
  }
  void TearDown() override {
    SetIdleScript(nullptr);
    // A test whose quit ended the program has no frame left.
    if (frame_ != nullptr && IsWindow(frame_->m_hWnd)) DestroyWindow(frame_->m_hWnd);
    app_->ExitInstance();
    app_.reset();
    ResetWindowSystem();
    UseProcessClock();
    unsetenv("YB_DDE_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    std::fclose(stream_);
  }
  HDDEDATA Call(uint32_t type, HSZ first, HSZ second, HDDEDATA data = 0, HCONV conversation = 0) {
    return frame_->DdeServerCallback(type, CF_TEXT, conversation, first, second, data, 0, 0);
  }
  HSZ Name(const char* text) { return DdeCreateStringHandle(frame_->DdeService().instance, text, CP_WINANSI); }
  // A script sent by the conversation, and what the frame answers.
  HDDEDATA Execute(const std::string& text, HCONV conversation) {
    const HDDEDATA data = DdeCreateDataHandle(frame_->DdeService().instance,
                                              reinterpret_cast<const uint8_t*>(text.c_str()),
                                              static_cast<uint32_t>(text.size() + 1), 0, 0, CF_TEXT, 0);
    const HDDEDATA answer = Call(XTYP_EXECUTE, Name("ZERodor"), 0, data, conversation);
    DdeFreeDataHandle(data);
    return answer;
  }
  // What the conversation's last script reported ("" when it has no report).
  std::string ErrorOfScript(HCONV conversation) {
    const HDDEDATA data = frame_->DdeServerCallback(XTYP_REQUEST, CF_TEXT, conversation,
                                                    Name("ZERodor"), Name("Error"), 0, 0, 0);
    if (data == 0) return "";
    std::string text(DdeGetData(data, nullptr, 0, 0), '\0');
    DdeGetData(data, reinterpret_cast<uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), 0);
    DdeFreeDataHandle(data);
    return text;
  }

  std::FILE* stream_ = nullptr;
  std::string folder_;
  std::unique_ptr<TApp> app_;
  CMainFrame* frame_ = nullptr;
};

TEST_F(MainFrameDdeTest, ConnectsAreTakenOnlyForTheServiceAndItsTopic) {
  EXPECT_EQ(Call(XTYP_CONNECT, Name("zerodor"), Name("yb")), 1u);
  EXPECT_EQ(Call(XTYP_CONNECT, Name("System"), Name("YB")), 0u);
  EXPECT_EQ(Call(XTYP_CONNECT, Name("ZERodor"), Name("System")), 0u);

  // A wildcard with no names lists exactly the pair, then an empty pair.
  const HDDEDATA reply = Call(XTYP_WILDCONNECT, 0, 0);
  ASSERT_NE(reply, 0u);
  ASSERT_EQ(DdeGetData(reply, nullptr, 0, 0), kDdeWildcardReplySize);
  HSZ pairs[4];
  DdeGetData(reply, reinterpret_cast<uint8_t*>(pairs), sizeof pairs, 0);
  EXPECT_EQ(DdeStringOf(pairs[0]), "YB");
  EXPECT_EQ(DdeStringOf(pairs[1]), "ZERodor");
  EXPECT_EQ(pairs[2], 0u);
  EXPECT_EQ(pairs[3], 0u);
  DdeFreeDataHandle(reply);
  EXPECT_NE(Call(XTYP_WILDCONNECT, 0, Name("YB")), 0u);
  EXPECT_EQ(Call(XTYP_WILDCONNECT, Name("System"), Name("System")), 0u);
  EXPECT_EQ(Call(XTYP_WILDCONNECT, 0, Name("Other")), 0u);
}

TEST_F(MainFrameDdeTest, RefusedTextsAreNotProcessedAndLeaveTheBuffer) {
  const auto execute = [&](const std::string& text) {
    const HDDEDATA data = DdeCreateDataHandle(frame_->DdeService().instance,
                                              reinterpret_cast<const uint8_t*>(text.c_str()),
                                              static_cast<uint32_t>(text.size() + 1), 0, 0, CF_TEXT, 0);
    const HDDEDATA answer = Call(XTYP_EXECUTE, Name("ZERodor"), 0, data, 7);
    DdeFreeDataHandle(data);
    return answer;
  };
  EXPECT_EQ(Call(XTYP_EXECUTE, Name("ZERodor"), 0, 0, 7), DDE_FNOTPROCESSED);
  // A lone end marker is reported, and the sender learns that it was not taken.
  EXPECT_EQ(execute("End Sub $ybend$"), DDE_FNOTPROCESSED);
  EXPECT_EQ(execute("$ybstart$Sub Main()"), DDE_FACK);
  const std::string gathered = frame_->DdeService().buffer->Text();
  // A text over the buffer's room is not processed, and the gathered script stays.
  EXPECT_EQ(execute(std::string(TDdeScriptBuffer::kCapacity, 'x')), DDE_FNOTPROCESSED);
  EXPECT_EQ(frame_->DdeService().buffer->Text(), gathered);
  // The next text that fits is taken again.
  EXPECT_EQ(execute("X = 1"), DDE_FACK);
  EXPECT_NE(frame_->DdeService().buffer->Text(), gathered);
  // Both refusals were reported to the user.
  std::rewind(stream_);
  std::string reported(4096, '\0');
  reported.resize(std::fread(reported.data(), 1, reported.size(), stream_));
  size_t count = 0;
  for (size_t at = reported.find("(error -25204)"); at != std::string::npos; at = reported.find("(error -25204)", at + 1))
    ++count;
  EXPECT_EQ(count, 2u) << reported;
}

TEST_F(MainFrameDdeTest, ARefusedTextIsExplainedWithAdviceAndNoCommandName) {
  std::string shown;
  SetIdleScript([&] {
    const HWND box = GetMessageBoxWindow();
    if (box == nullptr) return false;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
      shown += GetWindowTextString(child) + "\n";
    PostMessage(box, WM_COMMAND, static_cast<WPARAM>(MAKELONG(IDOK, BN_CLICKED)), 0);
    return true;
  });
  const std::string text = "End Sub $ybend$";
  const HDDEDATA data = DdeCreateDataHandle(frame_->DdeService().instance,
                                            reinterpret_cast<const uint8_t*>(text.c_str()),
                                            static_cast<uint32_t>(text.size() + 1), 0, 0, CF_TEXT, 0);
  EXPECT_EQ(Call(XTYP_EXECUTE, Name("ZERodor"), 0, data, 7), DDE_FNOTPROCESSED);
  DdeFreeDataHandle(data);
  EXPECT_NE(shown.find("refused"), std::string::npos) << shown;
  EXPECT_NE(shown.find("$ybstart$ once"), std::string::npos) << shown;
  EXPECT_NE(shown.find("65,000 characters"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Nothing Selected"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("new name"), std::string::npos) << shown;
}

// The conversation of the sender in the tests of sent scripts.
constexpr HCONV kSender = 7;

// A sent script that fails shows the user nothing: its sender hears "not processed" and asks the
// item Error for what the script reported. Each execute starts afresh, and only the
// conversation that sent the script is told.

TEST_F(MainFrameDdeTest, AFailedScriptIsToldToItsSenderAndNoAlertIsShown) {
  int alerts = 0;
  SetIdleScript([&] {
    const HWND box = GetMessageBoxWindow();
    if (box == nullptr) return false;
    ++alerts;
    PostMessage(box, WM_COMMAND, static_cast<WPARAM>(MAKELONG(IDOK, BN_CLICKED)), 0);
    return true;
  });
  TProgramScripting scripting;
  scripting.AfterMainFrame(*app_, frame_->m_hWnd);
  ASSERT_NE(ScriptsMenu::Current(), nullptr);
  Call(XTYP_CONNECT_CONFIRM, Name("ZERodor"), Name("YB"), 0, kSender);
  const auto execute = [&](const std::string& text) {
    const HDDEDATA data = DdeCreateDataHandle(frame_->DdeService().instance,
                                              reinterpret_cast<const uint8_t*>(text.c_str()),
                                              static_cast<uint32_t>(text.size() + 1), 0, 0, CF_TEXT, 0);
    const HDDEDATA answer = Call(XTYP_EXECUTE, Name("ZERodor"), 0, data, kSender);
    DdeFreeDataHandle(data);
    return answer;
  };
  // What a request of the item answers; "(no data)" when there is none.
  const auto request = [&](const char* item, HCONV conversation = kSender, uint32_t format = CF_TEXT) {
    const HDDEDATA data =
        frame_->DdeServerCallback(XTYP_REQUEST, format, conversation, Name("ZERodor"), Name(item), 0, 0, 0);
    if (data == 0) return std::string("(no data)");
    std::string text(DdeGetData(data, nullptr, 0, 0), '\0');
    DdeGetData(data, reinterpret_cast<uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), 0);
    DdeFreeDataHandle(data);
    return text;
  };

  EXPECT_EQ(execute("Err.Raise 11"), DDE_FNOTPROCESSED);
  const std::string failure = request("error");
  EXPECT_EQ(failure.rfind("Run-time error 11 at line 1: ", 0), 0u) << failure;
  EXPECT_EQ(failure.back(), '\0');
  EXPECT_EQ(request("Error", 8), "(no data)");
  EXPECT_EQ(request("Other"), "(no data)");
  EXPECT_EQ(request("Error", kSender, CF_OEMTEXT), "(no data)");

  EXPECT_EQ(execute("x = = 1"), DDE_FNOTPROCESSED);
  EXPECT_EQ(request("Error").rfind("Compile error at line 1", 0), 0u) << request("Error");

  EXPECT_EQ(execute("x = 1"), DDE_FACK);
  EXPECT_EQ(request("Error"), std::string(1, '\0'));
  EXPECT_EQ(alerts, 0);
  scripting.BeforeExit(*app_);
}

// Quit asks about each world once, in turn. A script sent while it asks neither opens a world
// nor changes one, not even one already answered Yes: it would end unasked, its work lost. The
// script hears error 900; after Cancel scripts work again.
TEST_F(MainFrameDdeTest, WhileQuitAsksASentScriptNeitherOpensNorChangesAWorld) {
  const std::string pendulum = folder_ + "/pendulum.yb";
  const std::string linkage = folder_ + "/four-bar-linkage.yb";
  std::filesystem::copy_file(YB_SAMPLES_DIR "/pendulum.yb", pendulum);
  std::filesystem::copy_file(YB_SAMPLES_DIR "/four-bar-linkage.yb", linkage);
  TProgramScripting scripting;
  scripting.InstallHooks(StartupHooks());
  scripting.AfterMainFrame(*app_, frame_->m_hWnd);
  // Scripting ends before the application does, however the test ends.
  struct Ending {
    TProgramScripting& scripting;
    TApp& app;
    ~Ending() {
      SetIdleScript(nullptr);
      StartupHooks() = TStartupHooks();
      scripting.BeforeExit(app);
    }
  } ending{scripting, *app_};
  Call(XTYP_CONNECT_CONFIRM, Name("ZERodor"), Name("YB"), 0, kSender);
  ASSERT_TRUE(app_->OpenDocumentFile(pendulum));
  TQVDoc& changed = app_->Documents()->NewestOpenDocument()->Document();
  changed.SetChangeCount(1);
  const size_t objects = changed.World().Objects().size();

  // Each question of the quit in turn: the script sent under it ("" for none) and the answer.
  struct Turn {
    std::string script;
    WPARAM answer;
  };
  std::vector<Turn> turns;
  std::vector<std::string> asked, failures;
  std::vector<HDDEDATA> answers;
  std::vector<size_t> objectsAfter;
  SetIdleScript([&] {
    const HWND box = GetMessageBoxWindow();
    if (box == nullptr) return false;
    asked.push_back(GetWindowTextString(GetDlgItem(box, 0xFFFF)));
    const Turn turn = turns.empty() ? Turn{"", IDCANCEL} : turns.front();
    if (!turns.empty()) turns.erase(turns.begin());
    if (!turn.script.empty()) {
      answers.push_back(Execute(turn.script, kSender));
      failures.push_back(ErrorOfScript(kSender));
      objectsAfter.push_back(changed.World().Objects().size());
    }
    PostMessage(box, WM_COMMAND, static_cast<WPARAM>(MAKELONG(turn.answer, BN_CLICKED)), 0);
    return true;
  });
  const std::string openAndDraw = "Set s = YB.Open(\"" + linkage + "\") : s.NewBody \"circle\"";

  turns = {{openAndDraw, IDCANCEL}};
  SendMessage(frame_->m_hWnd, WM_CLOSE, 0, 0);
  ASSERT_EQ(asked.size(), 1u);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], DDE_FNOTPROCESSED) << "the quit's world list missed an opened world";
  EXPECT_NE(failures[0].find("900"), std::string::npos) << failures[0];
  EXPECT_EQ(app_->Documents()->OpenCount(), 1u);
  ASSERT_TRUE(IsWindow(frame_->m_hWnd)) << "Cancel ended the program";

  EXPECT_EQ(Execute("YB.Open \"" + linkage + "\"", kSender), DDE_FACK) << ErrorOfScript(kSender);
  ASSERT_EQ(app_->Documents()->OpenCount(), 2u);
  app_->Documents()->NewestOpenDocument()->Document().SetChangeCount(1);

  // The pendulum answered Yes is saved; a script's new body in it would go unsaved.
  turns = {{"", IDYES}, {"YB.Documents.Item(1).NewBody \"circle\"", IDNO}};
  const HWND frame = frame_->m_hWnd;
  SendMessage(frame, WM_CLOSE, 0, 0);
  if (!IsWindow(frame)) frame_ = nullptr;
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_NE(asked[1].find("pendulum.yb"), std::string::npos) << asked[1];
  EXPECT_NE(asked[2].find("four-bar-linkage.yb"), std::string::npos) << asked[2];
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1], DDE_FNOTPROCESSED) << "a world answered Yes was changed";
  EXPECT_NE(failures[1].find("900"), std::string::npos) << failures[1];
  EXPECT_EQ(objectsAfter[1], objects);
  EXPECT_EQ(frame_, nullptr) << "No did not end the program";
}

TEST_F(MainFrameDdeTest, TheEndOfAClientLinkPostsItsCommandWhileTheConversationIsKnown) {
  TLinkWatcher watcher;
  app_->InstallIdleHandler(&watcher, true);
  Call(XTYP_CONNECT_CONFIRM, Name("ZERodor"), Name("YB"), 0, 41);
  const int32_t queued = app_->QueuedCount();
  // The service's own conversation goes quietly.
  Call(XTYP_DISCONNECT, 0, 0, 0, 41);
  EXPECT_EQ(watcher.made, nullptr);
  // Another one is a client link of the program's.
  Call(XTYP_DISCONNECT, 0, 0, 0, 42);
  app_->InstallIdleHandler(&watcher, false);
  EXPECT_EQ(watcher.seen, 42u);
  ASSERT_NE(watcher.made, nullptr);
  EXPECT_TRUE(app_->IsQueued(watcher.made));
  EXPECT_EQ(app_->QueuedCount(), queued + 1);
  EXPECT_EQ(DdeDisconnectedConversation(), 0u);
}

}  // namespace
