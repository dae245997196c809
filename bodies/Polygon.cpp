// TPolygon: registration, lifecycle and the link to the vertex table.

#include "bodies/Polygon.h"

#include <new>

#include "core/ClassRegistry.h"
#include "model/Formula.h"
#include "model/filing/ObjectWriter.h"

// ---- 1. Registration, lifecycle, the vertex table ----------------------------------------------

void TPolygon::RegisterClass() {
  RegisterClassInfo("TPolygon", kPolygonTag, kClassID, CreateObject, sizeof(TPolygon));
}

// Answers null instead of throwing when the allocation fails.
TObject* TPolygon::CreateObject() {
  return new (std::nothrow) TPolygon();
}

TPolygon::TPolygon() {
  ResetFields();
}

TPolygon::~TPolygon() {
  EndResize();
}

void TPolygon::ResetFields() {
  vertexTable_ = nullptr;
  shapeInvalid_ = 0;
  shapeError_ = 0;
  outline_ = PolygonRec();
  resize_.reset();
  selectedVertex_ = 0;
  vertexTag_ = MakeTag("ppLV");
  legacyVector_ = TVector(0.0, 0.0);
  holdPosition_ = 0;
  highlighted_ = 0;
}

// The auxiliary formulas are made here, not in the constructor, so this must run before
// ReadBlockContents meets a legacy formula block, which dereferences them.
void TPolygon::Initialize() {
  ResetFields();
  TMass::Initialize();
  // Kept for old documents only: filed in their legacy block and walked with the formulas.
  auxFormula1_ = TFormula::New();
  auxFormula2_ = TFormula::New();
  auxFormula3_ = TFormula::New();
}

void TPolygon::WriteClassTag(TObjectWriter& writer) {
  writer.WriteTag(kPolygonTag);
}

// The mass properties are dropped before the centroid test because they belong to the old table.
// In the second branch UpdateCentroid may shift the vertices, so the extent is measured after it.
void TPolygon::LinkVertexTable(TTable* table) {
  vertexTable_ = static_cast<TTable*>(SetDependent(vertexTable_, table));
  InvalidateMassProperties();
  if (IsCentroidValid())
    ComputeExtent();
  else
    RecentreAndBound();
  InvalidateScreenCache();
}

// The pointer is cleared before the base class reacts, so the polygon no longer refers to a table
// that is going away.
void TPolygon::ObjectRemoved(TLink* object) {
  if (object == vertexTable_) vertexTable_ = nullptr;
  TMass::ObjectRemoved(object);
}

// Only the screen cache is dropped here; mass properties are left to the vertex operations.
void TPolygon::LinkedChanged(TLink& source, uint16_t value) {
  TMass::LinkedChanged(source, value);
  if (&source == vertexTable_) InvalidateScreenCache();
}
