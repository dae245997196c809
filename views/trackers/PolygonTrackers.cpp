/*
 * Runs the mouse gestures on polygons: sketching a new one click by click, resizing by a corner,
 * and moving or inserting single vertices. The trackers edit the polygon's vertex table while
 * their base classes run the gesture. Resizing and vertex editing note that table for undo, and
 * once the base has restored it, Undo and Redo refresh the shape. FindPolygonHandle tells which
 * vertex or edge a press grabs, and the Make functions at the end choose between the curved and
 * the plain tracker classes. Vertex numbers start at 1, corner handles at 0.
 */
#include "views/trackers/PolygonTrackers.h"

#include <cstdlib>
#include <vector>

#include "bodies/CurvedPolygon.h"
#include "bodies/Polygon.h"
#include "bodies/points/Point.h"
#include "core/Alert.h"
#include "core/Failure.h"
#include "core/List.h"
#include "model/filing/ChangeRecorder.h"
#include "model/filing/ObjectReader.h"
#include "views/trackers/TrackerWorld.h"

namespace {

inline constexpr int16_t kErrNoObject = -108;

TVector ToLocal(TPolygon& polygon, const TVector& world) {
  TVector local = world;
  polygon.WorldToLocal(local);
  return local;
}

// A polygon without a table counts as having no vertices, so callers need no null test.
int32_t VertexCount(const TPolygon& polygon) {
  const TTable* table = polygon.GetVertices();
  return table != nullptr ? table->GetCount() : 0;
}

// Copies the attachments, so that callers do not walk the polygon's own list while they work on
// the objects. The list counts from 1; empty slots are skipped, and a missing list gives an empty
// vector.
std::vector<TLink*> Attached(const TPolygon& polygon) {
  std::vector<TLink*> objects;
  if (TList* list = polygon.Attachments()) {
    for (int32_t i = 1; i <= list->GetCount(); ++i)
      if (TObject* item = list->At(i)) objects.push_back(static_cast<TLink*>(item));
  }
  return objects;
}

// The vertex table, which undo and redo take back from the images.
void NoteVertexTable(TCommandBase& command, TPolygon& polygon) {
  if (TTable* table = polygon.GetVertices())
    command.NoteChangeOfAll({table}, TChangeRecorder::kWholeObject);
}

// After the table came back from an image.
void VerticesRestored(TPolygon& polygon) {
  // The images bring the table back without going through the polygon's editing methods, so it has
  // to be told of the new shape here, before the linked objects are visited.
  polygon.ShapeChanged(1);
  polygon.ForEachLinked(1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TPolygonSketchTracker

void TPolygonSketchTracker::InitPolygonSketch(int16_t commandNumber, TTrackerView* view,
                                              TActionContext* world,
                                              std::unique_ptr<TObjectReader> placed,
                                              TPolygon* polygon) {
  // Stays null until InitDragTracker has returned, so IsObjectAcceptable refuses the polygon if it
  // is asked earlier.
  polygon_ = nullptr;
  if (polygon == nullptr) ThrowFailure(kErrNoObject, 0);
  InitDragTracker(commandNumber, view, world, 1, 0, std::move(placed), polygon);
  // A sketch takes several clicks; AddPoint handles the corners after the first.
  SetMultiClick(1);
  polygon_ = polygon;
}

// The last vertex in the table follows the mouse. A click fixes it and appends a copy that follows
// next: after a press at A the table is A, A, and a click at B makes it A, B, B. Vertex n - 1 is
// then B, so a second click at B changes nothing.
int16_t TPolygonSketchTracker::AddPoint(const QV_CPoint&, const TVector& world) {
  const int32_t n = VertexCount(*polygon_);
  // An empty table means that no press has started the sketch, so there is no vertex to fix.
  if (n == 0) return 1;
  const TVector point = ToLocal(*polygon_, world);
  TVector fixedLast(0.0, 0.0);
  // A second click on the vertex fixed last adds nothing.
  if (n > 1 && polygon_->GetVertex(n - 1, fixedLast) && fixedLast == point) return 1;
  polygon_->SetLastVertex(point);
  polygon_->AppendVertex(point);
  return 1;
}

TCommandCore* TPolygonSketchTracker::TrackStep(int16_t phase, const QV_CPoint& anchor,
                                               const QV_CPoint& previous, const QV_CPoint& next,
                                               bool mouseMoved, const TVector& anchorWorld,
                                               const TVector& previousWorld,
                                               const TVector& nextWorld, bool moved) {
  if (phase == 0) {
    // The first vertex at the press, and the one that follows the mouse.
    polygon_->ClearVertices();
    const TVector start = ToLocal(*polygon_, anchorWorld);
    polygon_->AppendVertex(start);
    polygon_->AppendVertex(start);
  }
  // With a single vertex, the last one would be the fixed first corner, which must not follow the
  // mouse.
  if (phase == 1 && moved && VertexCount(*polygon_) > 1) {
    polygon_->SetLastVertex(ToLocal(*polygon_, nextWorld));
    AfterMove();
  }
  // The sketch goes before the end changes the picture or warns about the shape.
  if (phase == 2) EraseSketch();
  TCommandCore* const result = TDragTracker::TrackStep(
      phase, anchor, previous, next, mouseMoved, anchorWorld, previousWorld, nextWorld, moved);
  if (phase == 0) ShowPrompt(kSketchPrompt);
  // Between clicks nothing of the polygon is drawn but this: the corners fixed so far and the
  // edge that follows the pointer.
  if (phase == 1) ShowSketch(SketchNow());
  if (phase == 2) {
    ClearPrompt();
    // Given up, the sketch ends without a word: nothing of it is kept to be asked about.
    if (IsGivenUp() != 0) {
      // IsObjectAcceptable reads this flag and refuses the polygon; the early return also skips
      // the work on the shape below.
      cancelled_ = true;
      return result;
    }
    // The vertex that follows the mouse is no corner: after clicks at A, B and C the table holds
    // A, B, C, C, and the extra C goes.
    polygon_->RemoveLastVertex();
    // The stored centroid belongs to the table with the extra vertex, so it is declared invalid
    // before the polygon is recentred.
    polygon_->SetCentroidValid(0);
    polygon_->RecentreAndBound();
    polygon_->GeometryChanged(1);
    polygon_->InvalidateShownTransform();
    AfterRelease();
    // Fewer than three corners are never kept: asking about the shape would offer an OK that
    // keeps nothing, so the sketch says why it ends and is dropped.
    if (!polygon_->IsComplete()) {
      SayTooFewCorners();
      cancelled_ = true;
      return result;
    }
    // Cancel ends the sketch silently: the work then refuses the polygon and nothing is made.
    try {
      polygon_->ReportBadShape(1);
    } catch (const QVException& failure) {
      // Error 0 is the silent cancel and only marks the sketch as cancelled; other failures go on
      // to the caller.
      if (failure.error() != 0) throw;
      cancelled_ = true;
    }
  }
  return result;
}

void TPolygonSketchTracker::SayTooFewCorners() {
  constexpr int16_t kWhatWentWrongTable = 128;
  Str255 text;
  // The built-in sentence is used when the table yields no text, so that the warning is not blank.
  if (!GetErrorText(TPolygon::kErrTooFewVertices, kWhatWentWrongTable, text))
    text = Str255("A polygon needs at least three different vertices.");
  WarnMayCancel(text, false);
}

std::vector<MacPoint> TPolygonSketchTracker::SketchNow() const {
  std::vector<MacPoint> corners;
  TVector vertex(0.0, 0.0);
  // Stops at the first number GetVertex refuses. The vertex that follows the mouse is included, so
  // the last edge reaches the pointer.
  for (int32_t i = 1; polygon_->GetVertex(i, vertex); ++i) {
    polygon_->LocalToWorld(vertex);
    MacPoint screen;
    WorldToScreen(vertex, screen);
    corners.push_back(screen);
  }
  return corners;
}

void TPolygonSketchTracker::ShowSketch(std::vector<MacPoint> now) {
  // Drawing inverts pixels, so the same corners must not be drawn again: that would erase them.
  if (now == shown_) return;
  auto* port = dynamic_cast<TFeedbackPort*>(TrackerView());
  // A picture painted later would cover the sketch, and erasing it would then draw it: what is
  // stale is painted before the sketch is first drawn.
  if (port != nullptr && shown_.empty() && !now.empty()) port->UpdateBeforeFeedback();
  // Inverting the old corners a second time erases them, which works only while shown_ matches
  // what is on the screen. An empty new list therefore just erases the sketch.
  if (!shown_.empty()) InvertSketch(shown_, nullptr);
  shown_ = std::move(now);
  if (!shown_.empty()) InvertSketch(shown_, nullptr);
}

void TPolygonSketchTracker::InvertSketch(const std::vector<MacPoint>& corners,
                                         const MacRect* clip) {
  TFeedbackPen pen(dynamic_cast<TFeedbackPort*>(TrackerView()), TFeedbackPen::kSolid);
  if (clip != nullptr) pen.ClipTo(*clip);
  // Each edge leaves out its end pixel, which the next edge draws: no pixel is inverted twice.
  // The pointer's own pixel comes last.
  for (size_t i = 1; i < corners.size(); ++i) pen.Line(corners[i - 1], corners[i]);
  // As a line leaves out its end pixel, one that reaches a single pixel to the right draws just
  // the last corner: from (10, 5) to (11, 5) only (10, 5) is inverted. A lone corner draws
  // nothing.
  if (corners.size() > 1)
    pen.Line(corners.back(), MacPoint(static_cast<int16_t>(corners.back().h + 1), corners.back().v));
}

// Expects the rectangle to be freshly painted without the sketch. Inverting inside it draws the
// missing part, and the clip keeps the part outside from being erased.
void TPolygonSketchTracker::RestoreFeedbackIn(const MacRect& rect) {
  if (!shown_.empty()) InvertSketch(shown_, &rect);
}

bool TPolygonSketchTracker::IsObjectAcceptable() const {
  return polygon_ != nullptr && !cancelled_ && polygon_->IsComplete();
}

// The cast relies on MakePolygonSketchTracker, which creates this class only for a TCurvPoly. Such
// a polygon may still report that it is not curved, and then there is nothing to update.
void TCurvedSketchTracker::AfterMove() {
  auto* curved = static_cast<TCurvPoly*>(Polygon());
  if (curved->IsCurved()) curved->VerticesChanged();
}

// The centre of mass is renewed in both cases, the cache and the extent only for a curved shape.
// The extent comes last, after the vertices have been reported as changed.
void TCurvedSketchTracker::AfterRelease() {
  auto* curved = static_cast<TCurvPoly*>(Polygon());
  curved->COMChanged();
  if (!curved->IsCurved()) return;
  curved->InvalidateScreenCache();
  curved->VerticesChanged();
  curved->ComputeExtent();
}

// ---------------------------------------------------------------------------------------------
// TPolygonResizeTracker

TPolygonResizeTracker::~TPolygonResizeTracker() {
  // Since polygon_ is set at initialisation, this call is made even when BeginApply did not run.
  // The polygon has to outlive the tracker.
  if (polygon_ != nullptr) polygon_->EndResize();
}

void TPolygonResizeTracker::InitPolygonResize(TTrackerView* view, TActionContext* world,
                                              TPolygon* polygon, int32_t handle) {
  polygon_ = nullptr;
  InitBodyResize(view, world, polygon, handle);
  polygon_ = polygon;
  const TDoubleRect& b = polygon->LocalBounds();
  // Handles 0 to 3 are left top, right top, left bottom and right bottom; other numbers count as
  // the last. The corner is picked in local coordinates and turned into a world point in place
  // after the switch.
  switch (handle) {
    case 0:
      grabbed_ = TVector(b.left, b.top);
      break;
    case 1:
      grabbed_ = TVector(b.right, b.top);
      break;
    case 2:
      grabbed_ = TVector(b.left, b.bottom);
      break;
    default:
      grabbed_ = TVector(b.right, b.bottom);
      break;
  }
  polygon->LocalToWorld(grabbed_);
}

void TPolygonResizeTracker::BeginApply() {
  // A grabbed corner on the fixed one cannot scale anything: the gesture ends silently.
  polygon_->BeginResize(FixedCorner(), grabbed_);
}

// The second argument is 1 without Shift and 0 with it. The first parameter is not needed, because
// BeginResize already holds the fixed and the grabbed corner.
void TPolygonResizeTracker::Apply(const TVector&, const TVector& point) {
  polygon_->ResizeTo(point, ShiftKey() == 0 ? 1 : 0);
}

void TPolygonResizeTracker::BeforePrepare() {
  TBodyResizeTracker::BeforePrepare();
  // The table is an object of its own, so it has to be noted separately, or undo would leave the
  // resized vertices in place.
  NoteVertexTable(*this, *polygon_);
}

void TPolygonResizeTracker::Undo() {
  TBodyResizeTracker::Undo();
  // The refresh has to follow the base call, which is what brings the old table back.
  if (polygon_ != nullptr) VerticesRestored(*polygon_);
}

void TPolygonResizeTracker::Redo() {
  TBodyResizeTracker::Redo();
  if (polygon_ != nullptr) VerticesRestored(*polygon_);
}

// ---------------------------------------------------------------------------------------------
// TPolygonVertexTracker

// The polygon's vertices as the vertex tracker edits them. Only the gesture itself edits them:
// undo and redo take the whole table back from the images.
class TPolygonVertexTracker::TVertices : public TVertexBody {
 public:
  explicit TVertices(TPolygon& polygon) : polygon_(polygon) {}
  bool AllowsVertexEditing() const override { return polygon_.GetVertices() != nullptr; }
  void InsertVertex(int16_t& after, const TVector& point) override {
    // Once the gesture is over, edits are ignored; otherwise a replayed insertion would change a
    // table that the images restore as well.
    if (!live) return;
    polygon_.InsertVertex(after, point);
    polygon_.ShapeChanged(1);
  }
  void RemoveVertex(int16_t number) override {
    if (!live) return;
    polygon_.DeleteVertices(number, 1);
    polygon_.ShapeChanged(1);
  }
  void SelectVertex(int16_t number) override { polygon_.SelectHotPoint(number); }
  std::vector<TLink*> AttachedObjects() override { return Attached(polygon_); }

  // Cleared by TrackStep at the release and not set again.
  bool live = true;

 private:
  TPolygon& polygon_;
};

TPolygonVertexTracker::TPolygonVertexTracker() = default;

// Covers a gesture that ends without a release step. After a normal release the flags are clear
// and this does nothing.
TPolygonVertexTracker::~TPolygonVertexTracker() {
  EndHolds();
}

void TPolygonVertexTracker::InitPolygonVertex(TTrackerView* view, TActionContext* world,
                                              TPolygon* polygon, int16_t insertAfter,
                                              int16_t vertex, const TVector& start) {
  polygon_ = nullptr;
  if (polygon == nullptr) ThrowFailure(kErrNoObject, 0);
  // Has to exist before InitVertexTracker, which receives a bare pointer to it; vertices_ stays
  // the owner for the tracker's lifetime.
  vertices_ = std::make_unique<TVertices>(*polygon);
  InitVertexTracker(view, world, polygon, vertices_.get(), insertAfter, vertex, start);
  // Set only when the base is ready and just before the holds begin, so that after an earlier
  // failure EndHolds finds null and releases nothing.
  polygon_ = polygon;
  // Position changes are ignored while a vertex moves: the body's origin stays.
  uint16_t previous = 0;
  polygon_->BeginHoldPosition(previous);
  heldPosition_ = 1;
  // The attachments' places are taken while no vertex has moved, so that Restore has the original
  // ones to go back to.
  keeper_ = std::make_unique<TAttachmentPositions>(*polygon_);
  BeginHoldPoints();
}

// The holding_ flag pairs one round of BeginHold with one round of EndHold; a repeated call does
// nothing.
void TPolygonVertexTracker::BeginHoldPoints() {
  if (holding_ != 0) return;
  for (TLink* object : Attached(*polygon_))
    if (object->IsMemberClass(TPoint::kClassID)) static_cast<TPoint*>(object)->BeginHold(1);
  holding_ = 1;
}

void TPolygonVertexTracker::EndHoldPoints() {
  if (holding_ == 0) return;
  for (TLink* object : Attached(*polygon_))
    if (object->IsMemberClass(TPoint::kClassID)) static_cast<TPoint*>(object)->EndHold(1);
  holding_ = 0;
}

// The release and the destructor both call this. Each hold clears its flag when it ends, so the
// second call releases nothing twice.
void TPolygonVertexTracker::EndHolds() {
  if (polygon_ == nullptr) return;
  if (heldPosition_ != 0) polygon_->EndHoldPosition(0);
  heldPosition_ = 0;
  EndHoldPoints();
}

TCommandCore* TPolygonVertexTracker::TrackStep(int16_t phase, const QV_CPoint& anchor,
                                               const QV_CPoint& previous, const QV_CPoint& next,
                                               bool mouseMoved, const TVector& anchorWorld,
                                               const TVector& previousWorld,
                                               const TVector& nextWorld, bool moved) {
  // A vertex inserted at the press changes the table: its image is taken first.
  if (phase == 0 && GrabbedVertex() == 0) StartTracking();
  TCommandCore* const result = TVertexTracker::TrackStep(
      phase, anchor, previous, next, mouseMoved, anchorWorld, previousWorld, nextWorld, moved);
  // Asked after the base step, because a vertex inserted at the press has a number only from then
  // on.
  const int16_t index = GrabbedVertex();
  if (phase == 1 && moved && index != 0) {
    polygon_->MoveVertex(index, previousWorld, nextWorld);
    // The attachments go back to their recorded places after each move, so that they do not drift
    // along with the changing shape.
    keeper_->Restore();
    MarkChanged();
  }
  if (phase == 2) {
    if (HasChanged() != 0) {
      double area = 0.0, moment = 0.0;
      TVector centroid(0.0, 0.0);
      polygon_->ComputeMassProperties(area, moment, centroid);
      polygon_->ReportBadShape(0);
      polygon_->ForEachLinked(1);
    }
    vertices_->live = false;
    // The holds last until the mass properties are computed and the linked objects visited.
    EndHolds();
  }
  return result;
}

bool TPolygonVertexTracker::UsesHotPoints() const {
  return HasTrackingSnapper(GetContext());
}

void TPolygonVertexTracker::BeforePrepare() {
  TVertexTracker::BeforePrepare();
  // Noted beside what the base notes, because undo takes the vertices back from the table's image
  // and not by reversing single edits.
  NoteVertexTable(*this, *polygon_);
}

void TPolygonVertexTracker::Undo() {
  TVertexTracker::Undo();
  if (polygon_ != nullptr) VerticesRestored(*polygon_);
}

void TPolygonVertexTracker::Redo() {
  TVertexTracker::Redo();
  if (polygon_ != nullptr) VerticesRestored(*polygon_);
}

// ---------------------------------------------------------------------------------------------
// Handles in vertex editing

namespace {

// How far from a vertex's square, and from an edge, a press still grabs it, in pixels.
constexpr int32_t kVertexReach = 3 + 4;
constexpr double kEdgeReach = 2.0;

// Whether p lies within the reach of the segment from a to b, away from its ends.
bool NearEdge(const MacPoint& p, const MacPoint& a, const MacPoint& b) {
  const double ex = b.h - a.h, ey = b.v - a.v;
  const double px = p.h - a.h, py = p.v - a.v;
  const double length2 = ex * ex + ey * ey;
  // Coinciding ends would make the division below one by zero, so an edge of no length is never
  // near.
  if (length2 < 1.0) return false;
  // Here t is the place along the edge, 0 at a and 1 at b. For a = (0, 0), b = (10, 0) and p = (4,
  // 2), t is 0.4 and the squared distance is 4, just within reach; p = (4, 3) gives 9 and misses.
  const double t = (px * ex + py * ey) / length2;
  if (t <= 0.0 || t >= 1.0) return false;
  const double dx = px - t * ex, dy = py - t * ey;
  return dx * dx + dy * dy <= kEdgeReach * kEdgeReach;
}

}  // namespace

// Reports a vertex or an edge by its number and leaves the other at 0; when it returns false, both
// are 0. All vertices are tried before the edges, so a corner wins over the edges that meet there,
// and among overlapping vertices the lowest number wins.
bool FindPolygonHandle(TPolygon& polygon, const MacPoint& point,
                       const std::function<MacPoint(const TVector&)>& toScreen, int16_t& vertex,
                       int16_t& edge) {
  vertex = 0;
  edge = 0;
  const int32_t n = VertexCount(polygon);
  std::vector<MacPoint> screen;
  for (int16_t i = 1; i <= n; ++i) {
    TVector world(0.0, 0.0);
    // One vertex without a world position ends the search, since the loops below rely on screen[i
    // - 1] being vertex i.
    if (polygon.GetHotPointInWorld(i, world) == 0) return false;
    screen.push_back(toScreen(world));
  }
  for (int16_t i = 1; i <= n; ++i) {
    const MacPoint& p = screen[i - 1];
    // The reach is 7 pixels on each axis: an offset of 7 still grabs the vertex, one of 8 does
    // not.
    if (std::abs(point.h - p.h) <= kVertexReach && std::abs(point.v - p.v) <= kVertexReach) {
      vertex = i;
      return true;
    }
  }
  for (int16_t i = 1; i <= n; ++i) {
    // Edge i runs from vertex i to the next one, and the remainder closes the polygon: with 4
    // vertices, edge 4 joins screen[3] and screen[0].
    if (NearEdge(point, screen[i - 1], screen[i % n])) {
      edge = i;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Factories

namespace {

// Asks for the class, not for the present shape: a TCurvPoly that is not curved at the moment
// still gets the curved trackers.
bool IsCurved(const TPolygon& polygon) {
  return polygon.IsMemberClass(TCurvPoly::kClassID);
}

}  // namespace

// The caller owns the tracker, which keeps a bare pointer to the polygon, so the polygon has to
// stay alive as long as the tracker uses it.
std::unique_ptr<TPolygonSketchTracker> MakePolygonSketchTracker(
    int16_t commandNumber, TTrackerView* view, TActionContext* world,
    std::unique_ptr<TObjectReader> placed, TPolygon& polygon) {
  std::unique_ptr<TPolygonSketchTracker> tracker = IsCurved(polygon)
                                                       ? std::make_unique<TCurvedSketchTracker>()
                                                       : std::make_unique<TPolygonSketchTracker>();
  tracker->InitPolygonSketch(commandNumber, view, world, std::move(placed), &polygon);
  return tracker;
}

std::unique_ptr<TPolygonResizeTracker> MakePolygonResizeTracker(TTrackerView* view,
                                                                TActionContext* world,
                                                                TPolygon& polygon, int32_t handle) {
  // The choice has to be made before the initialisation, which is shared by both classes and
  // called through the base pointer.
  std::unique_ptr<TPolygonResizeTracker> tracker = IsCurved(polygon)
                                                       ? std::make_unique<TCurvedResizeTracker>()
                                                       : std::make_unique<TPolygonResizeTracker>();
  tracker->InitPolygonResize(view, world, &polygon, handle);
  return tracker;
}

std::unique_ptr<TPolygonVertexTracker> MakePolygonVertexTracker(TTrackerView* view,
                                                                TActionContext* world,
                                                                TPolygon& polygon,
                                                                int16_t insertAfter,
                                                                int16_t vertex) {
  TVector start(0.0, 0.0);
  // GetVertex gives local coordinates, which are turned into world ones in place. With vertex 0,
  // where a vertex is to be inserted, or with a number the polygon lacks, no conversion takes
  // place.
  if (vertex != 0 && polygon.GetVertex(vertex, start)) polygon.LocalToWorld(start);
  std::unique_ptr<TPolygonVertexTracker> tracker = IsCurved(polygon)
                                                       ? std::make_unique<TCurvedVertexTracker>()
                                                       : std::make_unique<TPolygonVertexTracker>();
  tracker->InitPolygonVertex(view, world, &polygon, insertAfter, vertex, start);
  return tracker;
}
