#include "solver/dynamics/rows/PlainPins.h"

namespace yb::dynamics {

namespace {

// Each row's entries are at most both unit entries and both arms' entries.
constexpr int kRowEntries = 4;

// The wanted J a of a plain pin's row along an axis: what the turning of the two points takes
// from it (the velocity-product term the general path gathers, in the same order).
double Term(const PointKin& p0, const PointKin& p1, bool alongY) {
  const double c1 = alongY ? p1.quad.y() : p1.quad.x();
  const double c0 = alongY ? p0.quad.y() : p0.quad.x();
  return -(0.0 + c1 - c0) + 0.0;
}

// The entries, residual and term of a plain pin's row along its axis: those the general path
// makes for the axis forward at the second point and back at the first, without its products
// by the axis's zero and unit components: the same numbers. Exact zeros are left out as it
// leaves them out. The entries are written from `begin` on in `entries` (room for kRowEntries);
// returns how many it made. Inline: every build makes each row through it, and a call per row
// costs a fifth of the row.
inline int SetRow(Row& row, const PlainPins::Plan& plan, const PointKin* points,
                  std::pair<int, double>* entries, int begin) {
  const PointKin& p0 = points[plan.point0];
  const PointKin& p1 = points[plan.point1];
  const bool alongY = row.component == Component::Y;
  int end = begin;
  auto add = [&](int dof, double value) {
    if (value != 0) entries[end++] = {dof, value};
  };
  if (p1.dof >= 0) {
    add(p1.dof + (alongY ? 1 : 0), 1.0);
    add(p1.dof + 2, alongY ? p1.arm.x() : -p1.arm.y());
  }
  if (p0.dof >= 0) {
    add(p0.dof + (alongY ? 1 : 0), -1.0);
    add(p0.dof + 2, alongY ? -p0.arm.x() : p0.arm.y());
  }
  row.begin = begin;
  row.count = end - begin;
  const double apart = alongY ? p1.pos.y() - p0.pos.y() : p1.pos.x() - p0.pos.x();
  row.g = apart - plan.held;
  row.gamma = Term(p0, p1, alongY);
  return row.count;
}

}  // namespace

bool PlainPins::IsPlain(const Constraint& record) {
  if (record.kind != ConstraintKind::Pin || record.points.size() != 2 ||
      record.frameBody != kNone || !record.frameAngle.IsConstant() ||
      record.frameAngle.Constant() != 0)
    return false;
  for (const Goal& goal : record.goals)
    if (goal.type != GoalType::Position || goal.marking != kEquality ||
        goal.component == Component::Rotation || !goal.value.IsConstant())
      return false;
  return true;
}

void PlainPins::SetUp(const std::vector<Constraint>& records, bool collides) {
  for (const Constraint& record : records)
    plain_.push_back(IsPlain(record));
  only_ = !collides;
  for (size_t c = 0; c < records.size(); ++c)
    only_ = only_ && plain_[c] && records[c].activation.IsConstant();
}

void PlainPins::BeginBuild() {
  selected_ = false;
  plans_.clear();
}

void PlainPins::AddRow(Row& row, const Plan& plan, Entries& entries, const PointKin* points) {
  const int begin = static_cast<int>(entries.size());
  entries.resize(begin + kRowEntries);
  entries.resize(begin + SetRow(row, plan, points, entries.data(), begin));
  plans_.push_back(plan);
}

void PlainPins::EndBuild(size_t entryCount, const PointKin* points) {
  built_ = only_;
  if (!only_) return;
  // Every pin's rows hold both unit entries of each point on a body, and its arm's entry unless
  // that is exactly zero.
  fullEntries_ = 0;
  for (const Plan& plan : plans_)
    fullEntries_ += (points[plan.point0].dof >= 0 ? 2 : 0) + (points[plan.point1].dof >= 0 ? 2 : 0);
  entriesFull_ = entryCount == fullEntries_;
}

bool PlainPins::Remake(std::span<Row> rows, Entries& entries, const PointKin* points,
                       const RowSlots& slots) {
  entries.resize(kRowEntries * rows.size());
  std::pair<int, double>* out = entries.data();
  int made = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    Row& row = rows[r];
    const uint8_t flags = slots.Flags(row.slot);
    row.redundant = (flags & RowSlots::kRedundant) != 0;
    row.saturated = (flags & RowSlots::kSaturated) != 0;
    row.lambda = 0;
    made += SetRow(row, plans_[r], points, out, made);
  }
  entries.resize(made);
  const bool full = entries.size() == fullEntries_;
  const bool kept = full && entriesFull_;
  entriesFull_ = full;
  return kept;
}

void PlainPins::RefreshTerms(std::span<Row> rows, const std::vector<Constraint>& records,
                             const PointKin* points) {
  for (Row& row : rows) {
    const Constraint& record = records[row.constraint];
    row.gamma =
        Term(points[record.points[0]], points[record.points[1]], row.component == Component::Y);
    row.lambda = 0;
  }
}

}  // namespace yb::dynamics
