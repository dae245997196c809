// TPolygon: the outline on the screen, rebuilt when the body's screen transform goes stale.

#include <algorithm>

#include "bodies/Polygon.h"
#include "bodies/ShapePainting.h"
#include "core/port/Port.h"
#include "model/world/WorldDoc.h"

// ---- 7. Screen outline -------------------------------------------------------------------------

void TPolygon::ValidateScreenTransform(const Transform2D& view) {
  // Read before the base call, which brings the transform up to date; asked afterwards, it could
  // no longer tell that the outline was built from an older transform.
  const bool wasValid = IsScreenValid();
  TMass::ValidateScreenTransform(view);
  // The outline is kept just when both the transform and the outline were current. Clearing
  // outlineValid_ alone forces a rebuild here, even with an unchanged view.
  if (wasValid && outlineValid_ != 0) return;
  SetOutlinePoints(VertexList());
  outlineValid_ = 1;
}

void TPolygon::UpdateOutline(const Transform2D& view) {
  ValidateScreenTransform(view);
}

void TPolygon::InvalidateScreenCache() {
  TMass::InvalidateScreenCache();
  outlineValid_ = 0;
}

// An empty outline must not reach DrawOutline, whose traced branch reads the first point without a
// check. The base draws second, so its marks land on top of the shape.
void TPolygon::DrawShape(const MacRect& rect, uint16_t mode, uint16_t outline, int16_t inset) {
  if (!outline_.points.empty()) DrawOutline(mode, outline, inset);
  TMass::DrawShape(rect, mode, outline, inset);
}

void TPolygon::DrawOutline(uint16_t mode, uint16_t outline, int16_t inset) {
  // Either of the two low mode bits suppresses the fill: mode 0 or 4 fills a filled polygon, modes
  // 1, 2 and 3 do not.
  const bool fills = (mode & 3) == 0 && IsFilled() != 0;
  // This shifts the cached outline itself, not a copy, so the last line of the method must undo it
  // under exactly the same condition. If the two conditions differed, the polygon would creep by
  // inset at each drawing.
  if (inset != 0 && !(fills && outline != 0)) PolygonOffset(&outline_, inset, inset);
  if (fills) {
    UseFillColour();
    PaintPolygonPattern(outline_, GetPatternNumber());
  }
  if (outline != 0) {
    UseOutlineColour();
    if ((mode & 2) != 0) {
      // Traced edge by edge, so that a polygon being recorded takes the points; the closing
      // edge is left to the caller.
      const std::vector<POINT>& p = outline_.points;
      // The point list ends with a copy of its first point. A triangle is stored as p0, p1, p2,
      // p0: the pen moves to p0 and the loop records p1 and p2, stopping before the copy.
      PortMoveTo(p[0].x, p[0].y);
      for (size_t i = 1; i + 1 < p.size(); ++i)
        RecordPolygonPoint(p[i].x, p[i].y);
    } else {
      FramePolygon(outline_);
    }
  }
  if (inset != 0 && !(fills && outline != 0)) PolygonOffset(&outline_, -inset, -inset);
}

void TPolygon::SetOutlinePoints(const std::vector<TVector>& points) {
  if (points.empty()) {
    outline_ = PolygonRec();
    return;
  }
  // The screen transform must already be current, which is why ValidateScreenTransform calls the
  // base before coming here.
  const Transform2D& screen = GetScreenTransform();
  std::vector<POINT> screenPoints;
  screenPoints.reserve(points.size() + 1);
  for (const TVector& p : points) {
    MacPoint s;
    Transform2D::ToScreenPoint(screen, p, s);
    screenPoints.push_back(POINT{s.h, s.v});
  }
  // Closed by repeating the first point.
  screenPoints.push_back(screenPoints.front());
  // The box is the true bounds of the points, in every direction.
  const auto [left, right] =
      std::minmax_element(screenPoints.begin(), screenPoints.end(),
                          [](const POINT& a, const POINT& b) { return a.x < b.x; });
  const auto [top, bottom] =
      std::minmax_element(screenPoints.begin(), screenPoints.end(),
                          [](const POINT& a, const POINT& b) { return a.y < b.y; });
  outline_.box = MacRect(static_cast<int16_t>(left->x), static_cast<int16_t>(top->y),
                         static_cast<int16_t>(right->x), static_cast<int16_t>(bottom->y));
  // The size is 12 bytes plus 8 for each point, so a closed triangle gives 12 + 8 * 4 = 44.
  // Counting stops at 4094 points because 12 + 8 * 4094 = 32764 still fits 16 bits, while one more
  // would overflow. The points themselves are not cut.
  outline_.size = static_cast<int16_t>(12 + 8 * std::min<size_t>(screenPoints.size(), 4094));
  outline_.points = std::move(screenPoints);
}

void TPolygon::DrawVertexMark(int16_t index, int32_t, int32_t) {
  TVector vertex;
  // Vertex indices start at 1; an index without a vertex draws nothing.
  if (index <= 0 || !GetVertex(index, vertex)) return;
  const MacPoint p = BodyToScreenPoint(vertex);
  const MacRect square(static_cast<int16_t>(p.h - 3), static_cast<int16_t>(p.v - 3),
                       static_cast<int16_t>(p.h + 3), static_cast<int16_t>(p.v + 3));
  if (index == selectedVertex_)
    InvertRect(square);
  else
    FrameRect(square);
}

void TPolygon::HighlightSelection(const MacRect& rect, int16_t oldState, int16_t newState) {
  const TWorldDoc* world = GetWorld();
  if (world == nullptr || world->GetCurrentTool() != kVertexEditingMode) {
    TMass::HighlightSelection(rect, oldState, newState);
    return;
  }
  // Inverting toggles, so a call without a change of state would remove marks that should stay.
  if (oldState == newState) return;
  // Every handle is drawn by inverting, so that drawing the marks again takes them away.
  PenState pen;
  PortGetPenState(pen);
  PortSetPenMode(R2_NOTXORPEN);
  const int32_t count = vertexTable_ != nullptr ? vertexTable_->GetCount() : 0;
  for (int32_t i = 1; i <= count; ++i) DrawVertexMark(static_cast<int16_t>(i), 0, 0);
  PortSetPenState(pen);
}

bool TPolygon::IsEnclosedBy(const MacRect& rect) const {
  // With no points there is nothing that could lie outside, so the answer is true. Otherwise edges
  // that touch the rectangle still count as inside.
  if (outline_.points.empty()) return true;
  const MacRect& b = outline_.box;
  return b.left >= rect.left && b.right <= rect.right && b.top >= rect.top &&
         b.bottom <= rect.bottom;
}

// ---- DXF export --------------------------------------------------------------------------------

bool TPolygon::ExportDXF(TDXFOutput& writer, int16_t kind) {
  constexpr int16_t kEntitiesPass = 4;
  constexpr int32_t kLengthDimension = 0x01000000;
  if (kind != kEntitiesPass) return false;
  writer.BeginEntity(TDXFOutput::kPolyline, Str255());
  // In DXF, group 66 announces that vertices follow, and bit 1 of group 70 closes the polyline, so
  // the first vertex is not written again at the end.
  writer.WriteValue(66, 1.0, 0);
  writer.WriteValue(70, 1.0, 0);
  // The vertex table itself: a curved polygon's sampled curve is not what a drawing keeps.
  const TTable* vertices = TPolygon::GetVertexTable();
  const int32_t count = vertices != nullptr ? vertices->GetCount() : 0;
  for (int32_t i = 1; i <= count; ++i) {
    TVector point;
    GetVertex(i, point);
    // Vertices are stored relative to the body; the drawing gets world coordinates.
    LocalToWorld(point);
    writer.BeginEntity(TDXFOutput::kVertex, Str255());
    writer.WriteCoords(point.x, point.y, 0.0, kLengthDimension);
  }
  writer.BeginEntity(TDXFOutput::kSequenceEnd, Str255());
  return true;
}
