#pragma once
// TDragTracker (704): takes a point or a sequence of points from the user, by press, drag and
// release, or click by click: a click that releases before any movement lets the gesture go on,
// and it then ends on a click on the last point (within 4 pixels), a double click, a key or,
// without multi-click, the next click. Owners derive from it for their figures and take the
// points through AddPoint.

#include <cstdint>
#include <memory>

#include "model/command/PlacingCommands.h"
#include "model/filing/ObjectReader.h"
#include "platform/win32/GdiTypes.h"

class TLink;
class THotPointSnapper;

// Where the snapper put a point of the gesture: the hot point's object (the world for a grid
// intersection) and the point in the object's own frame; no target when the point found no hot
// point and only the grid, if any, placed it.
struct TLandedPoint {
  TLink* target = nullptr;
  TVector world{0.0, 0.0};
  TVector own{0.0, 0.0};
  POINT window{-1, -1};
  int32_t kind = 0;
  int16_t index = 0;
};

inline constexpr uint16_t kCursorClickByClick = 1012;

class TDragTracker : public TCommandMid {
  DECLARE_CLASS_ID(704, TCommandMid)

 public:
  // Clicks closer than this, across and down, to the last point end the gesture.
  static constexpr int16_t kEndDistance = 4;

  void InitDragTracker(int16_t commandNumber, TTrackerView* view, TActionContext* world,
                       uint16_t worldFeedback, uint16_t mouseFeedback,
                       std::unique_ptr<TObjectReader> placed, TLink* object);
  void HandleEvent(TEventRecord& event) override;
  bool TrackingDone() override;
  // Keys and double clicks end the gesture while points come by clicks: the move step takes
  // them.
  bool TakesKeysWhileTracking() const override {
    return multiClick_ != 0 || released_ != 0 || clicking_ != 0;
  }
  TCommandCore* TrackStep(int16_t phase, const QV_CPoint& anchor, const QV_CPoint& previous,
                          const QV_CPoint& next, bool mouseMoved, const TVector& anchorWorld,
                          const TVector& previousWorld, const TVector& nextWorld,
                          bool moved) override;
  // A gesture given up ends as no command at all: what its press placed goes again, and the
  // command that was last stays the one Undo takes back.
  TCommandCore* TrackMouse(int16_t phase, const QV_CPoint& anchor, const QV_CPoint& previous,
                           const QV_CPoint& next, bool moved) override;
  // Every point of the gesture lands where the world's snapper says, the press as well as the
  // moves: on the hot point near it, else on the grid; the cross marks that hot point.
  void ScreenToWorld(const Transform2D& transform, const QV_CPoint& screen,
                     TVector& world) override;
  void ConstrainWorldPoint(const TVector& anchor, const TVector& previous, TVector& next) override;
  // Points land on hot points while the world has a snapper.
  bool UsesHotPoints() const override;
  // The view's feedback only: the cross is the constrain step's.
  void DrawFeedback() override;
  // A refused object ends the command here, before the handler commits the command before it,
  // which so keeps its Undo.
  void CheckEditFirst() override;
  // A refused object, or a gesture given up, ends the command silently.
  void DoWork() override;
  void AfterWork() override;
  // Takes one point of the gesture; 1 here. An answer of 0 ends the gesture.
  virtual int16_t AddPoint(const QV_CPoint& screen, const TVector& world);
  // Whether a click at now, with the last point at last (view points), ends the gesture: here
  // when it lies within the end distance across and down.
  virtual bool ClickEndsGesture(const MacPoint& last, const MacPoint& now) const;
  // Whether the object made or edited may stay; true here.
  virtual bool IsObjectAcceptable() const { return true; }
  // Runs before a refused object ends the command; nothing here.
  virtual void Cancel() {}

  void SetMultiClick(uint16_t on) { multiClick_ = on; }
  uint16_t IsReleased() const { return released_; }
  // The gesture was given up: by a press off the view, or, waiting for its second point, by a
  // key or a command.
  uint16_t IsGivenUp() const { return givenUp_; }
  TLink* Object() const { return object_; }
  uint32_t MouseDownTime() const { return mouseDownTime_; }
  // The gesture was ended by a key or a command: the following point belongs at the last
  // click, in view and world coordinates.
  bool EndsAtLastClick() const { return endsAtLastClick_ != 0; }
  const QV_CPoint& LastClick() const { return clickAnchor_; }
  const TVector& LastClickWorld() const { return lastPointWorld_; }
  // Where the last click (the press, or the last point a click added) and the point under the
  // mouse landed.
  const TLandedPoint& LandedAtClick() const { return clickLanded_; }
  const TLandedPoint& LandedNow() const { return nowLanded_; }

 protected:
  // Says in the main window's status line how the gesture goes on (a text of the program's
  // string table), and takes the text away again.
  static void ShowPrompt(uint32_t text);
  static void ClearPrompt();
  // The object the snapper leaves out of its search while it places a point: the one being
  // made or edited here.
  virtual TLink* SnapExcluded() const { return object_; }
  // The world's snapper while snapping is in force, else null.
  THotPointSnapper* ActiveSnapper() const;

 private:
  // Lands the world point: on the hot point the snapper finds for it, else on the grid.
  TLandedPoint Land(TVector& world);
  // Takes the cross away, once the gesture ends.
  void EraseCross();
  void MoveStep(const QV_CPoint& anchor);
  // Whether the press waiting next lies off the view; it is left waiting.
  bool PressWaitsOffView() const;
  void EndAtLastClick();
  // Whether the gesture has only its press: it waits for the click of its second point.
  bool WaitsForSecondPoint() const;
  // Whether a key or a command waits in the queue; it is left there, to act once the gesture
  // is over.
  static bool KeyOrCommandWaits();
  void NotifyEnd();

  TLink* object_ = nullptr;
  uint16_t multiClick_ = 0;
  uint16_t released_ = 0;
  // Multi-click: the button came up before any movement, so points come by clicks.
  uint16_t clicking_ = 0;
  uint16_t endNotified_ = 0;
  uint16_t endsAtLastClick_ = 0;
  uint16_t givenUp_ = 0;
  // The points clicks added after the press.
  int32_t clickedPoints_ = 0;
  uint32_t mouseDownTime_ = 0;
  // The anchor of the click-by-click points, in view coordinates.
  QV_CPoint clickAnchor_;
  TVector lastPointWorld_;
  TLandedPoint clickLanded_;
  TLandedPoint nowLanded_;
};
