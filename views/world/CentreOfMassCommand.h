#pragma once
// World > Centre of Mass in a world that lacks the centre-of-mass point (a world read from a
// document saved without it): the command puts the point into the world as a new world has it,
// switched on, undoably, so that the item does what it does in a world that has the point.

#include <cstdint>
#include <memory>

class TCommandCore;
class TWorldDoc;

// Whether the world holds its centre-of-mass point.
bool WorldHasCentreOfMass(const TWorldDoc& world);
// The command that adds the shown centre-of-mass point to the world; null for another command,
// or when the world has the point already (the point answers the item itself).
std::unique_ptr<TCommandCore> MakeAddCentreOfMassCommand(int16_t command, TWorldDoc& world);
