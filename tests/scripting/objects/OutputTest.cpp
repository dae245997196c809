// YBOutput over a meter: style words, display flags as script booleans, columns reached and
// grown through Column, a column's label, cell, range and switches, the world's meters, and the
// tags that name a column's properties.

#include <gtest/gtest.h>

#include "inout/meters/Output.h"
#include "model/command/CommandCore.h"
#include "scripting/objects/APIOutput.h"
#include "tests/scripting/objects/ObjectScripts.h"

namespace {

using Outputs = ObjectScripts;

// Objects.Output counts from 1, while the Column member used below counts from 0.
constexpr const char* kFirstMeter = "Dim m As YBOutput\nSet m = Objects.Output(1)\n";

// A style word matches in any case, and an unknown one ("pie") leaves the style as it was without
// raising an error. Any nonzero number sets a flag, so 7 reads back as True. ShowUnits reads False
// once the meter is a bar, even though it was set to True just before.
TEST_F(Outputs, StyleWordsAndDisplayFlagsReachTheMeter) {
  TOutput* meter = Adopt(std::make_unique<TOutput>());
  EXPECT_EQ(Run(std::string(kFirstMeter) +
                "Print m.Kind; m.Format\nm.Format = \"GrAph\"\nm.Format = \"pie\"\n"
                "m.ShowUnits = 7\nm.ShowGrid = False\n"
                "Print m.Format; m.ShowUnits = True; m.ShowGrid; Objects(1).Output Is m\n"
                "m.ShowUnits = True\nm.Format = \"bar\"\nPrint m.Format; m.ShowUnits"),
            "outputdigital\ngraphTrueFalseTrue\nbarFalse\n");
  EXPECT_EQ(meter->GetMeterKind(), MeterKind::kBar);
  EXPECT_FALSE(meter->GetShowGrid());
  // Each style change is one step of its own.
  commands_->GetLastCommand()->Undo();
  EXPECT_EQ(meter->GetMeterKind(), MeterKind::kGraph);
  TAPIOutputCollection meters(&callLog_, &World(), documentObject_);
  int32_t count = 0;
  meters.Count(&count);
  EXPECT_EQ(count, 1);
}

// Asking for the column just past the last one adds it: with three columns, Column(3) makes the
// count 4 and Column(4) makes it 5. Column(5) would be a sixth, so it answers Nothing and the
// count stays at 5, as Column(-1) answers Nothing without growing the meter.
TEST_F(Outputs, ColumnGrowsTheMeterToAtMostFiveColumnsAsOneUndoableStep) {
  TOutput* meter = Adopt(std::make_unique<TOutput>());
  meter->SetColumnCount(3);
  EXPECT_EQ(Run(std::string(kFirstMeter) +
                "Print m.ColumnCount; m.Column(2) Is m.Column(2); m.Column(-1) Is Nothing\n"
                "Dim c As YBOutputColumn\nSet c = m.Column(3)\nPrint m.ColumnCount\n"
                "c.Label = \"speed\"\nPrint c.Label; m.Column(4) Is Nothing; m.ColumnCount\n"
                "Print m.Column(5) Is Nothing; m.ColumnCount"),
            "3TrueTrue\n4\nspeedFalse5\nTrue5\n");
  // The script's Column(3) is the meter's Column(4), because the meter counts its columns from 1.
  EXPECT_STREQ(meter->Column(4)->GetLabel().Chars(), "speed");
  // The last command is the growth to five columns, made after the label was set, so one Undo
  // leaves four.
  commands_->GetLastCommand()->Undo();
  EXPECT_EQ(meter->GetColumnCount(), 4);
}

// The script's Column(1) is the meter's second column, hidden at the start. AutoScale still reads
// True after both bounds are set, but False after Show = True, though the line before had set it;
// setting it once more brings it back.
TEST_F(Outputs, AColumnsRangeSwitchesAndCellAreTheMetersAtItsPosition) {
  TOutput* meter = Adopt(std::make_unique<TOutput>());
  meter->SetColumnCount(2);
  meter->SetColumnShown(2, false);
  EXPECT_EQ(Run(std::string(kFirstMeter) +
                "Dim c As YBOutputColumn\nSet c = m.Column(1)\nc.Min = 0\nc.Max = 10\n"
                "Print c.Min; c.Max; c.AutoScale\nc.AutoScale = True\nc.Show = True\n"
                "Print c.Show; c.AutoScale\nc.AutoScale = True\nPrint c.AutoScale\n"
                "c.Cell.Formula = \"2*3\"\nPrint c.Cell Is c.Cell; c.Cell.Formula"),
            "010True\nTrueFalse\nTrue\nTrue2*3\n");
  EXPECT_EQ(meter->Column(2)->GetMaximum(), 10.0);
  EXPECT_TRUE(meter->Column(2)->IsAutoScale());
  Str255 text;
  meter->Column(2)->Formula().GetText(text);
  EXPECT_STREQ(text.Chars(), "2*3");
}

// Column index 2 is the third column, so shrinking the meter to two drops it while the script
// object for it lives on. Each call on that object must then answer kAPINoTarget.
TEST_F(Outputs, AColumnTheMeterDroppedAndAGoneMeterFailInEveryMember) {
  TOutput* meter = Adopt(std::make_unique<TOutput>());
  meter->SetColumnCount(3);
  auto* output = static_cast<TAPIOutput*>(ScriptObjectOf(meter));
  TAPIDispatcher* item = nullptr;
  ASSERT_EQ(output->GetColumn(2, &item).code, 0);
  ASSERT_NE(item, nullptr);
  auto* column = static_cast<TAPIOutputColumn*>(item);
  // This reference stands for a script variable that still holds the column when the meter drops
  // it.
  column->AddRef();
  meter->SetColumnCount(2);
  Str255 label;
  double value = 0.0;
  bool on = false;
  TAPIDispatcher* cell = nullptr;
  EXPECT_EQ(column->GetLabel(label).code, kAPINoTarget);
  EXPECT_EQ(column->SetLabel("x").code, kAPINoTarget);
  EXPECT_EQ(column->GetNumber(1, value).code, kAPINoTarget);
  EXPECT_EQ(column->SetNumber(2, 1.0).code, kAPINoTarget);
  EXPECT_EQ(column->GetFlag(4, on).code, kAPINoTarget);
  EXPECT_EQ(column->SetFlag(3, true).code, kAPINoTarget);
  EXPECT_EQ(column->GetCell(&cell).code, kAPINoTarget);
  column->Release();

  // The same check for the whole meter, removed from the world while its script object is still
  // referenced.
  output->AddRef();
  World().RemoveObject(meter);
  Str63 word;
  int32_t count = 0;
  EXPECT_EQ(output->GetTypeName(word).code, kAPINoTarget);
  EXPECT_STREQ(word.Chars(), "undefined");
  EXPECT_EQ(output->GetFormat(word).code, kAPINoTarget);
  EXPECT_EQ(output->SetFormat("graph").code, kAPINoTarget);
  EXPECT_EQ(output->GetFlag(MakeTag("o Fr"), on).code, kAPINoTarget);
  EXPECT_EQ(output->SetFlag(MakeTag("o Fr"), true).code, kAPINoTarget);
  EXPECT_EQ(output->GetColumnCount(count).code, kAPINoTarget);
  EXPECT_EQ(output->GetColumn(0, &item).code, kAPINoTarget);
  // The item still pointed at the old column before this call, so null here shows that GetColumn
  // clears its result even when it fails.
  EXPECT_EQ(item, nullptr);
  output->Release();
}

// The last character is the position less one, so position 2 gives "1". A kind without a letter,
// such as 7, leaves a space in the letter's place. Positions 0 and 6 fall outside the five columns
// and give the tag 0.
TEST(ColumnTags, NameTheKindAndTheListPosition) {
  EXPECT_EQ(MakeColumnTag(1, 2), MakeTag("o i1"));
  EXPECT_EQ(MakeColumnTag(0, 5), MakeTag("o e4"));
  EXPECT_EQ(MakeColumnTag(4, 1), MakeTag("o s0"));
  EXPECT_EQ(MakeColumnTag(7, 3), MakeTag("o  2"));
  EXPECT_EQ(MakeColumnTag(2, 0), 0u);
  EXPECT_EQ(MakeColumnTag(2, 6), 0u);
}

}  // namespace
