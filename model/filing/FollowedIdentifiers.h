#pragma once
// Objects read together into a container that already holds some of their identifiers (a paste,
// a duplicate, an import) take free identifiers instead. Their links to each other are resolved
// by the reader; their formulas name objects by kind and number as text ("body[2].p.x",
// "Input[11]"), and must be told the new numbers too, or a pasted meter reads the original body
// and a pasted slider drives nothing.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class TLink;
class TObjectReader;

// Old identifier to new, for the objects read whose identifier changed.
using IdentifierChanges = std::map<int32_t, int32_t>;

// The text with every reference by kind and number (body, point, constraint, input; any case,
// blanks allowed inside the brackets) to a changed identifier written with the new one. Names,
// other numbers and the spacing stay as written.
std::string RenumberedFormulaText(std::string_view text, const IdentifierChanges& changes);

// Rewrites, as RenumberedFormulaText does, every formula text that the objects file, keeping
// each formula's record, units and current value. A text that would no longer fit is kept.
void FollowIdentifierChanges(const std::vector<TLink*>& objects,
                             const IdentifierChanges& changes);

// Completes the read (TObjectReader::Complete), then lets the formulas of the objects read follow
// the identifiers it changed. A reference resolves to the first object read under an identifier,
// so that object's new identifier is the one followed. References to objects that were not read
// keep their numbers: in the same world they still name the originals.
void CompleteFollowingIdentifiers(TObjectReader& reader);
