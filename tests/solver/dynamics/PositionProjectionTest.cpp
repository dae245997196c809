// The projection of the positions as it steps through its view: where its Newton steps end, which
// contacts it holds, and whether the contacts' flags it refreshed where it began still stand.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include <Eigen/Cholesky>

#include "solver/dynamics/projection/PositionProjection.h"

namespace yb::dynamics {
namespace {

// A residual and its gradient at the positions.
using RowFunction = std::function<double(const Eigen::VectorXd& q, Eigen::VectorXd& gradient)>;

// The rows and points as the solver lays them out; row i stands for point i where it is one-sided.
struct FunctionRowLists {
  LargeVector<Row> rows;
  LargeVector<ContactPoint> points;
};

// Rows built from functions of the positions, each solved by a dense factorisation; one-sided
// rows are contacts' with a point key each.
class FunctionRows final : private FunctionRowLists, public ProjectedPositions {
 public:
  struct Residual {
    RowFunction g;
    bool oneSided = false;
  };
  FunctionRows(const Eigen::VectorXd& invMass, std::vector<Residual> residuals)
      : ProjectedPositions(invMass, static_cast<int>(invMass.size()), false, rows, points),
        residuals_(std::move(residuals)) {
    points.resize(residuals_.size());
    for (size_t i = 0; i < residuals_.size(); ++i) {
      solveRows_.push_back(static_cast<int>(i));
      points[i].key = ContactKey(i, 0);
    }
  }
  const std::pair<int, double>* Entries() const override { return entries_.data(); }
  const std::vector<int>& SolveRows() const override { return solveRows_; }
  void MoveBodies(const Eigen::VectorXd& state) override { q_ = state.head(DofCount()); }
  void BuildRows() override {
    rows.clear();
    entries_.clear();
    Eigen::VectorXd gradient(DofCount());
    for (size_t i = 0; i < residuals_.size(); ++i) {
      dynamics::Row row;
      row.begin = static_cast<int>(entries_.size());
      row.g = residuals_[i].g(q_, gradient);
      for (int k = 0; k < DofCount(); ++k)
        if (gradient[k] != 0) entries_.emplace_back(k, gradient[k]);
      row.count = static_cast<int>(entries_.size()) - row.begin;
      row.level = RowLevel::Position;
      row.oneSided = residuals_[i].oneSided;
      row.contact = row.oneSided ? static_cast<int>(i) : -1;
      rows.push_back(row);
    }
  }
  void SelectRows() override {}
  void RefreshContacts() override { ++refreshes; }
  SunkContacts Contacts() const override { return {leaving_, q_, 0.0, 0.0}; }
  const std::vector<int>& FactorisedRows() const override { return factorised_; }
  bool FactorisationStands() const override { return false; }
  void Factorise(const std::vector<int>& rows) override {
    Eigen::MatrixXd j = Eigen::MatrixXd::Zero(static_cast<int>(rows.size()), DofCount());
    for (size_t r = 0; r < rows.size(); ++r) {
      const dynamics::Row& row = this->rows[rows[r]];
      for (int e = row.begin; e < row.begin + row.count; ++e)
        j(static_cast<int>(r), entries_[e].first) = entries_[e].second;
    }
    factors_.compute(j * InvMass().asDiagonal() * j.transpose());
    factorised_ = rows;
  }
  void ForgetFactorisation() override { factorised_.clear(); }
  const Eigen::VectorXd& Solve(const Eigen::VectorXd& g) override {
    x_ = factors_.solve(g);
    return x_;
  }
  void WarnInconsistent(int worstRow, double) override { warned = worstRow; }
  void ProjectVelocities(Eigen::VectorXd&) override {}
  void Accept(Eigen::VectorXd&, bool flagsStand) override { flagsStood = flagsStand; }

  const ContactKey& Key(int row) const { return points[row].key; }

  int refreshes = 0;
  int warned = -2;
  bool flagsStood = false;

 private:
  std::vector<Residual> residuals_;
  std::vector<int> solveRows_;
  std::vector<ContactKey> leaving_;
  std::vector<std::pair<int, double>> entries_;
  std::vector<int> factorised_;
  Eigen::LDLT<Eigen::MatrixXd> factors_;
  Eigen::VectorXd q_, x_;
};

// A point on the circle of radius 1 about the origin: |q| - 1.
double OnCircle(const Eigen::VectorXd& q, Eigen::VectorXd& gradient) {
  const double r = q.norm();
  gradient = q / r;
  return r - 1;
}

TEST(PositionProjection, NewtonStepsBringALinkBackAndOnlyAStillStateKeepsItsFlags) {
  const Eigen::VectorXd invMass = Eigen::Vector2d(1.0, 1.0);
  FunctionRows view(invMass, {{OnCircle}});
  PositionProjection projection;
  Eigen::VectorXd state(4);
  state << 3.0, 0.5, 0.25, -1.0;
  view.MoveBodies(state);
  const double residual = projection.Project(view, state, 1e-12);
  EXPECT_LE(residual, 1e-12);
  EXPECT_NEAR(state.head(2).norm(), 1.0, 1e-12);
  // Mass-weighted, the correction runs along the link: the direction stays.
  EXPECT_NEAR(state[1] / state[0], 0.5 / 3.0, 1e-12);
  EXPECT_EQ(state[2], 0.25);
  EXPECT_EQ(state[3], -1.0);
  EXPECT_EQ(view.refreshes, 1);
  EXPECT_EQ(view.warned, -1);
  EXPECT_FALSE(view.flagsStood);
  // Already on its constraint, nothing moves, and the flags of the first refresh stand.
  projection.Project(view, state, 1e-12);
  EXPECT_TRUE(view.flagsStood);
}

TEST(PositionProjection, AContactAStepDrivesInIsHeldUntilTheNextProjection) {
  // x + y = 2, with a contact that keeps x at most 0.8 and another far from it.
  const Eigen::VectorXd invMass = Eigen::Vector2d(1.0, 1.0);
  const RowFunction joint = [](const Eigen::VectorXd& q, Eigen::VectorXd& gradient) {
    gradient = Eigen::Vector2d(1.0, 1.0);
    return q[0] + q[1] - 2;
  };
  const RowFunction wall = [](const Eigen::VectorXd& q, Eigen::VectorXd& gradient) {
    gradient = Eigen::Vector2d(-1.0, 0.0);
    return 0.8 - q[0];
  };
  const RowFunction far = [](const Eigen::VectorXd& q, Eigen::VectorXd& gradient) {
    gradient = Eigen::Vector2d(0.0, -1.0);
    return 5 - q[1];
  };
  FunctionRows view(invMass, {{joint}, {wall, true}, {far, true}});
  PositionProjection projection;
  Eigen::VectorXd state = Eigen::Vector4d::Zero();
  view.MoveBodies(state);
  EXPECT_LE(projection.Project(view, state, 1e-12), 1e-12);
  EXPECT_NEAR(state[0], 0.8, 1e-12);
  EXPECT_NEAR(state[1], 1.2, 1e-12);
  // The wall, driven in by the first step, was held back onto its surface, and stays held for
  // the evaluations after the projection; the far contact was never met.
  EXPECT_EQ(projection.Held(), std::vector<ContactKey>{view.Key(1)});
  EXPECT_TRUE(projection.Holds(view.Key(1)));
  EXPECT_FALSE(projection.Holds(view.Key(2)));
  // Begun with the wall open, the next projection holds nothing.
  state << 0.5, 1.5, 0.0, 0.0;
  view.MoveBodies(state);
  projection.Project(view, state, 1e-12);
  EXPECT_TRUE(projection.Held().empty());
}

}  // namespace
}  // namespace yb::dynamics
