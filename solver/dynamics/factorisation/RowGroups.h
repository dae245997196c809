#pragma once
// A row set split into the groups its rows fall into through the coordinates with mass they
// share: J W J' is then block diagonal, and each group's block is factorised and solved on its
// own. A heap's projection steps solve for the contacts they hold or drive in, a few rows about
// each body, and the set is new at nearly every step: factorised by groups of a few rows each, it
// needs no sparse plan.

#include <vector>

#include <Eigen/Core>

#include "solver/dynamics/factorisation/FactorPattern.h"
#include "solver/dynamics/factorisation/FactorRows.h"

namespace yb::dynamics {

// J W J' of the rows into the lower triangle of the dense pattern's matrix, in the rows' order,
// with the rows marked in `held` those of the identity; whether any row has compliance.
// `scatter` (a value per coordinate) is zero between uses.
bool AssembleDense(FactorPattern& p, const FactorRows& rows, const std::vector<char>* held,
                   Eigen::VectorXd& scatter);

class RowGroups {
 public:
  // Splits the rows into their groups, each in the rows' order; whether there is more than one
  // and none has more than `largest` rows.
  bool Split(const FactorRows& rows, int largest);
  // Factorises each group's block of the last split, dense; false where the rows cannot be
  // solved together. The whole matrix decides as one factorisation of it would: either every
  // group's contact rows carry their compliance or none do.
  bool Factorise(const FactorRows& rows);
  // Solves with the groups' factorisations; b and x may be the same vector.
  void Solve(const Eigen::VectorXd& b, Eigen::VectorXd& x);
  // Whether the factorisations carry the contact rows' compliance.
  bool Regularised() const { return regularised_; }

 private:
  // A group's rows are members_[begin, begin + count); its block and then its factor, each
  // count by count row after row, start at blocks_[block].
  struct Group {
    int begin = 0, count = 0;
    size_t block = 0;
  };
  int Root(int row);
  bool FactoriseGroups(double smallest);

  // The last split's groups, and every group's members, spans, blocks and factors one after
  // another: a projection splits anew at every step, into groups of other sizes each time, and
  // buffers of their own per group would be made again nearly every time.
  std::vector<Group> groups_;
  std::vector<int> members_;     // places in the row set
  std::vector<RowSpan> spans_;   // of the members
  std::vector<double> blocks_;
  std::vector<double> part_;     // a group's part of a right-hand side
  int coordinates_ = 0;          // with mass, that the rows reach
  std::vector<int> parent_;      // per row of the set, while splitting
  std::vector<int> groupOf_;     // per row of the set: its group, while splitting
  std::vector<int> owner_;       // per coordinate: the first row reaching it, -1 between splits
  std::vector<int> reached_;     // the coordinates given an owner
  Eigen::VectorXd scatter_;      // buffer of the assembly, zero between uses
  bool regularised_ = false;
};

}  // namespace yb::dynamics
