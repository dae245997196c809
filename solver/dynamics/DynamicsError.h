#pragma once
// The failures of the dynamics: bad input, or a state the equations cannot continue from.

#include <cmath>
#include <string>

#include "solver/dynamics/Model.h"

namespace yb::dynamics {

// A failure of the mechanical system: bad input or a state the equations cannot continue from.
struct DynamicsError {
  int code;
  std::string message;
  // The bodies the failure concerns (model indices), or kNone.
  int body = kNone;
  int otherBody = kNone;
  // The constraint it concerns (model index), or kNone.
  int constraint = kNone;
};

// Error codes of the dynamics (a bad input, and an evaluation that produced no number).
inline constexpr int kErrBadModel = -28700;
inline constexpr int kErrNotANumber = -28701;
inline constexpr int kErrSingular = -28702;
inline constexpr int kErrNotBuilt = -28703;
// A collider too thin for the speeds of the world: no step the solver takes is short enough to
// keep bodies from passing through it.
inline constexpr int kErrTooThin = -27893;

// Throws the failure of a formula that gave no number: `what` says which formula ("a goal of"),
// `name` the record or field it belongs to.
[[noreturn]] double NotANumber(const std::string& name, const char* what);
// A value of a record's formula, when it is a number; else the failure naming the record.
// Checked for every goal of every evaluation, so the test is inline and the failure out of line.
inline double Checked(double value, const Constraint& record) {
  return std::isfinite(value) ? value : NotANumber(record.name, "a goal of");
}

}  // namespace yb::dynamics
