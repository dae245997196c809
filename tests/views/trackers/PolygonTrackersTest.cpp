// Polygons sketched click by click from their tool, and reshaped by a vertex and by a corner,
// in a world of the program's own classes.

#include "bodies/CurvedPolygon.h"
#include "bodies/Table.h"
#include "core/MouseButton.h"
#include "core/Resources.h"
#include "platform/win32/Input.h"
#include "platform/win32/Message.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowMessages.h"
#include "resources/ResourceLibraries.h"
#include "tests/views/trackers/ObjectTrackerWorld.h"
#include "views/trackers/PolygonTrackers.h"
#include "views/trackers/ToolTrackers.h"

namespace object_tracker_test {
namespace {

constexpr int16_t kPolygonTool = 2511;

// Answers the vertices in world coordinates, so that a polygon can be compared with the points it
// was sketched through even after its body has moved to another origin. Vertices count from 1, and
// GetVertex ends the loop by answering false past the last one.
std::vector<TVector> WorldVertices(TPolygon& polygon) {
  std::vector<TVector> vertices;
  TVector v;
  for (int32_t i = 1; polygon.GetVertex(i, v); ++i) {
    polygon.LocalToWorld(v);
    vertices.push_back(v);
  }
  return vertices;
}

void ExpectVertices(TPolygon& polygon, const std::vector<TVector>& expected) {
  const std::vector<TVector> vertices = WorldVertices(polygon);
  // A wrong count leaves this helper at once, before the loop could read past the shorter list;
  // the calling test goes on. The vertices must also come in the expected order, from the same
  // first vertex.
  ASSERT_EQ(vertices.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(vertices[i].x, expected[i].x, 1e-9) << i;
    EXPECT_NEAR(vertices[i].y, expected[i].y, 1e-9) << i;
  }
}

class PolygonTrackersTest : public ObjectTrackerTest {
 protected:
  void TearDown() override {
    MSG message;
    // Takes out whatever messages a sketch left unread, such as the click or key posted when a
    // gesture ended early, so that they cannot reach the next test's gesture. The injected button
    // is let go for the same reason.
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    InjectMouseButton(MouseButton::kLeft, false, POINT{0, 0});
    ObjectTrackerTest::TearDown();
  }

  // A press and release at the first point, then a click at each other point, then a key
  // that ends the gesture; answers the tracking-done test after each pass.
  static void ClickByClick(TCommandBase& tracker, const std::vector<QV_CPoint>& points) {
    TEventRecord event;
    event.message = WM_LBUTTONDOWN;
    event.when = static_cast<uint32_t>(GetTickCount60());
    tracker.HandleEvent(event);
    // The button is down only for the press pass. It is released before the first move pass, which
    // must not end the gesture: unlike a plain drag, the sketch goes on with the button up.
    InjectMouseButton(MouseButton::kLeft, true, POINT{0, 0});
    const QV_CPoint anchor = points.front();
    QV_CPoint previous = anchor;
    QV_CPoint next = anchor;
    tracker.TrackConstrain(anchor, previous, next);
    tracker.TrackMouse(0, anchor, previous, next, true);
    InjectMouseButton(MouseButton::kLeft, false, POINT{0, 0});
    // Captures by reference, so previous and next carry over from one pass to the next as they do
    // in the tracking loop.
    auto pass = [&](QV_CPoint at) {
      next = at;
      tracker.TrackConstrain(anchor, previous, next);
      tracker.TrackMouse(1, anchor, previous, next, !(next == previous));
      previous = next;
      return tracker.TrackingDone();
    };
    EXPECT_FALSE(pass(anchor));
    // Each further point takes two passes: one moves the mouse there, and one at the same place
    // finds the click waiting in the queue.
    for (size_t i = 1; i < points.size(); ++i) {
      EXPECT_FALSE(pass(points[i]));
      // The position is packed with the vertical part in the high word: world (3, 0) is pixel (50,
      // 80), giving 80 * 65536 + 50. The mask keeps a negative horizontal part from spilling into
      // the vertical one.
      PostMessage(nullptr, WM_LBUTTONDOWN, 0,
                  static_cast<LPARAM>((points[i].v << 16) | (points[i].h & 0xFFFF)));
      // Stops clicking once the tracker reports that it is done; the check after the key press
      // then still expects that answer.
      if (pass(points[i])) break;
    }
    PostMessage(nullptr, WM_KEYDOWN, 0, 0);
    EXPECT_TRUE(pass(previous));
    tracker.TrackMouse(2, anchor, previous, previous, true);
  }

  // Sketches a polygon with its tool through the world points; the tracker stays the test's.
  TPolygonSketchTracker& Sketch(const std::vector<TVector>& points) {
    // Replacing made_ frees the tracker of an earlier sketch. The reference answered holds until
    // made_ is reset or assigned again, and Perform is left to the caller.
    made_ = MakeToolTracker(kPolygonTool, &view, context.get());
    auto& tracker = dynamic_cast<TPolygonSketchTracker&>(*made_);
    std::vector<QV_CPoint> screen;
    for (const TVector& p : points)
      screen.push_back(At(p.x, p.y));
    ClickByClick(tracker, screen);
    return tracker;
  }
};

TEST_F(PolygonTrackersTest, APolygonIsSketchedClickByClickAndRecentred) {
  TPolygonSketchTracker& tracker = Sketch({{0, 0}, {3, 0}, {3, 3}});
  tracker.Perform();
  TPolygon& polygon = *tracker.Polygon();
  EXPECT_NE(world->FindObject(polygon.GetIdentifier()), nullptr);
  ExpectVertices(polygon, {{0, 0}, {3, 0}, {3, 3}});
  // The body now stands on the triangle's centroid.
  const TVector3 at = polygon.GetPositionValues();
  // The centroid is the mean of the corners: x = (0 + 3 + 3) / 3 = 2 and y = (0 + 0 + 3) / 3 = 1.
  // The world vertices checked above have stayed where they were clicked.
  EXPECT_NEAR(at.x, 2, 1e-9);
  EXPECT_NEAR(at.y, 1, 1e-9);
  made_.reset();
}

TEST_F(PolygonTrackersTest, AClickOnTheVertexFixedLastAddsNothing) {
  made_ = MakeToolTracker(kPolygonTool, &view, context.get());
  auto& tracker = dynamic_cast<TPolygonSketchTracker&>(*made_);
  TPolygon& polygon = *tracker.Polygon();
  polygon.ClearVertices();
  // The polygon is set up by hand with two vertices at one place, and AddPoint is called without
  // any tracking. The count goes from 2 to 3 with the first click at (2, 0), stays at 3 with the
  // second, and reaches 4 with the click at (2, 2).
  polygon.AppendVertex(TVector(0, 0));
  polygon.AppendVertex(TVector(0, 0));
  tracker.AddPoint(QV_CPoint(), TVector(2, 0));
  tracker.AddPoint(QV_CPoint(), TVector(2, 0));
  EXPECT_EQ(polygon.GetVertices()->GetCount(), 3);
  tracker.AddPoint(QV_CPoint(), TVector(2, 2));
  EXPECT_EQ(polygon.GetVertices()->GetCount(), 4);
  made_.reset();
}

// Two corners make no polygon: the user is told so by an alert that offers no choice (an OK
// that kept nothing would answer unlike the OK that keeps a flat polygon), and nothing is made.
TEST_F(PolygonTrackersTest, ASketchOfTwoVerticesIsDiscardedWithAWordAndNoQuestion) {
  SetResourceModule3(LoadResourceLibrary(kErrorResourceLibrary));
  std::vector<std::string> boxes;
  // The script runs while the alert waits for an answer. It answers false until the box exists,
  // then collects the texts of its child windows, buttons included, and presses Return to close
  // it. Without it the alert would wait for a user.
  SetIdleScript([&] {
    const HWND box = GetMessageBoxWindow();
    if (box == nullptr) return false;
    std::string text;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
      text += GetWindowTextString(child) + "|";
    boxes.push_back(text);
    InjectKeyStroke(VK_RETURN);
    return true;
  });
  const size_t before = world->Objects().size();
  TPolygonSketchTracker& tracker = Sketch({{0, 0}, {3, 0}});
  try {
    tracker.Perform();
    ADD_FAILURE() << "kept";
  } catch (const QVException& failure) {
    // Error 0 marks a silent failure: the alert has already told the user, so nothing more is to
    // be reported.
    EXPECT_EQ(failure.error(), 0);
  }
  EXPECT_EQ(world->Objects().size(), before);
  made_.reset();
  // The script refers to local variables of this test, so it must be taken away before they go out
  // of scope.
  SetIdleScript(nullptr);
  SetResourceModule3(nullptr);
  // Exactly one alert came up. The check must stop the test when there was none, since the next
  // lines read the first entry.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("three"), std::string::npos) << boxes[0];
  EXPECT_EQ(boxes[0].find("Cancel"), std::string::npos) << boxes[0];
}

// A sketch without area is reported when it ends: Cancel ends the sketch silently and leaves no
// polygon; OK keeps it, to be mended.
TEST_F(PolygonTrackersTest, ASketchWithoutAreaIsReportedAndCancelEndsItSilently) {
  SetResourceModule3(LoadResourceLibrary(kErrorResourceLibrary));
  std::vector<std::string> boxes;
  // The script holds this variable by reference, so changing it later changes the answer to the
  // next alert: Escape in the first sketch, Return in the second.
  int32_t key = VK_ESCAPE;
  SetIdleScript([&] {
    const HWND box = GetMessageBoxWindow();
    if (box == nullptr) return false;
    std::string text;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
      text += GetWindowTextString(child) + "|";
    boxes.push_back(text);
    InjectKeyStroke(key);
    return true;
  });
  const size_t before = world->Objects().size();
  try {
    // The three points lie on one line, so the area is 0. Both the sketch and Perform stand inside
    // the try, so a failure from either one is caught.
    Sketch({{0, 0}, {3, 0}, {6, 0}}).Perform();
    ADD_FAILURE() << "the sketch went on";
  } catch (const QVException& failure) {
    EXPECT_EQ(failure.error(), 0);
  }
  made_.reset();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("encloses no area"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("Cancel"), std::string::npos) << boxes[0];
  EXPECT_EQ(world->Objects().size(), before);
  // OK keeps the polygon.
  key = VK_RETURN;
  TPolygonSketchTracker& tracker = Sketch({{0, 0}, {3, 0}, {6, 0}});
  tracker.Perform();
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_NE(world->FindObject(tracker.Polygon()->GetIdentifier()), nullptr);
  // The kept polygon is in the world but marked as having an invalid shape.
  EXPECT_TRUE(tracker.Polygon()->IsShapeInvalid());
  made_.reset();
  SetIdleScript(nullptr);
  SetResourceModule3(nullptr);
}

TEST_F(PolygonTrackersTest, AVertexDragKeepsTheBodyAndItsPointsAndUndoRestoresTheTable) {
  TPolygonSketchTracker& sketch = Sketch({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  sketch.Perform();
  TPolygon& polygon = *sketch.Polygon();
  made_.reset();
  auto* point = Add<TPoint>(kPointTag, 60);
  // The attached point stands for whatever hangs on the body. If the drag shifted the body under
  // it, its world position of (1, 1) would change.
  point->AttachToBody(&polygon);
  point->SetWorldPosition(TVector3(1, 1, 0));
  const TVector3 body = polygon.GetPositionValues();
  TVector second;
  // Read in the body's own coordinates, where a shift of the origin would show even if the world
  // positions came out the same.
  ASSERT_TRUE(polygon.GetVertex(2, second));

  world->SetMode(TPolygon::kVertexEditingMode, 0);
  // The last argument names the vertex, counted from 1, so 3 is the corner at (4, 4), found at
  // index 2 in the list below.
  std::unique_ptr<TPolygonVertexTracker> tracker =
      MakePolygonVertexTracker(&view, context.get(), polygon, 0, 3);
  Drag(*tracker, At(4, 4), {At(5, 5), At(6, 6)});
  tracker->Perform();

  const std::vector<TVector> moved = WorldVertices(polygon);
  EXPECT_NEAR(moved[2].x, 6, 1e-9);
  EXPECT_NEAR(moved[2].y, 6, 1e-9);
  const TVector3 after = polygon.GetPositionValues();
  // The new outline has its centroid near (2.67, 2.67) instead of (2, 2), so an unchanged body
  // position shows that a vertex drag, unlike a finished sketch, does not recentre the polygon.
  EXPECT_EQ(after.x, body.x);
  EXPECT_EQ(after.y, body.y);
  TVector secondAfter;
  ASSERT_TRUE(polygon.GetVertex(2, secondAfter));
  EXPECT_EQ(secondAfter, second);
  EXPECT_NEAR(point->GetWorldXY().x, 1, 1e-9);
  EXPECT_NEAR(point->GetWorldXY().y, 1, 1e-9);

  tracker->Undo();
  ExpectVertices(polygon, {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  tracker->Redo();
  EXPECT_NEAR(WorldVertices(polygon)[2].x, 6, 1e-9);
}

TEST_F(PolygonTrackersTest, APressOnAnEdgeInsertsAVertexThatFollowsTheDrag) {
  TPolygonSketchTracker& sketch = Sketch({{0, 0}, {4, 0}, {4, 4}});
  sketch.Perform();
  TPolygon& polygon = *sketch.Polygon();
  made_.reset();
  // Here an edge is named and no vertex: edge 1 runs from (0, 0) to (4, 0), so the new vertex
  // comes second in the list.
  std::unique_ptr<TPolygonVertexTracker> tracker =
      MakePolygonVertexTracker(&view, context.get(), polygon, 1, 0);
  // The press at (2, 0) is the middle of the edge, and the inserted vertex follows the mouse down
  // to (2, -2).
  Drag(*tracker, At(2, 0), {At(2, -1), At(2, -2)});
  tracker->Perform();
  ExpectVertices(polygon, {{0, 0}, {2, -2}, {4, 0}, {4, 4}});
  tracker->Undo();
  // Undo takes the inserted vertex out again instead of merely moving it back to the edge, as the
  // count of three shows.
  ExpectVertices(polygon, {{0, 0}, {4, 0}, {4, 4}});
}

TEST_F(PolygonTrackersTest, ACornerResizeScalesAboutTheFixedCornerAndUndoes) {
  TPolygonSketchTracker& sketch = Sketch({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  sketch.Perform();
  TPolygon& polygon = *sketch.Polygon();
  made_.reset();
  // Handle 3 grabs the bottom-right corner; the top-left one stays.
  std::unique_ptr<TPolygonResizeTracker> tracker =
      MakePolygonResizeTracker(&view, context.get(), polygon, 3);
  EXPECT_NEAR(tracker->GrabbedCorner().x, 2, 1e-9);
  EXPECT_NEAR(tracker->GrabbedCorner().y, 0, 1e-9);
  // The fixed corner is (0, 2). Dragging the other from (2, 0) to (4, -2) doubles both sides: 4 /
  // 2 across and -4 / -2 down. The vertex (0, 0) therefore goes to y = 2 + 2 * (0 - 2) = -2.
  Drag(*tracker, At(2, 0), {At(3, -1), At(4, -2)});
  tracker->Perform();
  ExpectVertices(polygon, {{0, -2}, {4, -2}, {4, 2}, {0, 2}});
  tracker->Undo();
  ExpectVertices(polygon, {{0, 0}, {2, 0}, {2, 2}, {0, 2}});
}

TEST_F(PolygonTrackersTest, ACurvedPolygonGetsTheCurvedTrackers) {
  auto* table = Add<TTable>(kTableTag, 40);
  for (const TVector& v : {TVector(0, 0), TVector(2, 0), TVector(2, 2)})
    table->AppendPoint(v);
  auto* curved = Add<TCurvPoly>(kCurvedPolygonTag, 41);
  // The curved polygon takes its vertices from the table, which must be filled and linked before a
  // tracker is made for it.
  curved->LinkVertexTable(table);
  // The same functions serve both kinds of polygon and choose the tracker class by the object they
  // are given; the class numbers tell which one was made. Each tracker lives only to the end of
  // its statement.
  EXPECT_EQ(MakePolygonResizeTracker(&view, context.get(), *curved, 0)->GetClassIDAt(0), 697);
  EXPECT_EQ(MakePolygonVertexTracker(&view, context.get(), *curved, 0, 1)->GetClassIDAt(0), 698);
  EXPECT_EQ(MakePolygonSketchTracker(2557, &view, context.get(), nullptr, *curved)->GetClassIDAt(0),
            696);
}

TEST_F(PolygonTrackersTest, TheCurvedPolygonToolSketchesACurvedPolygon) {
  made_ = MakeToolTracker(2557, &view, context.get());
  // Stops the test on another class, since the static casts below do no checking of their own.
  ASSERT_EQ(made_->GetClassIDAt(0), 696);
  auto& tracker = static_cast<TPolygonSketchTracker&>(*made_);
  std::vector<QV_CPoint> screen;
  for (const TVector& p : {TVector(0, 0), TVector(4, 0), TVector(4, 4), TVector(0, 4)})
    screen.push_back(At(p.x, p.y));
  ClickByClick(tracker, screen);
  tracker.Perform();
  auto& curved = static_cast<TCurvPoly&>(*tracker.Polygon());
  EXPECT_TRUE(curved.IsCurved());
  // Four clicked points leave four vertices: no extra one remains from following the mouse or from
  // the key that ended the sketch.
  EXPECT_EQ(curved.GetVertices()->GetCount(), 4);
  // The curve through the four vertices: 40 samples.
  ASSERT_NE(curved.GetCurvePoints(), nullptr);
  EXPECT_EQ(curved.GetCurvePoints()->GetCount(), 40);
}

}  // namespace
}  // namespace object_tracker_test
