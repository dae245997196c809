/*
 * Supplies the fixture that the tracker tests share: a world that answers from plain public fields
 * and records what trackers do to it, and a view whose drawing lands in a bitmap that can be
 * counted pixel by pixel. Event hands a mouse message to a tracker, and Drag then plays the
 * gesture as press, moves and release. Tests set the world's fields first, send the press, drag,
 * and then inspect the world and the view.
 */
#pragma once
// A world and a view of pixels for driving trackers as the tracking loop does.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/Failure.h"
#include "core/TickCount.h"
#include "model/command/CommandBase.h"
#include "platform/win32/Clock.h"
#include "platform/win32/Dc.h"
#include "platform/win32/DcDraw.h"
#include "platform/win32/GdiObjects.h"
#include "platform/win32/WindowMessages.h"
#include "tests/model/command/TestWorld.h"
#include "views/trackers/SelectionTrackers.h"
#include "views/trackers/TrackerWorld.h"

namespace tracker_test {

using command_test::TTestWorld;

// Things 0 to 2 lie in the world at the given view points; thing 3 is a gadget.
class TSelectWorld : public TTestWorld, public TTrackerWorld, public TTrackingWorld {
 public:
  // One pixel is one world unit, y upwards.
  int16_t DragDelayPreference() const override { return 1; }
  TTrackingFrame* CurrentFrame() override { return nullptr; }
  double TrackingSnappingDistance() const override { return snapping; }
  void TrackingEnded() override {}
  double TurnStep() const override { return turnStep; }
  double snapping = 0.0;
  double turnStep = 0.0;

  // The pointers are copied into things4 because the const queries below compare against them, and
  // Thing is not a const method.
  TSelectWorld() : TTestWorld(4) {
    for (size_t i = 0; i < 4; ++i) things4[i] = &Thing(i);
    at[&Thing(0)] = MacPoint(20, 20);
    at[&Thing(1)] = MacPoint(40, 20);
    at[&Thing(2)] = MacPoint(80, 80);
    at[&Thing(3)] = MacPoint(30, 30);
  }
  void DeselectAll() override { selected.clear(); }
  // Selecting an object twice keeps one entry at its first place. Tests compare the list in order,
  // so this order counts.
  void SelectObject(TLink* object) override {
    if (!IsSelected(object)) selected.push_back(object);
  }
  void DeselectObject(TLink* object) override { std::erase(selected, object); }
  bool IsSelected(TLink* object) const override {
    return std::find(selected.begin(), selected.end(), object) != selected.end();
  }
  // Without extend the old selection goes first, so an empty list then deselects everything.
  void SelectObjects(const std::vector<TLink*>& objects, bool extend) override {
    if (!extend) selected.clear();
    for (TLink* object : objects) SelectObject(object);
  }
  void RefreshSelectionDisplay() override { ++refreshes; }
  std::vector<TLink*> ScreenPositionedObjects() override { return {&Thing(3)}; }
  std::vector<TLink*> WorldPositionedObjects() override {
    return {&Thing(0), &Thing(1), &Thing(2)};
  }
  bool IsScreenPositioned(const TLink* object) const override { return object == things4[3]; }
  bool IsWorldPositioned(const TLink* object) const override { return object != things4[3]; }
  // The edges count as inside: a point at (20, 20) lies in the rectangle from (20, 20) to (20,
  // 20). An object without an entry in the map makes at() throw, so each candidate needs a view
  // point. The requested failure is raised before any lookup.
  bool LiesInRect(TLink* object, const MacRect& r) override {
    if (failInRect) ThrowFailure(-108, 0);
    const MacPoint p = at.at(object);
    return p.h >= r.left && p.h <= r.right && p.v >= r.top && p.v <= r.bottom;
  }
  bool GadgetSelectionOn() const override { return gadgets; }
  void CheckLowSpace() override {}
  bool RefusesEditing() const override { return running; }
  // Zero stands for an object without a dialog.
  int16_t PropertiesDialogNumber(const TLink* object) const override {
    return object == things4[0] ? 5100 : 0;
  }
  void QueuePropertiesDialog(int16_t dialog, TLink*) override { dialogs.push_back(dialog); }
  void SendToCurrentTarget(int16_t command) override { sent.push_back(command); }
  std::vector<TLink*> SelectedObjects() override { return selected; }
  // Asking for an object that has no position yet adds an entry to the map, so this is not a pure
  // read.
  TVector3 PositionOf(const TLink* object) override { return positions[object]; }
  void PlaceObject(TLink* object, const TVector3& position) override {
    positions[object] = position;
    ++placed;
  }
  // The offset is added as it comes, with no change of sign for y, unlike world positions, whose y
  // points up.
  void OffsetScreenObject(TLink* object, int16_t dh, int16_t dv) override {
    positions[object].x += dh;
    positions[object].y += dv;
  }
  bool IsGrabbablePoint(const TLink* object) const override { return object == point; }
  // The flag alone decides; the point is ignored. Successful attachments are recorded in call
  // order.
  bool AttachToHotPointNear(TLink* object, const MacPoint&) override {
    if (!hotPointNear) return false;
    attached.push_back(object);
    return true;
  }
  void FixPointQuantities(TLink* object, bool) override { fixed.push_back(object); }
  void DragEnded(TLink*) override { ++dragEnds; }
  void ChangeEnded() override { ++changeEnds; }
  // The field holds the requested ticks while pacing runs and 0 once it is stopped, so a test can
  // tell a forgotten stop from a proper one.
  void StartPacing(int32_t ticks) override { pacing = ticks; }
  void StopPacing() override { pacing = 0; }
  TThing& Thing(size_t i) { return TTestWorld::Thing(i); }

  std::map<const TLink*, MacPoint> at;
  TLink* things4[4] = {};
  std::map<const TLink*, TVector3> positions;
  const TLink* point = nullptr;
  bool hotPointNear = false;
  std::vector<TLink*> attached;
  std::vector<TLink*> fixed;
  int placed = 0;
  int dragEnds = 0;
  int changeEnds = 0;
  std::vector<TLink*> selected;
  std::vector<int16_t> dialogs;
  std::vector<int16_t> sent;
  bool gadgets = true;
  bool failInRect = false;
  bool running = false;
  int refreshes = 0;
  int32_t pacing = 0;
};

// A view over a white 100 by 100 bitmap.
class TPixelView : public TTrackerView, public TFeedbackPort {
 public:
  TPixelView() {
    // A new memory context holds a one-bit bitmap, and a bitmap made compatible with it has the
    // same format, so drawing ends up as black or white. It must be painted white before use,
    // because the tests count every other pixel as drawn.
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, 100, 100);
    old_ = SelectObject(dc_, bitmap_);
    PatBlt(dc_, 0, 0, 100, 100, WHITENESS);
  }
  // The old bitmap goes back first, since a bitmap should not be deleted while it is selected into
  // a context. The context goes last.
  ~TPixelView() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC BeginFeedbackDrawing() override { return dc_; }
  void EndFeedbackDrawing(HDC) override {}
  // Outside the bitmap GetPixel returns CLR_INVALID, which would pass for a marked pixel, so
  // coordinates must stay within 0 to 99.
  COLORREF PixelAt(int x, int y) const { return GetPixel(dc_, x, y); }
  int CountNonWhite() const {
    int count = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) count += GetPixel(dc_, x, y) != RGB(255, 255, 255);
    return count;
  }
  // Leaves the point as it came, so any snapping seen in a test does not come from the view.
  void TrackConstrain(const QV_CPoint&, const QV_CPoint&, QV_CPoint&) override {}
  void TrackFeedback(const QV_CPoint&, const QV_CPoint&, bool, bool) override {}
  bool TrackMouse(int16_t, const QV_CPoint&, const QV_CPoint&, const QV_CPoint&, bool) override {
    return true;
  }
  void BeginFeedback(int16_t) override {}
  void EndFeedback() override {}
  void SetFeedbackStyle(int16_t, int16_t) override {}
  void FeedbackDifference(const TVector&) override {}
  void FeedbackPoint(const MacPoint&, const TVector&) override {}
  void DrawFeedback() override {}
  bool IsDrawingOn() const override { return true; }
  bool IsInsideAutoscrolling(const MacPoint&) override { return false; }
  MacRect TrackingExtent() const override { return MacRect(0, 0, 100, 100); }
  double TrackingScale() const override { return 1.0; }
  void SetToolCursor(uint16_t) override {}

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

// The world and the view are members, so they are built before SetUp and destroyed after TearDown:
// they must not rely on the handle pool in their constructors or destructors. A derived SetUp has
// to call this one first.
class TrackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitHandlePool();
    // A virtual clock keeps event times independent of the machine's speed. TearDown puts the
    // process clock back for whatever runs next.
    UseVirtualClock(100000);
  }
  void TearDown() override {
    UseProcessClock();
    FreeHandlePool();
  }

  static void Event(TCommandBase& tracker, UINT message, WPARAM keys) {
    TEventRecord event;
    event.message = message;
    event.wParam = keys;
    event.when = static_cast<uint32_t>(GetTickCount60());
    tracker.HandleEvent(event);
  }
  // A gesture as the tracking loop drives it: press, the moves, release.
  static void Drag(TCommandBase& tracker, QV_CPoint from, const std::vector<QV_CPoint>& path) {
    // With the path {(40, 45)} from (50, 50), phase 0 runs at the start point, phase 1 goes from
    // (50, 50) to (40, 45), and phase 2 has (40, 45) as both points. An empty path gives phases 0
    // and 2 alone, which is a click.
    QV_CPoint anchor = from;
    QV_CPoint previous = from;
    QV_CPoint next = from;
    tracker.TrackConstrain(anchor, previous, next);
    tracker.TrackMouse(0, anchor, previous, next, true);
    for (QV_CPoint point : path) {
      next = point;
      tracker.TrackConstrain(anchor, previous, next);
      // Compared after TrackConstrain, which may alter the point: two mouse positions that are
      // constrained to the same point count as no change.
      const bool changed = !(next == previous);
      tracker.TrackMouse(1, anchor, previous, next, changed);
      // The constrained point is carried on, so the next move and the release start from what the
      // tracker last accepted.
      previous = next;
    }
    tracker.TrackMouse(2, anchor, previous, previous, true);
  }

  TSelectWorld world;
  TPixelView view;
};

}  // namespace tracker_test
