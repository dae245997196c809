#pragma once
// What the world objects' script objects share: the world and unit handler of an object, the
// factors between internal and display units, and changes made as commands of the world,
// performed at once so that each is one undoable step of the document.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCommandCore;
class TFormula;
class TLink;
class TWorldDoc;
class TWorldUnitHandler;

TWorldDoc* WorldOfObject(const TLink* object);
TWorldUnitHandler* UnitHandlerOf(const TLink* object);
// 1.0 without a unit handler.
double ToDisplayFactor(const TLink* object, int32_t dimension);
double FromDisplayFactor(const TLink* object, int32_t dimension);

// The number a script's change of the object carries: the dialog's that makes the same change,
// so that Undo names the two alike.
int16_t ScriptCommandNumber(const TLink& object);
// Through the application's command handler when there is one, so that the command becomes the
// last command for undo; otherwise performed and dropped.
void PerformAtOnce(std::unique_ptr<TCommandCore> command);
// The object's property of the tag takes the quantity; the object no longer shows itself as
// being edited. Nothing without a world.
void ApplyFormulaProperty(TLink& object, uint32_t tag, const TFormula& formula);
// The object performs the tagged action ("NS", "DL" with an index).
void ApplyTagAction(TLink& object, uint32_t tag);
// The object's number property of the tag ("hq", "pp" with an index) takes the value.
void ApplyNumberProperty(TLink& object, uint32_t tag, double value);
// The edit changes the object in place; the whole object is recorded before and after, so the
// edit is one undoable step however much of the object it changes.
void ApplyObjectEdit(TLink& object, std::function<void(TLink&)> edit);
// The edit changes what the object keeps for the tag; only the stored blocks the object names
// for the tag are recorded before and after. For the world's own settings (its view, window and
// tracks), since the world recorded whole would hold its recorded runs.
void ApplyTaggedEdit(TLink& object, uint32_t tag, std::function<void(TLink&)> edit);
// Whether the object answers that it keeps the value for the tag already: a set to it changes
// nothing, so it makes no command, the document stays unmarked and the Undo before it stays. An
// object that does not answer for the tag is left to decide for itself.
bool KeepsFlag(TLink& object, uint32_t tag, bool value);
bool KeepsShort(TLink& object, uint32_t tag, uint16_t value);
bool KeepsNumber(TLink& object, uint32_t tag, double value);
// The object's whole number of the tag takes the value, as one command; nothing when it keeps it
// already.
void ApplyShortEdit(TLink& object, uint32_t tag, uint16_t value);
// The edit changes several objects at once (a point and the body it joins): each is recorded
// whole before and after, and the edit runs once, as one undoable step.
void ApplyObjectsEdit(const std::vector<TLink*>& objects, std::function<void()> edit);
