/*
 * Gives scripts a document to work on. SetUp makes the command handler, opens a document and
 * registers a library whose one global, Objects, is a collection over that document's world.
 * TearDown ends the base program first, then frees the library's description, clears the undo sink
 * and drops the handler.
 */
#include "tests/scripting/objects/ObjectScripts.h"

#include "inout/inputs/Input.h"
#include "inout/inputs/InputValueCommand.h"
#include "scripting/document/APIDocument.h"
#include "scripting/host/ScriptHost.h"

void ObjectScripts::SetUp() {
  ScriptedProgram::SetUp();
  commands_ = std::make_unique<TCommandHandler>(nesting_);
  // An input's value is recorded by its own command, as the program records it.
  TInput::SetUndoSink(&TWorldInputUndo::Instance());
  application_.NewDocument();
  document_ = application_.front;
  documentObject_ = static_cast<TAPIDispatcher*>(document_->GetAPIDocument(yb_));
  objects_ = new TAPILinkCollection(&callLog_, &World(), documentObject_);
  ScriptBuilder* b = ScriptBeginDescription();
  ScriptDefineClass(b, "Fixture", kScriptNoId, nullptr);
  ScriptDefineGlobal(b, "Objects", kScriptObject, "DE22YBLnk.YBObjectCollection", objects_);
  ASSERT_NE(ScriptFinishDescription(b, &fixture_, nullptr), 0);
  // The dispatcher is empty because the description defines no members, only the global.
  ASSERT_EQ(ScriptRegisterLibrary(
                menu_->Host()->GetEngine(), "Fixture", fixture_,
                +[](ScriptRunContext*, uint32_t, int32_t, ScriptFrame*) {}),
            0);
}

void ObjectScripts::TearDown() {
  ScriptedProgram::TearDown();
  ScriptFreeDescription(fixture_);
  TInput::SetUndoSink(nullptr);
  commands_.reset();
}

// The error number prints last, so a run without an error ends in "0" and a line break.
std::string ObjectScripts::Caught(const std::string& statements) {
  return Run("On Error Resume Next\n" + statements + "\nPrint Err.Number");
}

TAPIDispatcher* ObjectScripts::ScriptObjectOf(TLink* object) {
  return static_cast<TAPIDispatcher*>(object->GetAPIObject(documentObject_));
}
