// The application's script object, its members and the description of the application library.

#include "scripting/host/Application.h"

#include <memory>
#include <string>

#include "core/Failure.h"
#include "core/Keys.h"
#include "model/command/CommandStates.h"
#include "model/world/QVDoc.h"
#include "scripting/document/APIDocument.h"
#include "scripting/host/CallFrame.h"
#include "scripting/host/ScriptApplication.h"
#include "scripting/host/ScriptText.h"
#include "scripting/shell/ScriptsMenu.h"

IMPLEMENT_DYNAMIC(TAPIApplication, TAPIDispatcher)

namespace {

// Filled by DescribeYBApplication and read by DispatchYBApplication. The member ids given to the
// engine are the keys here, so both sides must use the same number for a member.
TAPIMemberTable<kApplicationMembers> g_members;

constexpr const char* kDocumentClass = "DE22YBDoc.YBDocument";
constexpr const char* kDocumentsClass = "DE22YBDoc.YBDocCollection";

// Show and hide commands of the three floating windows.
struct FloatingWindow {
  // Also names the window when its visibility is asked for; the hide command is used for hiding
  // alone.
  int16_t show;
  int16_t hide;
};
constexpr FloatingWindow kPropertiesWindow{10000, 10001};
constexpr FloatingWindow kAppearanceWindow{10100, 10101};
constexpr FloatingWindow kGeometryWindow{10200, 10201};

// File > New and File > Open, whose rows judge the script's New and Open.
constexpr int16_t kCmdNew = 10;
constexpr int16_t kCmdOpen = 20;

// The receiver arrives typed only as the base class, so its tag is checked before the cast.
TAPIApplication* App(TAPIDispatcher* receiver) {
  CheckAPIObjectTag(receiver, TAPIApplication::kTag);
  return static_cast<TAPIApplication*>(receiver);
}

// The script object of the application's front document, or null.
TAPIDispatcher* ActiveDocumentObject(TAPIApplication* app) {
  // Null comes back both without an application and when the front document is not a TQVDoc, so
  // callers hand a script Nothing in either case.
  TScriptApplication* application = app->Application();
  if (application == nullptr) return nullptr;
  TQVDoc* document = application->FrontDocument();
  if (!IsKindOfSafe(document, TQVDoc::kClassID)) return nullptr;
  return static_cast<TAPIDispatcher*>(document->GetAPIDocument(app));
}

// The part of a path up to and including its last separator; empty without one.
Str255 FolderOfPath(const Str255& path) {
  Str255 folder;
  // Positions count from 1, so the index of the last separator is also the length to keep:
  // "a/b.txt" stops at 2 and gives "a/".
  for (int i = path.Length(); i >= 1; --i) {
    const char c = static_cast<char>(*path.CharAt(i));
    if (c == '/' || c == '\\') {
      path.Substring(folder, 1, i);
      break;
    }
  }
  return folder;
}

// Each member: the receiver check, the member with its call context, the result check, the value.
void GetVersion(TAPIDispatcher* r, ScriptRunContext* call, int32_t, ScriptFrame* frame, uint16_t) {
  TAPICallContext context(App(r), "GetVersion");
  CheckAPIResult(context.Result());
  // Frame position 0 takes the member's return value; a script's own arguments are read from
  // position 2 onwards.
  ReturnStringValue(call, frame, 0, TAPIApplication::kVersion);
}

void GetActiveDocument(TAPIDispatcher* r, ScriptRunContext*, int32_t, ScriptFrame* frame, uint16_t) {
  TAPIApplication* app = App(r);
  TAPICallContext context(app, "GetActiveDocument");
  TAPIDispatcher* document = context.Failed() ? nullptr : ActiveDocumentObject(app);
  CheckAPIResult(context.Result());
  ReturnObjectValue(frame, 0, document);
}

void SetActiveDocument(TAPIDispatcher* r, ScriptRunContext*, int32_t, ScriptFrame* frame, uint16_t) {
  void* value = ReadObjectArgument(frame, 2);
  TAPIApplication* app = App(r);
  TAPICallContext context(app, "SetActiveDocument");
  if (app->Application() == nullptr) context.Fail(kAPINoTarget);
  // Anything but a live document's script object is ignored.
  if (!context.Failed() && IsLiveScriptObject(value)) {
    // The liveness test has to pass before this object is read, since a script may hand back the
    // address of an object that has been deleted.
    auto* object = static_cast<TAPIDispatcher*>(value);
    // The cast alone reads nothing through the target. The condition below tests the tag first, so
    // IsKindOfSafe is not given the target of some other kind of script object.
    auto* document = static_cast<TQVDoc*>(object->target());
    if (object->HasTag(TAPIDocument::kTag) && IsKindOfSafe(document, TQVDoc::kClassID))
      app->Application()->ActivateDocument(*document);
  }
  CheckAPIResult(context.Result());
}

void GetDocuments(TAPIDispatcher* r, ScriptRunContext*, int32_t, ScriptFrame* frame, uint16_t) {
  TAPIApplication* app = App(r);
  TAPICallContext context(app, "GetDocuments");
  TAPIDispatcher* documents = context.Failed() ? nullptr : app->Documents();
  CheckAPIResult(context.Result());
  ReturnObjectValue(frame, 0, documents);
}

// A script's New or Open is judged as the user's item would be with the same world in front:
// refused while the program quits (a document opened or made then would end unasked), while a
// script runs a world, or while the user works on the world in front (an Open of its own file
// would read it again under the user's dialog or question).
void RefuseByGate(TAPICallContext& context, TAPIApplication* app, int16_t command) {
  // Callers record a missing application as a failure before they come here. This early return is
  // what keeps the next line from calling through a null application.
  if (context.Failed()) return;
  TQVDoc* const front = app->Application()->FrontDocument();
  // With no TQVDoc in front the world is null, and the command is judged without one.
  const TWorldDoc* const world = IsKindOfSafe(front, TQVDoc::kClassID) ? &front->World() : nullptr;
  if (TCommandStateTable::RefusesScript(command, world)) context.Fail(kAPICallFailed);
}

void NewDocument(TAPIDispatcher* r, ScriptRunContext*, int32_t, ScriptFrame* frame, uint16_t) {
  TAPIApplication* app = App(r);
  TAPICallContext context(app, "New");
  TAPIDispatcher* document = nullptr;
  // This must precede RefuseByGate, which uses the application unless the context has already
  // failed.
  if (app->Application() == nullptr) context.Fail(kAPINoTarget);
  RefuseByGate(context, app, kCmdNew);
  if (!context.Failed()) {
    app->Application()->NewDocument();
    // The new document is found again as the one in front, so the value returned depends on
    // NewDocument() having brought it there.
    document = ActiveDocumentObject(app);
  }
  CheckAPIResult(context.Result());
  ReturnObjectValue(frame, 0, document);
}

void OpenDocument(TAPIDispatcher* r, ScriptRunContext* call, int32_t, ScriptFrame* frame, uint16_t) {
  const Str255 path = ReadStringArgument<Str255>(call, frame, 2);
  TAPIApplication* app = App(r);
  TAPICallContext context(app, "Open");
  TAPIDispatcher* document = nullptr;
  if (app->Application() == nullptr) context.Fail(kAPINoTarget);
  RefuseByGate(context, app, kCmdOpen);
  if (!context.Failed()) {
    // The whole path the script gave goes into the name field; no other field is filled here.
    FSSpec file;
    file.name = path;
    bool opened = true;
    try {
      app->Application()->OpenDocument(file);
    } catch (const QVException&) {
      opened = false;  // a file that cannot be opened gives Nothing, not an older document
    }
    // Skipped after a failed open, because the front document would then still be the one from
    // before the call.
    if (opened) document = ActiveDocumentObject(app);
  }
  CheckAPIResult(context.Result());
  ReturnObjectValue(frame, 0, document);
}

// The ranges follow the ids registered in DescribeYBApplication: 8 and 9 for properties, 10 and 11
// for appearance, 12 and 13 for geometry. Changing an id there means changing the limits here.
FloatingWindow FloatingWindowOf(uint16_t id) {
  if (id <= 9) return kPropertiesWindow;
  if (id <= 11) return kAppearanceWindow;
  return kGeometryWindow;
}

// One handler serves three properties; the member id the engine called with tells which window is
// meant.
void GetFloatingWindow(TAPIDispatcher* r, ScriptRunContext*, int32_t, ScriptFrame* frame, uint16_t id) {
  TAPIApplication* app = App(r);
  TAPICallContext context(app, "GetShowWindow");
  if (app->Application() == nullptr) context.Fail(kAPINoTarget);
  const bool shown =
      !context.Failed() && app->Application()->FloatingWindowVisible(FloatingWindowOf(id).show);
  CheckAPIResult(context.Result());
  ReturnBooleanValue(frame, 0, shown);
}

void SetFloatingWindow(TAPIDispatcher* r, ScriptRunContext*, int32_t, ScriptFrame* frame, uint16_t id) {
  // Any nonzero argument becomes true, so it can be compared directly with the visibility below.
  const bool show = ReadBooleanArgument(frame, 2) != 0;
  TAPIApplication* app = App(r);
  TAPICallContext context(app, "SetShowWindow");
  if (app->Application() == nullptr) context.Fail(kAPINoTarget);
  if (!context.Failed()) {
    const FloatingWindow window = FloatingWindowOf(id);
    // A command is sent only when the state differs. Setting id 11 to False while the appearance
    // window is shown sends 10101; setting it again once hidden sends nothing.
    if (app->Application()->FloatingWindowVisible(window.show) != show)
      app->Application()->FloatingWindowCommand(show ? window.show : window.hide);
  }
  CheckAPIResult(context.Result());
}

void GetStartupDirectory(TAPIDispatcher* r, ScriptRunContext* call, int32_t, ScriptFrame* frame, uint16_t) {
  TAPIApplication* app = App(r);
  TAPICallContext context(app, "GetStartupDirectory");
  if (app->Application() == nullptr) context.Fail(kAPINoTarget);
  std::string directory;
  if (!context.Failed()) {
    // The first call, without a buffer, asks for the length; the second fills a string of that
    // size.
    int32_t length = 0;
    GetProgramDirectory(nullptr, &length);
    directory.assign(static_cast<size_t>(length), '\0');
    GetProgramDirectory(directory.data(), &length);
    // One closing separator is dropped, so a script adds its own before a file name.
    // CurrentScriptPath differs: its folder keeps the separator.
    if (!directory.empty() && (directory.back() == '/' || directory.back() == '\\'))
      directory.pop_back();
  }
  CheckAPIResult(context.Result());
  ReturnStringValue(call, frame, 0, directory.c_str());
}

void GetCurrentScriptPath(TAPIDispatcher* r, ScriptRunContext* call, int32_t, ScriptFrame* frame, uint16_t) {
  TAPIApplication* app = App(r);
  TAPICallContext context(app, "GetCurrentScriptPath");
  if (app->Application() == nullptr) context.Fail(kAPINoTarget);
  Str255 folder;
  if (!context.Failed()) {
    // The engine holds the running script's object as a plain number. The kind is checked before
    // Path() is used, and the folder stays empty when the object is not a TScriptText.
    auto* running = reinterpret_cast<TObject*>(ScriptControl(call, kScriptGetUser, 0, nullptr));
    if (IsKindOfSafe(running, TScriptText::kClassID))
      folder = FolderOfPath(static_cast<TScriptText*>(running)->Path());
  }
  CheckAPIResult(context.Result());
  ReturnStringValue(call, frame, 0, folder.Chars());
}

// The Scripts menu the members work on: null (nothing is done) when the program has none.
ScriptsMenu* Menu(TAPICallContext& context, TAPIApplication* app) {
  // A null result has two meanings: without an application the context has failed, but without a
  // menu it has not, and the member then succeeds having done nothing. Callers therefore still
  // check the context's result.
  if (app->Application() == nullptr) context.Fail(kAPINoTarget);
  return context.Failed() ? nullptr : ScriptsMenu::Current();
}

void InsertMenuItem(TAPIDispatcher* r, ScriptRunContext* call, int32_t, ScriptFrame* frame, uint16_t) {
  const int16_t position = ReadIntegerArgument(frame, 2);
  const Str255 text = ReadStringArgument<Str255>(call, frame, 3);
  const Str255 path = ReadStringArgument<Str255>(call, frame, 4);
  TAPIApplication* app = App(r);
  TAPICallContext context(app, "InsertMenuItem");
  if (ScriptsMenu* menu = Menu(context, app)) menu->InsertItem(position, text, path);
  CheckAPIResult(context.Result());
}

void DeleteMenuItem(TAPIDispatcher* r, ScriptRunContext*, int32_t, ScriptFrame* frame, uint16_t) {
  const int16_t position = ReadIntegerArgument(frame, 2);
  TAPIApplication* app = App(r);
  TAPICallContext context(app, "DeleteMenuItem");
  if (ScriptsMenu* menu = Menu(context, app)) menu->DeleteItem(position);
  CheckAPIResult(context.Result());
}

void EnableMenuItem(TAPIDispatcher* r, ScriptRunContext*, int32_t, ScriptFrame* frame, uint16_t) {
  const int16_t position = ReadIntegerArgument(frame, 2);
  const int16_t enable = ReadBooleanArgument(frame, 3);
  TAPIApplication* app = App(r);
  TAPICallContext context(app, "EnableMenuItem");
  // The cast keeps the bits of the script's Boolean, so -1 is passed on as 65535.
  if (ScriptsMenu* menu = Menu(context, app)) menu->EnableItem(position, static_cast<uint16_t>(enable));
  CheckAPIResult(context.Result());
}

void GetMenuItem(TAPIDispatcher* r, ScriptRunContext* call, int32_t highest, ScriptFrame* frame, uint16_t) {
  const int16_t position = ReadIntegerArgument(frame, 2);
  TAPIApplication* app = App(r);
  TAPICallContext context(app, "GetMenuItem");
  // Both start empty, so a script gets empty strings when there is no menu to ask.
  Str255 text, path;
  if (ScriptsMenu* menu = Menu(context, app)) menu->GetItem(position, text, path, nullptr);
  CheckAPIResult(context.Result());
  ReturnStringValue(call, frame, 0, text.Chars());
  // The path is an optional argument passed by reference. It is written only when the call's
  // highest position reaches 3, as a call with the item number alone has no variable there to
  // receive it.
  if (highest >= 3) ReturnStringValue(call, frame, 3, path.Chars());
}

void RunScript(TAPIDispatcher* r, ScriptRunContext* call, int32_t, ScriptFrame* frame, uint16_t) {
  const Str255 path = ReadStringArgument<Str255>(call, frame, 2);
  // No call context is made here, because the method opens its own and returns the finished
  // result.
  CheckAPIResult(App(r)->RunScript(path));
}

void LoadLibrary(TAPIDispatcher* r, ScriptRunContext* call, int32_t, ScriptFrame* frame, uint16_t) {
  const Str255 path = ReadStringArgument<Str255>(call, frame, 2);
  TAPICallContext context(App(r), "LoadYBBLibrary");
  // Unlike the menu item members, this one does not ask for an application; without a menu it
  // succeeds and loads nothing.
  if (ScriptsMenu* menu = ScriptsMenu::Current()) {
    try {
      ScriptResult result;
      menu->LoadLibraryScript(result, path);
    } catch (...) {
      // Whatever the load throws ends here as code 6, so no exception passes from this block into
      // the engine that called the member.
      context.Fail(kAPICannotLoad);
    }
  }
  CheckAPIResult(context.Result());
}

void UnloadLibrary(TAPIDispatcher* r, ScriptRunContext* call, int32_t, ScriptFrame* frame, uint16_t) {
  const Str255 path = ReadStringArgument<Str255>(call, frame, 2);
  TAPICallContext context(App(r), "UnloadYBBLibrary");
  if (ScriptsMenu* menu = ScriptsMenu::Current()) {
    ScriptResult result;
    menu->UnloadLibraryScript(result, path);
  }
  CheckAPIResult(context.Result());
}

void DefineGetter(ScriptBuilder* b, const char* name, uint16_t id, int16_t type,
                  const char* className, TAPIEntryPoint get) {
  // Passing kScriptNoId in the setter's place gives the property no id for assignment, which makes
  // it read-only for scripts.
  ScriptDefineProperty(b, 0, name, kScriptNoId, id, type, className);
  g_members.Set(id, get);
}

void DefineProperty(ScriptBuilder* b, const char* name, uint16_t setId, uint16_t getId,
                    int16_t type, const char* className, TAPIEntryPoint set, TAPIEntryPoint get) {
  // The setter's id comes before the getter's, both here and in the engine call. Swapping them
  // would make a read run the setter's entry point.
  ScriptDefineProperty(b, 0, name, setId, getId, type, className);
  g_members.Set(setId, set);
  g_members.Set(getId, get);
}

}  // namespace

// The application has no parent because it is the root of the tree. A null application leaves the
// object unbound, and the tag set here replaces the base class's own.
TAPIApplication::TAPIApplication(TAPICallLog* callLog, TScriptApplication* application)
    : TAPIDispatcher(callLog, application, nullptr) {
  SetTag(kTag);
}

TAPIApplication::~TAPIApplication() {
  // An object already cut loose is still bound but has no target, so both conditions are needed
  // before the application is told.
  if (bound() && Application() != nullptr) Application()->ScriptObjectGone();
  // Scripts may still hold the collection: it goes with its last reference.
  TAPIDocCollection* documents = documents_;
  documents_ = nullptr;
  // Gives up the reference taken in Documents(). The member is cleared first, so nothing can reach
  // the collection through it during the release.
  if (documents != nullptr) documents->Release();
}

bool TAPIApplication::IsKindOfTag(uint32_t tag) const {
  return tag == kTag || TAPIDispatcher::IsKindOfTag(tag);
}

const Str31& TAPIApplication::GetClassName() const {
  static const Str31 name("TAPIApplication");
  return name;
}

TAPIDocCollection* TAPIApplication::Documents() {
  // The collection is made on first request and then reused, so scripts get the same object each
  // time. The reference taken here keeps it when a script lets go of its own.
  if (documents_ == nullptr) {
    TList* list = Application() != nullptr ? Application()->OpenDocuments() : nullptr;
    documents_ = new TAPIDocCollection(GetAttachedObject(), list, this);
    documents_->AddRef();
  }
  return documents_;
}

APIResult TAPIApplication::RunScript(const Str255& path) {
  TAPICallContext context(this, "RunScript");
  ScriptsMenu* menu = ScriptsMenu::Current();
  // Without a Scripts menu there is nothing to run the script with, and the call still counts as a
  // success.
  if (menu == nullptr) return context.Result();
  try {
    bool found = false;
    // The script text is owned here and deleted when the block ends, after the run has returned or
    // thrown. An empty pointer skips the run without a failure.
    std::unique_ptr<TScriptText> script(menu->ScriptFromPath(path, true, &found));
    if (script) {
      script->SetReadOnly(true);
      ScriptResult result;
      menu->RunScriptObject(result, script.get());
    }
  } catch (...) {
    // Exceptions from finding the script and from running it both become code 7.
    context.Fail(kAPICannotRun);
  }
  return context.Result();
}

void TAPIApplication::RunAutoScript(const char* path) { RunScript(Str255(path)); }

// Declares each member to the engine and enters its handler under the same id. An id must be used
// once only, since a second Set would claim the same entry; their order is free, as 21 and 22
// coming before 14 shows. Null is returned when the description cannot be begun or finished.
ScriptDescription* DescribeYBApplication(TAPIDispatcher* root, void*) {
  ScriptBuilder* b = ScriptBeginDescription();
  if (b == nullptr) return nullptr;
  ScriptDefineClass(b, ".YB", kScriptNoId, nullptr);
  DefineGetter(b, "Version", 1, kScriptString, nullptr, &GetVersion);
  // Reading calls id 2 and assigning calls id 3.
  DefineProperty(b, "ActiveDocument", 3, 2, kScriptObject, kDocumentClass, &SetActiveDocument,
                 &GetActiveDocument);
  DefineGetter(b, "Documents", 4, kScriptObject, kDocumentsClass, &GetDocuments);
  ScriptDefineFunction(b, 0, "New", 5, kScriptObject, kDocumentClass, 0, 0, {});
  g_members.Set(5, &NewDocument);
  ScriptDefineFunction(b, 0, "Open", 7, kScriptObject, kDocumentClass, 1, 1, {{kScriptString}});
  g_members.Set(7, &OpenDocument);
  // The three window properties share one pair of handlers, which tell them apart by these ids
  // through FloatingWindowOf.
  DefineProperty(b, "ShowPropertiesWindow", 9, 8, kScriptBoolean, nullptr, &SetFloatingWindow,
                 &GetFloatingWindow);
  DefineProperty(b, "ShowAppearanceWindow", 11, 10, kScriptBoolean, nullptr, &SetFloatingWindow,
                 &GetFloatingWindow);
  DefineProperty(b, "ShowGeometryWindow", 13, 12, kScriptBoolean, nullptr, &SetFloatingWindow,
                 &GetFloatingWindow);
  DefineGetter(b, "StartupDirectory", 21, kScriptString, nullptr, &GetStartupDirectory);
  DefineGetter(b, "CurrentScriptPath", 22, kScriptString, nullptr, &GetCurrentScriptPath);
  ScriptDefineSub(b, 0, "InsertMenuItem", 14, 3, 3,
                  {{kScriptInteger}, {kScriptString}, {kScriptString}});
  g_members.Set(14, &InsertMenuItem);
  ScriptDefineSub(b, 0, "DeleteMenuItem", 15, 1, 1, {{kScriptInteger}});
  g_members.Set(15, &DeleteMenuItem);
  ScriptDefineSub(b, 0, "EnableMenuItem", 16, 2, 2, {{kScriptInteger}, {kScriptBoolean}});
  g_members.Set(16, &EnableMenuItem);
  // One argument is required and two are allowed; the second is the variable that receives the
  // item's path.
  ScriptDefineFunction(b, 0, "GetMenuItem", 17, kScriptString, nullptr, 1, 2,
                       {{kScriptInteger}, {kScriptString | kScriptByRef}});
  g_members.Set(17, &GetMenuItem);
  ScriptDefineSub(b, 0, "RunScript", 18, 1, 1, {{kScriptString}});
  g_members.Set(18, &RunScript);
  ScriptDefineSub(b, 0, "LoadYBBLibrary", 19, 1, 1, {{kScriptString}});
  g_members.Set(19, &LoadLibrary);
  ScriptDefineSub(b, 0, "UnloadYBBLibrary", 20, 1, 1, {{kScriptString}});
  g_members.Set(20, &UnloadLibrary);
  // This global is how a script reaches the members above: the name YB stands for the root object,
  // typed as the class defined at the start.
  ScriptDefineGlobal(b, "YB", kScriptObject, ".YB", root);
  // From here on, objects below this root count as live, and DispatchYBApplication takes it as the
  // receiver.
  SetLiveObjectRoot(root);
  // Clears a failure still pending from earlier, so that it is not taken for the outcome of a
  // later call.
  PendingAPIFailure() = {};
  ScriptDescription* description = nullptr;
  if (ScriptFinishDescription(b, &description, root) == 0) return nullptr;
  return description;
}

void DispatchYBApplication(ScriptRunContext* call, uint32_t methodId, int32_t highest,
                           ScriptFrame* frame) {
  // The application's members need no live check: their receiver is the root itself.
  TAPIDispatcher* root = LiveObjectRoot();
  // The root is null until the library has been described and again once the root object is
  // destroyed. The script then gets the no-target error, and no handler runs with a null receiver.
  if (root == nullptr) {
    RaiseScriptAPIError(call, 0, {kAPINoTarget, 0});
    return;
  }
  DispatchAPICall(g_members, call, methodId, highest, frame, root);
}
