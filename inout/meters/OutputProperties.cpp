// A meter's properties by tag, as its dialogs and scripts read and change them.
#include "core/Tag.h"
#include "inout/meters/Output.h"
#include "simulation/UnitHandler.h"

namespace {

// Maps four-character tags to a meter's settings, with a getter and a setter for each type of
// value. Fixed tags name settings of the whole meter; tags of the form "o ", a letter and an index
// character name one column's setting and are taken apart by DispatchColumnTag. A tag that fits
// neither goes on to TInOutput, so the base class still answers for its own. Setters are more than
// plain stores: they can add or remove columns and lay the meter out again.
constexpr uint32_t kTagRotate = MakeTag("o uf");
constexpr uint32_t kTagDigital = MakeTag("  Tx");
constexpr uint32_t kTagBar = MakeTag("  Br");
constexpr uint32_t kTagGraph = MakeTag("  Gr");
constexpr uint32_t kTagLabels = MakeTag("o Lb");
constexpr uint32_t kTagUnits = MakeTag("o Un");
constexpr uint32_t kTagFramed = MakeTag("o Fr");
constexpr uint32_t kTagWrap = MakeTag("o Wr");
constexpr uint32_t kTagAxes = MakeTag("o Ax");
constexpr uint32_t kTagConnect = MakeTag("o Cp");
constexpr uint32_t kTagGrid = MakeTag("o Gr");
constexpr uint32_t kTagGridNumbers = MakeTag("o Gn");
constexpr uint32_t kTagLinkValues = MakeTag("OTxx");
constexpr uint32_t kTagShowName = MakeTag("shoN");

char TagChar(uint32_t tag, int position) {
  // Position 0 is the lowest byte, which holds the tag's first character.
  return static_cast<char>((tag >> (8 * position)) & 0xFF);
}

}  // namespace

uint32_t TOutput::KindTag(MeterKind kind) {
  switch (kind) {
    case MeterKind::kDigital:
      return kTagDigital;
    case MeterKind::kBar:
      return kTagBar;
    case MeterKind::kGraph:
      break;
  }
  return kTagGraph;
}

uint32_t TOutput::ColumnShownTag(int32_t i) {
  // The fourth character counts the columns from "0" for column 1.
  return MakeTag("o s0") + (static_cast<uint32_t>(i - 1) << 24);
}

// Returns the column number, counted from 1, or 0 when the tag has another letter or names a
// column the meter lacks. Callers rely on 0 to try the next letter and at last the base class.
// With shownOnly a hidden column also gives 0, except column 1, which is accepted whether shown or
// not.
int32_t TOutput::DispatchColumnTag(uint32_t tag, char letter, bool shownOnly) const {
  if (TagChar(tag, 0) != 'o' || TagChar(tag, 1) != ' ' || TagChar(tag, 2) != letter) return 0;
  const int32_t index = static_cast<unsigned char>(TagChar(tag, 3)) - 47;
  if (index < 1 || index > GetColumnCount()) return 0;
  if (shownOnly && index != 1 && !Column(index)->IsShown()) return 0;
  return index;
}

uint16_t TOutput::HasAction(uint32_t tag) {
  return tag == kTagRotate ? 1 : TInOutput::HasAction(tag);
}

void TOutput::DoAction(uint32_t tag) {
  if (tag == kTagRotate) {
    RotateColumns();
    return;
  }
  TInOutput::DoAction(tag);
}

uint16_t TOutput::GetFlagProperty(uint32_t tag, uint16_t& value, void* extra) {
  if (tag == kTagDigital || tag == kTagBar || tag == kTagGraph) {
    const MeterKind kind = tag == kTagDigital ? MeterKind::kDigital
                           : tag == kTagBar   ? MeterKind::kBar
                                              : MeterKind::kGraph;
    value = kind_ == kind ? 1 : 0;
  } else if (tag == kTagLabels) {
    value = showLabels_;
  } else if (tag == kTagUnits) {
    // Returning 0 leaves value untouched and tells the caller that the setting does not apply,
    // which differs from a setting that is off.
    if (kind_ == MeterKind::kBar) return 0;
    value = showUnits_;
  } else if (tag == kTagFramed) {
    value = framed_;
  } else if (tag == kTagWrap) {
    value = wrapXAxis_;
  } else if (tag == kTagAxes) {
    value = showAxes_;
  } else if (tag == kTagConnect) {
    value = connectPoints_;
  } else if (tag == kTagGrid) {
    value = showGrid_;
  } else if (tag == kTagGridNumbers) {
    // Grid numbers read as off while the grid is off, whatever gridNumbers_ holds. If extra is
    // given it must point to a uint16_t, which receives the grid's own state.
    value = (gridNumbers_ && showGrid_) ? 1 : 0;
    if (extra != nullptr) *static_cast<uint16_t*>(extra) = showGrid_;
  } else if (tag == kTagLinkValues) {
    value = linkValues_;
  } else if (const int32_t i = DispatchColumnTag(tag, 's', false); i != 0) {
    // Hidden columns are accepted here, or a column once hidden could not be found again to be
    // shown.
    value = Column(i)->IsShown();
  } else if (const int32_t i = DispatchColumnTag(tag, '-', true); i != 0) {
    // A dash flag means something only for a range above zero.
    if (Column(i)->GetMinimum() <= 0.0) return 0;
    value = Column(i)->GetDashFlag();
  } else if (const int32_t i = DispatchColumnTag(tag, 'b', true); i != 0) {
    // While the x axis wraps, column 1 has no automatic scale to offer.
    if (i == 1 && wrapXAxis_) return 0;
    value = Column(i)->IsAutoScale();
  } else {
    return TInOutput::GetFlagProperty(tag, value, extra);
  }
  return 1;
}

void TOutput::SetFlagProperty(uint32_t tag, uint16_t value) {
  const bool on = value != 0;
  if (tag == kTagDigital || tag == kTagBar || tag == kTagGraph) {
    // The three kinds exclude each other, so only switching one on has an effect; switching one
    // off names no kind to take its place.
    if (on) SetMeterKind(tag == kTagDigital ? MeterKind::kDigital
                         : tag == kTagBar   ? MeterKind::kBar
                                            : MeterKind::kGraph);
  } else if (tag == kTagLabels) {
    showLabels_ = on;
  } else if (tag == kTagUnits) {
    showUnits_ = on;
    gridNumbers_ = showGrid_;
  } else if (tag == kTagFramed) {
    SetFramed(on);
    AdjustSize();
  } else if (tag == kTagWrap) {
    SetWrapXAxis(on);
  } else if (tag == kTagAxes) {
    showAxes_ = on;
  } else if (tag == kTagConnect) {
    connectPoints_ = on;
  } else if (tag == kTagGrid) {
    showGrid_ = on;
    // Numbers follow the grid each time it is switched, so a separate choice of no numbers lasts
    // only until the grid is next set.
    gridNumbers_ = on;
  } else if (tag == kTagGridNumbers) {
    // A change of grid numbers is ignored while there is no grid to number.
    if (showGrid_) gridNumbers_ = on;
  } else if (tag == kTagLinkValues) {
    linkValues_ = on;
  } else if (const int32_t i = DispatchColumnTag(tag, 's', false); i != 0) {
    SetColumnShown(i, on);
  } else if (const int32_t i = DispatchColumnTag(tag, '-', true); i != 0) {
    Column(i)->SetDashFlag(on);
    ResetColumnTexts();
  } else if (const int32_t i = DispatchColumnTag(tag, 'b', true); i != 0) {
    Column(i)->SetAutoScale(on);
  } else {
    TInOutput::SetFlagProperty(tag, value);
    // The base class's tags return without a new layout, except the one for showing the name.
    if (tag == kTagShowName) RefreshLayout();
    return;
  }
  RefreshLayout();
}

uint16_t TOutput::GetNumberProperty(uint32_t tag, double& value, void* extra) {
  const int32_t lower = DispatchColumnTag(tag, 'i', false);
  const int32_t upper = DispatchColumnTag(tag, 'a', false);
  if (lower == 0 && upper == 0) return TInOutput::GetNumberProperty(tag, value, extra);
  // At most one of the two is nonzero, since a tag has a single third letter: "i" for the minimum,
  // "a" for the maximum.
  const TNumberText& column = *Column(lower != 0 ? lower : upper);
  value = lower != 0 ? column.GetMinimum() : column.GetMaximum();
  // Ranges are shown in display units when the formula has a unit.
  if (const TFormulaUnits* units = column.Formula().GetUnits(); units != nullptr) {
    const double display =
        unitHandler_ != nullptr ? unitHandler_->GetDisplayFactor(column.GetUnitKind()) : 1.0;
    // A stored 3 with a unit factor of 2 and a display factor of 10 reads as 60. SetNumberProperty
    // goes the other way: 60 with a from-display factor of 0.1 is 60 * 0.1 / 2 = 3.
    value = value * units->factor * display;
  }
  return 1;
}

void TOutput::SetNumberProperty(uint32_t tag, const double& value) {
  const int32_t lower = DispatchColumnTag(tag, 'i', false);
  const int32_t upper = DispatchColumnTag(tag, 'a', false);
  if (lower == 0 && upper == 0) {
    TInOutput::SetNumberProperty(tag, value);
    return;
  }
  TNumberText& column = *Column(lower != 0 ? lower : upper);
  double stored = value;
  if (const TFormulaUnits* units = column.Formula().GetUnits(); units != nullptr) {
    // Stays 1 when there is no handler, matching the getter's display factor of 1.
    double fromDisplay = 1.0;
    if (unitHandler_ != nullptr) unitHandler_->GetFromDisplayFactor(column.GetUnitKind(), fromDisplay);
    // A unit factor of zero cannot be divided by, so the value is then stored just as it was
    // given.
    if (units->factor != 0.0) stored = value * fromDisplay / units->factor;
  }
  if (lower != 0) {
    // Only one bound is being set; the other is passed back as stored, without conversion, because
    // it never left the column's own units.
    SetColumnRange(lower, stored, column.GetMaximum());
  } else {
    SetColumnRange(upper, column.GetMinimum(), stored);
  }
}

uint16_t TOutput::GetStringProperty(uint32_t tag, Str255& value, void* extra) {
  if (TagChar(tag, 0) == 'o' && TagChar(tag, 1) == ' ' && TagChar(tag, 2) == 'n') {
    // This is worked out apart from DispatchColumnTag, which refuses an index past the last
    // column. With three columns "o n3" gives 4, the place of a possible new column.
    const int32_t index = static_cast<unsigned char>(TagChar(tag, 3)) - 47;
    // The index one past the last column reads as an empty label, so that a dialog can offer
    // a new column.
    if (index == GetColumnCount() + 1) {
      value = Str255();
      return 1;
    }
    if (const int32_t i = DispatchColumnTag(tag, 'n', false); i != 0) {
      value = Column(i)->GetLabel();
      return 1;
    }
  }
  return TInOutput::GetStringProperty(tag, value, extra);
}

void TOutput::SetStringProperty(uint32_t tag, const Str255& value) {
  if (TagChar(tag, 0) == 'o' && TagChar(tag, 1) == ' ' && TagChar(tag, 2) == 'n') {
    const int32_t index = static_cast<unsigned char>(TagChar(tag, 3)) - 47;
    // Text for the index after the last column creates that column. Empty text there creates
    // nothing and falls through to the base class.
    if (index == GetColumnCount() + 1 && value.Length() > 0) {
      // Never a sixth column: a document could not keep it.
      if (GetColumnCount() >= kMaxFiledColumns) return;
      // The column has to exist before its label can be set.
      SetColumnCount(index);
      Column(index)->SetLabel(value);
      return;
    }
    if (const int32_t i = DispatchColumnTag(tag, 'n', false); i != 0) {
      // Clearing the label of an existing column removes the whole column, not just its text.
      if (value.Length() == 0) {
        RemoveColumn(i);
      } else {
        Column(i)->SetLabel(value);
      }
      return;
    }
  }
  TInOutput::SetStringProperty(tag, value);
}

uint16_t TOutput::GetColourProperty(uint32_t tag, RGB16Color& value, void* extra) {
  // Colours are reached for shown columns and column 1 only; a hidden column's tag goes to the
  // base class.
  if (const int32_t i = DispatchColumnTag(tag, 'z', true); i != 0) {
    value = Column(i)->GetColor();
    return 1;
  }
  return TInOutput::GetColourProperty(tag, value, extra);
}

void TOutput::SetColourProperty(uint32_t tag, const RGB16Color& value) {
  if (const int32_t i = DispatchColumnTag(tag, 'z', true); i != 0) {
    Column(i)->SetColor(value);
    return;
  }
  TInOutput::SetColourProperty(tag, value);
}

TFormula* TOutput::GetFormulaProperty(uint32_t tag, double* first, double* second,
                                      int32_t* dimension, uint16_t* flag) {
  // The formula handed out is the column's own and not a copy, so it must not be kept beyond the
  // column's life. The other out parameters are left as they were.
  if (const int32_t i = DispatchColumnTag(tag, 'e', false); i != 0) return &Column(i)->Formula();
  return TInOutput::GetFormulaProperty(tag, first, second, dimension, flag);
}

void TOutput::SetFormulaProperty(uint32_t tag, const TFormula& formula) {
  if (const int32_t i = DispatchColumnTag(tag, 'e', false); i != 0) {
    Str255 text;
    formula.GetText(text);
    // An empty formula removes the column, just as an empty label does.
    if (text.Length() == 0) {
      RemoveColumn(i);
      return;
    }
    SetColumnFormula(i, formula);
    return;
  }
  TInOutput::SetFormulaProperty(tag, formula);
}
