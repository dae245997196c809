#pragma once
// What a run checks of the objects' values before it hands the world over, and how its messages
// name an object. A value typed anywhere is checked against its field's range as it is typed; a
// document written by another version, or damaged, may still hold one outside it. The run then
// stops before the solver sees the world, saying which object and which field to change.

#include <cstdint>
#include <string>

#include "core/Tag.h"

class TLink;
class TWorldDoc;

// The object as messages name it: its kind and number, and its name when it has one
// ("body 3 (\"Wheel\")").
std::string DescribeObject(const TLink& object);

// The string property an object answers when it cannot take part in a run as it stands: what is
// wrong and what to do, as words that follow its description ("joins no two bodies: ...").
// Objects that can run answer nothing, or an empty text.
inline constexpr uint32_t kTagRunRefusal = MakeTag("RnNo");

// Fails with the model error and a detail naming the first object that refuses the run, or
// whose field holds a known value outside the field's range, and the field.
void CheckFieldsForRun(const TWorldDoc& world);

// What a run's failure concerning the object may owe to one of its fields: a rope or rod whose
// length follows a formula of the run ("Its length is 3-2*time ..."), or "" when no field of it
// is to suspect. With the load a rope over pulleys drew onto one of them, the note says so.
std::string ConcernedFieldNote(TLink& object, const TLink* load = nullptr);

// During a run: fails as CheckFieldsForRun does when a formula that reads the world shows a
// value outside its field's range at the frame shown, naming the frame.
void CheckShownFieldsOfRun(const TWorldDoc& world, int32_t frame);

// A body's start speeds that are not zero, as a message names them ("its start spin is 1e+30"),
// or "" when it starts at rest or is no body.
std::string DescribeStartSpeeds(TLink& object);
