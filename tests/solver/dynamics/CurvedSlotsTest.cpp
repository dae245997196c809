// A curved slot's slider searches for its foot from where it was at the last accepted state, so
// that where two branches of the curve pass as near it stays on its own.

#include <gtest/gtest.h>

#include "solver/dynamics/rows/CurvedSlots.h"

namespace yb::dynamics {
namespace {

TEST(CurvedSlots, StaysOnTheBranchOfTheLastAcceptedFoot) {
  // A V open upwards, symmetric about x = 0: a point above its tip is as near to either branch.
  Model model;
  model.constraints.resize(2);
  model.constraints[1].kind = ConstraintKind::CurvedSlot;
  model.constraints[1].curveX = {-1, 0, 1};
  model.constraints[1].curveY = {1, 0, 1};
  model.constraints[1].points = {0, 1};
  CurvedSlots slots;
  slots.SetUp(model);
  EXPECT_LT(slots.Nearest(1, 0, {-0.5, 2}, true).point.x, 0);
  slots.Accept();
  // Kept on the right but never accepted: the search still starts on the left.
  EXPECT_GT(slots.Nearest(1, 0, {0.5, 2}, true).point.x, 0);
  slots.ForgetKept();
  slots.Accept();
  EXPECT_LT(slots.Nearest(1, 0, {0, 2}, false).point.x, 0);
  EXPECT_GT(slots.Nearest(1, 0, {0.5, 2}, true).point.x, 0);
  slots.Accept();
  EXPECT_GT(slots.Nearest(1, 0, {0, 2}, false).point.x, 0);
}

TEST(CurvedSlots, EverySliderKeepsItsOwnBranch) {
  // Two sliders on one V, one on each branch, then both right above the tip.
  Model model;
  model.constraints.resize(3);
  model.constraints[0].kind = ConstraintKind::CurvedSlot;
  model.constraints[0].curveX = {0, 1};
  model.constraints[0].curveY = {0, 0};
  model.constraints[0].points = {0, 1};
  model.constraints[2].kind = ConstraintKind::CurvedSlot;
  model.constraints[2].curveX = {-1, 0, 1};
  model.constraints[2].curveY = {1, 0, 1};
  model.constraints[2].points = {0, 1, 2};
  CurvedSlots slots;
  slots.SetUp(model);
  EXPECT_LT(slots.Nearest(2, 0, {-0.5, 2}, true).point.x, 0);
  EXPECT_GT(slots.Nearest(2, 1, {0.5, 2}, true).point.x, 0);
  EXPECT_GT(slots.Nearest(0, 0, {0.25, 1}, true).point.x, 0);
  slots.Accept();
  EXPECT_LT(slots.Nearest(2, 0, {0, 2}, true).point.x, 0);
  EXPECT_GT(slots.Nearest(2, 1, {0, 2}, true).point.x, 0);
}

}  // namespace
}  // namespace yb::dynamics
