/*
 * Raises the error for a formula without a number, leaving its body and constraint indices kNone.
 */
#include "solver/dynamics/DynamicsError.h"

namespace yb::dynamics {

double NotANumber(const std::string& name, const char* what) {
  throw DynamicsError{kErrNotANumber, std::string(what) + " \"" + name + "\" gave no number"};
}

}  // namespace yb::dynamics
