#pragma once
// Ranged numbers: a number property that comes with what a dialog field needs to show and check
// it, its admissible range and its unit kind (a density is a mass per area, never below zero). An
// object offers them by deriving from TRangedNumbers beside its link class; a field shows the
// numbers of other objects, through the plain number query, without a range or a unit.

#include <cstdint>

class TRangedNumbers {
 public:
  // 1 when the object has the number: value, and lowest, highest and unitKind where the object
  // limits the number or gives it a unit (each left as the caller set it otherwise). 0 leaves
  // everything alone.
  virtual uint16_t GetRangedNumber(uint32_t tag, double& value, double& lowest, double& highest,
                                   int32_t& unitKind) = 0;

 protected:
  ~TRangedNumbers() = default;
};
