// The build of the rows: the records' rows (the stage itself in rows/RecordRows.h), then the
// contacts'.

#include "solver/dynamics/Mechanics.h"

namespace yb::dynamics {

// The state as a formula's rows move it, for the records' rows (the stage itself in
// rows/RecordRows.h): the kinematics made anew once the coordinates moved.
class Mechanics::RecordRowsView final : public MovedState {
 public:
  explicit RecordRowsView(Mechanics& mechanics) : mechanics_(mechanics) {}
  void Moved() override {
    mechanics_.kept_.Moved();
    mechanics_.UpdateKinematics();
  }

 private:
  Mechanics& mechanics_;
};

void Mechanics::BuildRows(const Context& context, ContactRowsFor scope) {
  build_.fromProjection = false;
  ++build_.entryValues;
  // Where every record is a plain pin that is always active, every build makes the same rows:
  // once they are made, only what the positions change is made anew, the entries written in
  // place (a build nearly always makes as many as the last).
  if (pins_.RowsBuilt()) {
    if (!pins_.Remake(build_.rows, build_.entries, kin_.points.data(), build_.slots))
      ++build_.entryLayout;
    return;
  }
  ++build_.entryLayout;
  build_.made = 0;
  pins_.BeginBuild();
  // The contacts' rows alone are left where they stand: the build at the same positions can
  // take them back as they are.
  if (!model_.constraints.empty() || colliders_.Empty()) {
    build_.entries.clear();
    RecordRowsView view(*this);
    RecordRows(recordRowArrays_, view).Build(context);
    build_.rows.resize(build_.made);
  }
  if (!colliders_.Empty()) BuildContactRows(scope);
  pins_.EndBuild(build_.entries.size(), kin_.points.data());
}

}  // namespace yb::dynamics
