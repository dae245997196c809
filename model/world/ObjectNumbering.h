#pragma once
// The numbers new objects of a world take. One rule for every road that brings objects in
// (templates, tools, scripts, pastes, imports, conversions, the export handler and the table
// manager): the lowest identifiers that are not held, never 0 (the background) and never the
// numbers the world keeps for its own settings objects, whether or not the world holds them now.
// A script walks a world's objects by these numbers and hides the ones the world keeps: an object
// given one of them would be lost to it.
//
// A number is held while anything can bring its object back: by the object in the world, and by
// an object that the document's standing command took out of the world (Undo of a deletion, Redo
// of a placing) until that command is gone. The objects that come back find each other by these
// numbers; a newcomer under one of them would take the returning object's joints.

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

class TLink;
class TWorldDoc;

// Whether new objects never take the identifier: 0, the world itself, its hidden point and its
// joiner.
bool IsReservedIdentifier(int32_t identifier);

// The count lowest identifiers from 1 up that are neither held nor reserved, in increasing
// order; fewer when the 16-bit numbers run out.
std::vector<int16_t> FreeIdentifiers(const std::set<int32_t>& held, size_t count);

// The numbers held in a world: its own, its objects' and those set aside for its standing command.
std::set<int32_t> HeldIdentifiers(const TWorldDoc& world);
// The numbers set aside for the standing command when the container is a world of a document;
// none otherwise.
const std::set<int32_t>& NumbersAsideIn(const TLink* container);
// The object with the number left the world: set aside while the standing command stands.
void NoteNumberAside(const TWorldDoc& world, int32_t number);
// Objects with these numbers are coming back into the world (Undo or Redo): they hold their
// numbers themselves, and a reader reading them back leaves them their numbers.
void NumbersComeBack(const TWorldDoc& world, const std::vector<int32_t>& numbers);

// The same for a world, where HeldIdentifiers are held; fails (out of memory) when the numbers
// run out.
std::vector<int16_t> FreeIdentifiers(const TWorldDoc& world, size_t count);
int16_t FreeIdentifier(const TWorldDoc& world);
