#pragma once
// A constraint whose quantities are formulas records their values with every frame of a run;
// showing a frame gives each formula the value it had there.

#include <cstdint>
#include <vector>

class TFormula;
class TLink;

// Gives the quantities of the object their values of the frame, when the world's store holds it.
// A quantity that became a formula after the frames were recorded has no value in them. Outside
// the frames held (the start among them) the quantities keep theirs, or with `noValueOutside`
// are left without a value.
void ShowRecordedQuantities(TLink& object, const std::vector<TFormula*>& quantities, int16_t frame,
                            int16_t first, int16_t last, bool noValueOutside);
