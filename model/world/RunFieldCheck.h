#pragma once
// What a run checks of the objects' values before it hands the world over, and how its messages
// name an object. A value typed anywhere is checked against its field's range as it is typed; a
// document written by another version, or damaged, may still hold one outside it. The run then
// stops before the solver sees the world, saying which object and which field to change.

#include <string>

class TLink;
class TWorldDoc;

// The object as messages name it: its kind and number, and its name when it has one
// ("body 3 (\"Wheel\")").
std::string DescribeObject(const TLink& object);

// Fails with the model error and a detail naming the first object whose field holds a known
// value outside the field's range, and the field.
void CheckFieldsForRun(const TWorldDoc& world);

// During a run: fails as CheckFieldsForRun does when a formula that reads the world shows a
// value outside its field's range at the frame shown, naming the frame.
void CheckShownFieldsOfRun(const TWorldDoc& world, int32_t frame);

// A body's start speeds that are not zero, as a message names them ("its start spin is 1e+30"),
// or "" when it starts at rest or is no body.
std::string DescribeStartSpeeds(TLink& object);
