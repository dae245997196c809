// Inputs: the value and range rules of each kind, undo records, replay, cell names, the slider's
// layout, thumb and drag, the button's press rules, the text box's parse, and the input's blocks
// written byte for byte and read back.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/ClassRegistry.h"
#include "core/Handle.h"
#include "core/Resources.h"
#include "core/port/Port.h"
#include "core/port/PortRegion.h"
#include "inout/inputs/Input.h"
#include "model/filing/ClassSource.h"
#include "model/filing/ObjectReader.h"
#include "model/filing/ObjectWriter.h"

namespace {

// Counts the finished value changes handed to undo.
class CountingSink : public TInputUndoSink {
 public:
  // Answers from the flag below, so a test can switch recording off halfway through and check that
  // later changes no longer reach ValueChanged.
  bool IsInputUndoOff(const TInput&) const override { return off; }
  void ValueChanged(TInput&, double old, bool immediate) override {
    olds.push_back(old);
    immediates.push_back(immediate);
  }
  bool off = false;
  std::vector<double> olds;
  std::vector<bool> immediates;
};

// Gives each test a new input and its own sink. The sink is registered on the TInput class, not on
// the one input, so TearDown has to clear it: otherwise the class would keep a pointer to a member
// of a fixture that is gone. The handle pool is set up before the drawing port and freed after it.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitHandlePool();
    InitDrawingPort();
    input.Initialize();
    TInput::SetUndoSink(&sink);
  }
  void TearDown() override {
    TInput::SetUndoSink(nullptr);
    FreeDrawingPort();
    FreeHandlePool();
  }
  // A horizontal slider at (10, 10) with a track of the given length and thickness.
  void MakeHorizontalSlider(int16_t length, int16_t thickness) {
    input.MoveBy(MacPoint(10, 10));
    // The frame is 8 pixels larger than the track in each direction, so a track of 120 by 12 needs
    // a frame of 128 by 20.
    input.ResizeFromCorner(kCornerBottomRight, MacPoint(static_cast<int16_t>(length + 8),
                                                        static_cast<int16_t>(thickness + 8)));
  }
  // The point over the track at pixel d from its start, where a press puts the thumb's middle.
  MacPoint AlongTrack(int d) const {
    // Half the thumb's length is added because a press centres the thumb on the pointer. On a 120
    // by 12 track the thumb is 18 long, so d = 51 presses 60 pixels in, the middle of the track,
    // and the useful values of d run from 0 to 120 - 18 = 102.
    const MacRect track = input.GetTrackRect();
    return MacPoint(static_cast<int16_t>(track.left + d + input.GetThumbLength() / 2),
                    static_cast<int16_t>((track.top + track.bottom) / 2));
  }
  CountingSink sink;
  TInput input;
};

// A new input is a slider with the range 0 to 1, so 5 lands on 1 and, as a text box, -2 lands on
// 0. One object goes through all the states, which shows that the limit depends on the kind and
// link at the time of the call. A table keeps 5, and a slider keeps 7 once it is linked.
TEST_F(InputTest, ValueIsClampedForSlidersAndTextBoxesOnly) {
  ASSERT_EQ(input.GetKind(), TInputKind::kSlider);
  input.SetValue(5.0, true, false);
  EXPECT_EQ(input.GetValue(), 1.0);
  input.SetKind(TInputKind::kTextBox);
  input.SetValue(-2.0, true, false);
  EXPECT_EQ(input.GetValue(), 0.0);
  input.SetKind(TInputKind::kTable);
  input.SetValue(5.0, true, false);
  EXPECT_EQ(input.GetValue(), 5.0);
  input.SetKind(TInputKind::kSlider);
  input.SetLinked(true);
  input.SetValue(7.0, true, false);
  EXPECT_EQ(input.GetValue(), 7.0);
  EXPECT_EQ(input.InputValue(), 7.0);
}

// A field shows the range the value is held in, so that it refuses a value outside it rather
// than have it pulled to the nearer end.
TEST_F(InputTest, TheValueFieldsRangeIsTheRangeTheValueIsHeldIn) {
  // Passes in ends of -1e308 and 1e308, so a caller can tell a range that was narrowed from one
  // that was not. The call must answer 1 in both cases; only the ends tell them apart.
  const auto range = [&] {
    double value = 0.0;
    double lowest = -1e308;
    double highest = 1e308;
    int32_t unitKind = 0;
    EXPECT_EQ(input.GetRangedNumber(MakeTag("ipVl"), value, lowest, highest, unitKind), 1);
    return std::pair{lowest, highest};
  };
  input.SetNumberProperty(MakeTag("  Mi"), -2.0);
  input.SetNumberProperty(MakeTag("  Ma"), 3.0);
  EXPECT_EQ(range(), std::pair(-2.0, 3.0));
  input.SetKind(TInputKind::kButton);
  EXPECT_EQ(range(), std::pair(-2.0, 3.0));
  input.SetKind(TInputKind::kTable);
  // The ends come back just as they were passed in, which is how an input that takes any value
  // reports having no range.
  EXPECT_EQ(range(), std::pair(-1e308, 1e308));
  input.SetKind(TInputKind::kSlider);
  input.SetLinked(true);
  EXPECT_EQ(range(), std::pair(-1e308, 1e308));
}

// Momentary is switched off so that the button holds a value like a toggle. With the starting
// range of 0 to 1, 5 becomes 1 and -3 becomes 0.
TEST_F(InputTest, ButtonsSetFromOutsideStayInTheirRange) {
  input.SetKind(TInputKind::kButton);
  input.SetMomentary(false);
  input.SetValue(5.0, true, false);
  EXPECT_EQ(input.GetValue(), 1.0);
  input.SetValue(-3.0, true, false);
  EXPECT_EQ(input.GetValue(), 0.0);
}

TEST_F(InputTest, RangeTagsOrderTheEnds) {
  // The new minimum of 3 is above the current maximum of 1, so the two ends change places: the
  // range becomes 1 to 3 with a span of 2, never a negative one.
  input.SetNumberProperty(MakeTag("  Mi"), 3.0);
  double minimum = 0.0;
  double maximum = 0.0;
  input.GetMinMax(minimum, maximum);
  EXPECT_EQ(minimum, 1.0);
  EXPECT_EQ(maximum, 3.0);
  EXPECT_EQ(input.GetSpan(), 2.0);
}

// A bound set past the value takes the value with it, whichever road sets the bound; an input
// that takes any value (a table's, a cell's) keeps its own.
TEST_F(InputTest, ABoundSetPastTheValueBringsTheValueIntoRange) {
  input.SetNumberProperty(MakeTag("  Ma"), 10.0);
  input.SetValue(8.0, false, false);
  // The value 8 is now above the maximum, so it comes down to 5. Further on, 2.5 is below a new
  // minimum of 4 and goes up to 4.
  input.SetNumberProperty(MakeTag("  Ma"), 5.0);
  EXPECT_EQ(input.GetValue(), 5.0);
  input.SetNumberProperty(MakeTag("  Mi"), 2.0);
  EXPECT_EQ(input.GetValue(), 5.0) << "a value inside the range stays";
  input.SetValue(2.5, false, false);
  input.SetNumberProperty(MakeTag("  Mi"), 4.0);
  EXPECT_EQ(input.GetValue(), 4.0);
  EXPECT_TRUE(sink.olds.empty()) << "the bound's change carries the value; it is no change alone";

  // The same step on a table: 9 stays although the maximum drops to 6.
  input.SetKind(TInputKind::kTable);
  input.SetValue(9.0, false, false);
  input.SetNumberProperty(MakeTag("  Ma"), 6.0);
  EXPECT_EQ(input.GetValue(), 9.0);
}

TEST_F(InputTest, LogScaleRaisesOnlyAMinimumAtOrBelowZero) {
  // A logarithm needs a minimum above zero, so 0 is replaced by 1 when the scale is switched on.
  // The span is then the difference of the logarithms, ln 100 - ln 1, about 4.605, and not 99.
  input.SetMinMax(0.0, 100.0);
  input.SetLogScale(true);
  double minimum = 0.0;
  double maximum = 0.0;
  input.GetMinMax(minimum, maximum);
  EXPECT_EQ(minimum, 1.0);
  EXPECT_NEAR(input.GetSpan(), std::log(100.0), 1e-12);

  // A positive minimum below one is a sound logarithmic range and is kept.
  input.SetLogScale(false);
  // The range is set while the scale is linear, so switching the scale on is what meets the
  // minimum of 0.5. The span expected is ln(8 / 0.5) = ln 16.
  input.SetMinMax(0.5, 8.0);
  input.SetLogScale(true);
  input.GetMinMax(minimum, maximum);
  EXPECT_EQ(minimum, 0.5);
  EXPECT_NEAR(input.GetSpan(), std::log(16.0), 1e-12);
}

TEST_F(InputTest, UndoRecordsOnlyChangesOfAtLeastTheThreshold) {
  input.SetMinMax(0.0, 1.0);
  input.SetValue(0.5, false, false);
  input.BeginValueChange();
  // Doubles near 0.5 lie about 1.1e-16 apart, so this sum rounds to 0.5 itself. The change
  // finished here is zero, and no record goes out.
  input.SetValue(0.5 + 1e-18, false, true);
  EXPECT_TRUE(sink.olds.empty());

  // BeginValueChange notes the value to go back to, 0.5, and a SetValue whose last argument is
  // true finishes the change. The sink then gets that old value, not the new 0.75, and nothing is
  // left pending.
  input.BeginValueChange();
  input.SetValue(0.75, false, true);
  ASSERT_EQ(sink.olds.size(), 1u);
  EXPECT_EQ(sink.olds[0], 0.5);
  EXPECT_FALSE(sink.immediates[0]);
  EXPECT_FALSE(input.HasPendingChange());

  // A script's value goes to undo at once.
  input.SetNumberProperty(MakeTag("ipVl"), 0.25);
  ASSERT_EQ(sink.olds.size(), 2u);
  EXPECT_EQ(sink.olds[1], 0.75);
  EXPECT_TRUE(sink.immediates[1]);

  // The sink is asked before a record is made: the value moves from 0.25 to 1, yet the count stays
  // at 2.
  sink.off = true;
  input.BeginValueChange();
  input.SetValue(1.0, false, true);
  EXPECT_EQ(sink.olds.size(), 2u);
}

// A frame shown while the thumb is held leaves it under the pointer; once it is let go, the
// next recorded frame shown (a jump back to the start among them) shows the value it ran with.
TEST_F(InputTest, ReplayShowsTheRecordedValueOnceThePressEnds) {
  MakeHorizontalSlider(120, 12);
  input.ShowRecordedValue(0.3);
  EXPECT_EQ(input.GetValue(), 0.3);
  // The first argument of TrackClick is the stage of the press: 0 starts it, 1 moves it and 2 ends
  // it. Pressing at 102 puts the thumb at the far end, well away from the recorded 0.3, so the two
  // values can't be confused.
  input.TrackClick(0, AlongTrack(102), true);
  const double chosen = input.GetValue();
  ASSERT_NE(chosen, 0.3);
  input.ShowRecordedValue(0.3);
  EXPECT_EQ(input.GetValue(), chosen);
  input.TrackClick(2, AlongTrack(102), true);
  // Letting go does not bring the recorded value back by itself; that waits for the next
  // ShowRecordedValue.
  EXPECT_EQ(input.GetValue(), chosen);
  input.ShowRecordedValue(0.3);
  EXPECT_EQ(input.GetValue(), 0.3);
}

TEST_F(InputTest, CellNamesFollowTheDocumentAndKeepAGivenName) {
  input.SetShortProperty(MakeTag("itec"), 3);
  input.SetShortProperty(MakeTag("iter"), 2);
  // An empty document name gives no cell name, even though the column and row are already set.
  input.GetLinkItemName(4, "");
  Str255 name;
  input.GetLinkTargetName(name);
  EXPECT_TRUE(name.IsEmpty());
  input.GetLinkItemName(4, "Matlab sheet");  // capitals: not the word
  input.GetLinkTargetName(name);
  EXPECT_STREQ(name.AsCString(), "R6C2");
  // The input already has a name, so this document, whose name does contain the word, leaves it as
  // it was.
  input.GetLinkItemName(1, "matlab");
  input.GetLinkTargetName(name);
  EXPECT_STREQ(name.AsCString(), "R6C2");
  // Emptying the name is what allows a new one to be made. The lower-case word counts anywhere in
  // the document's name, here after "my", and leads to the other form of cell name.
  input.SetLinkTargetName("");
  input.GetLinkItemName(2, "my matlab");
  input.GetLinkTargetName(name);
  EXPECT_STREQ(name.AsCString(), "u21");

  // Not linked: the cell tags leave the out-value alone and answer true.
  uint16_t value = 77;
  EXPECT_EQ(input.GetShortProperty(MakeTag("itec"), value, nullptr), 1);
  EXPECT_EQ(value, 77);
}

TEST_F(InputTest, ValueTextHasTwoDigits) {
  // The range is widened from 0 to 1 so that 3.14159 lies inside it. Two fixed digits would show
  // 0.001 as 0.00, so a value that small changes to the exponent form.
  input.SetMinMax(-1e6, 1e6);
  input.SetValue(3.14159, false, false);
  EXPECT_STREQ(input.FormatValueText().AsCString(), "3.14");
  input.SetValue(0.001, false, false);
  EXPECT_STREQ(input.FormatValueText().AsCString(), "1.00e-03");
}

TEST_F(InputTest, TextBoxTakesNumbersAndRevertsOtherText) {
  input.SetKind(TInputKind::kTextBox);
  input.SetValue(0.5, false, false);
  // Text that is not a number answers false and leaves the value alone, so formatting the value
  // again gives back the old text for the field.
  EXPECT_FALSE(input.TakeValueText("abc"));
  EXPECT_EQ(input.GetValue(), 0.5);
  EXPECT_STREQ(input.FormatValueText().AsCString(), "0.50");
  // The caller opens and closes the change around TakeValueText, and the sink gets one record for
  // the pair. The 5 is accepted as a number and then held to the range's end, 1.
  input.BeginValueChange();
  EXPECT_TRUE(input.TakeValueText("5"));
  input.CommitValueChange();
  EXPECT_EQ(input.GetValue(), 1.0);
  EXPECT_EQ(sink.olds.size(), 1u);
}

TEST_F(InputTest, SliderThumbFollowsTrackSize) {
  MakeHorizontalSlider(120, 12);
  EXPECT_TRUE(input.IsHorizontal());
  EXPECT_EQ(input.GetTrackLength(), 120);
  EXPECT_EQ(input.GetThumbLength(), 18);
  // At the first track's ratio of 18 to 12, a thickness of 8 would give a thumb of 12, half of
  // this short track. The 6 expected shows that the track's length limits the thumb as well.
  input.SetSize(MacPoint(32, 16));  // track 24 by 8
  EXPECT_EQ(input.GetThumbLength(), 6);

  input.SetMinMax(0.0, 10.0);
  input.SetValue(5.0, false, false);
  input.SetSize(MacPoint(128, 20));
  // The offset is worked out again after each change before it is read. The value 5 lies halfway
  // along 0 to 10, and the thumb has 120 - 18 = 102 pixels to travel, so the offset is 51.
  input.ComputeThumbOffset();
  EXPECT_EQ(input.GetThumbOffset(), 51);  // half of 120 - 18
  // Linking lets the input hold 50 on a range of 0 to 10. In proportion the thumb would sit at
  // 510, off the track, so the offset has to stop at 102.
  input.SetLinked(true);
  input.SetValue(50.0, false, false);  // beyond the range: the far end
  input.ComputeThumbOffset();
  EXPECT_EQ(input.GetThumbOffset(), 102);
}

// ConstrainSize both picks the orientation and edits the size passed in. A frame of 40 by 100
// turns the slider vertical and keeps its height; the track is then 92 long and may be at most 92
// / 4 = 23 wide, so the width of 40 has to come down to 31 or less.
TEST_F(InputTest, SliderOrientationFollowsTheShape) {
  MakeHorizontalSlider(120, 12);
  MacPoint size(100, 40);
  input.ConstrainSize(size);
  EXPECT_TRUE(input.IsHorizontal());
  size = MacPoint(40, 100);
  input.ConstrainSize(size);
  EXPECT_FALSE(input.IsHorizontal());
  EXPECT_EQ(size.v, 100);
  EXPECT_LE(size.h - 8, (size.v - 8) / 4);
}

TEST_F(InputTest, SnapsGiveOnlyTheSteps) {
  MakeHorizontalSlider(120, 12);
  // Four snaps divide the range into four steps, which gives five values, both ends included.
  input.SetSnaps(4);
  std::set<double> seen;
  input.TrackClick(0, AlongTrack(0), true);
  // The drag starts before the track and runs past 102, the thumb's last place, so positions
  // outside must also land on 0 or 1 and not on a step beyond them.
  for (int d = -10; d <= 115; ++d) {
    input.TrackClick(1, AlongTrack(d), true);
    seen.insert(input.GetValue());
  }
  // 60 of 102 pixels is about 0.59 of the range, and the nearest quarter is 0.5.
  input.TrackClick(2, AlongTrack(60), true);
  EXPECT_EQ(input.GetValue(), 0.5);
  EXPECT_EQ(seen, (std::set<double>{0.0, 0.25, 0.5, 0.75, 1.0}));
  EXPECT_EQ(sink.olds.size(), 1u);  // one press, one undo record
}

TEST_F(InputTest, LogarithmicDragKeepsTheThumbUnderThePointer) {
  MakeHorizontalSlider(120, 12);
  input.SetMinMax(1.0, 100.0);
  input.SetLogScale(true);
  // 51 is half of the thumb's 102 pixels of travel. Half of the logarithmic span gives exp(ln 100
  // / 2) = 10, where a linear scale would give 50.5. Working the offset out again from 10 must
  // lead back to 51, or the thumb would jump when redrawn.
  input.TrackClick(0, AlongTrack(51), true);
  input.TrackClick(2, AlongTrack(51), true);
  EXPECT_NEAR(input.GetValue(), 10.0, 1e-9);  // the middle of 1..100 on a log scale
  input.ComputeThumbOffset();
  EXPECT_EQ(input.GetThumbOffset(), 51);
}

TEST_F(InputTest, MomentaryButtonsSpringBackAndTogglesFlipOncePerPress) {
  input.SetKind(TInputKind::kButton);
  input.MoveBy(MacPoint(5, 5));
  input.SetSize(MacPoint(80, 30));
  // The button covers 5 to 85 across and 5 to 35 down, so this point is well inside it.
  const MacPoint face(20, 15);
  ASSERT_TRUE(input.HitsControl(face));
  // The button is momentary without being told so: its value is 1 only while the press lasts, and
  // tracking is not done until the release takes it back to 0.
  EXPECT_TRUE(input.TrackClick(0, face, true));
  EXPECT_EQ(input.GetValue(), 1.0);
  EXPECT_TRUE(input.IsPressed());
  EXPECT_FALSE(input.TrackingDone());
  input.TrackClick(2, face, true);
  EXPECT_EQ(input.GetValue(), 0.0);

  input.SetMomentary(false);
  EXPECT_TRUE(input.TrackingDone());
  // Each pair of calls is one whole press. The value is checked after the release: 0 becomes 1,
  // and the second press takes it back to 0.
  input.TrackClick(0, face, true);
  input.TrackClick(2, face, true);
  EXPECT_EQ(input.GetValue(), 1.0);
  input.TrackClick(0, face, true);
  input.TrackClick(2, face, true);
  EXPECT_EQ(input.GetValue(), 0.0);
}

// Documents: every number big-endian, shorts as 4 bytes.
class Bytes {
 public:
  // Sends the highest byte first by shifting 24, 16, 8 and 0, so the bytes do not depend on the
  // machine's own order. Each method returns the object, so a block can be written as one chain in
  // file order.
  Bytes& Long(int32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(v >> shift));
    return *this;
  }
  Bytes& Word(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v >> 8));
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Bytes& Double(double v) {
    // The bits are copied unchanged into an integer so they can be shifted out like the others;
    // 1.5 starts with 3F F8.
    const auto bits = std::bit_cast<uint64_t>(v);
    for (int shift = 56; shift >= 0; shift -= 8)
      bytes.push_back(static_cast<uint8_t>(bits >> shift));
    return *this;
  }
  std::vector<uint8_t> bytes;
};

// Adds what reading and writing need: the input's class in a frozen registry, and a resource
// module made in memory whose one FACT entry links the input's block code to its class tag. The
// table and entry are members because the module keeps pointing at them until TearDown unregisters
// it.
class InputFilingTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    RegisterInputClass();
    FreezeClassRegistry();
    constexpr int16_t kCount = 1;
    // The table is a 2-byte count followed by 6 bytes per entry, a 2-byte block code and a 4-byte
    // class tag. These are copied in the machine's own byte order, unlike the numbers in a
    // document.
    table_.resize(2 + 6);
    std::memcpy(table_.data(), &kCount, 2);
    std::memcpy(table_.data() + 2, &kBlockInput, 2);
    std::memcpy(table_.data() + 4, &kInputTag, 4);
    entries_[0] = {"FACT", 0, nullptr, static_cast<uint16_t>(kFactTableId), table_.data(),
                   static_cast<uint32_t>(table_.size())};
    module_ = {"input-test.dll", entries_, 1};
    // The module has to be registered first, since the next line finds it by the same name.
    RegisterResourceModule(module_);
    SetResourceModule1(LoadResourceLibrary("input-test.dll"));
  }
  void TearDown() override {
    // Undoes SetUp from the last step to the first: the module is let go before it is
    // unregistered, and the handle pool is freed last, by the base class.
    SetResourceModule1(nullptr);
    UnregisterResourceModule("input-test.dll");
    FreeClassRegistry();
    InputTest::TearDown();
  }
  static std::vector<uint8_t> Take(TObjectWriter& writer) {
    // The handle now belongs to this function, so its bytes are copied out before it is freed.
    Handle handle = writer.TakeHandle();
    const auto* data = reinterpret_cast<const uint8_t*>(HandleData(handle));
    std::vector<uint8_t> bytes(data, data + GetHandleByteSize(handle));
    FreeHandle(handle);
    return bytes;
  }
  // Writes the contents of a single block with no object around it, so a test can compare the
  // exact bytes of that block.
  static std::vector<uint8_t> Block(TInput& input, int16_t code) {
    TObjectWriterKind2 writer;
    writer.Init(nullptr);
    input.WriteBlockContents(code, writer);
    return Take(writer);
  }
  // Writes the input as the only object and reads it back as a new one owned by the caller. It
  // gives null unless exactly one object comes back and that object is an input; the class is
  // checked before the cast, which does no check of its own.
  static std::unique_ptr<TInput> RoundTrip(TInput& input) {
    const std::vector<TLink*> objects{&input};
    auto writer = WriteObjectsDefault(&objects, 1, nullptr, 2, nullptr);
    const std::vector<uint8_t> bytes = Take(*writer);
    auto reader = ReadObjects(bytes, 2, 1, nullptr, nullptr, nullptr, nullptr);
    reader->Complete(0);
    auto read = reader->TakeObjects();
    if (read.size() != 1 || !read[0]->IsMemberClass(TInput::kClassID)) return nullptr;
    return std::unique_ptr<TInput>(static_cast<TInput*>(read[0].release()));
  }
  std::vector<uint8_t> table_;
  ResourceEntry entries_[1];
  ResourceModuleTable module_{};
};

TEST_F(InputFilingTest, InputBlockIsLaidOutFieldByField) {
  input.SetMinMax(-2.0, 4.0);
  input.SetValue(1.5, false, false);
  input.SetSnaps(3);
  input.SetShowText(true);
  // The colour's fields are named in the order red, blue, green, but the block holds red, green,
  // blue. Three different values show a mix-up: 0x3300 must come before 0x2200.
  input.SetColourProperty(MakeTag("colr"), RGB16Color{.red = 0x1100, .blue = 0x2200, .green = 0x3300});
  const std::vector<uint8_t> expected = Bytes()
                                            .Long(1)
                                            .Double(1.5)
                                            .Double(-2.0)
                                            .Double(4.0)
                                            .Long(3)
                                            .Long(1)
                                            .Long(1)
                                            .Long(0)
                                            .Long(0)
                                            .Word(0x1100)
                                            .Word(0x3300)
                                            .Word(0x2200)
                                            .Long(12)
                                            .Long(120)
                                            .Long(80)
                                            .Word(20)
                                            .Word(80)
                                            .Long(0)
                                            .bytes;
  const std::vector<uint8_t> got = Block(input, kBlockInput);
  // Stops the test when the lengths differ, so the loop can't run past the end of the expected
  // bytes, 74 in all.
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "byte " << i;
  EXPECT_EQ(Block(input, kBlockInputCell), Bytes().Long(1).Long(1).bytes);
}

TEST_F(InputFilingTest, ReadingKeepsKindRangeAndLogSpan) {
  input.SetName("Spring constant");
  input.SetKind(TInputKind::kTextBox);
  input.SetMinMax(1.0, 100.0);
  input.SetLogScale(true);
  input.SetValue(10.0, false, false);
  input.MoveBy(MacPoint(30, 40));
  auto read = RoundTrip(input);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetKind(), TInputKind::kTextBox);
  // An exact comparison is right here, because the value is filed as all 8 bytes of the double and
  // nothing is rounded.
  EXPECT_EQ(read->GetValue(), 10.0);
  EXPECT_TRUE(read->IsLogScale());
  // The span read back is the logarithmic one that the scale needs.
  EXPECT_NEAR(read->GetSpan(), std::log(100.0), 1e-12);
  EXPECT_EQ(read->GetPosition(), MacPoint(30, 40));
  EXPECT_STREQ(read->GetName().AsCString(), "Spring constant");
  // The text box's set-up ran although a new input is a slider.
  EXPECT_EQ(read->GetSize().v, read->GetAscent() + read->GetDescent() + 4 + 8);
}

TEST_F(InputTest, ASlidersTrackIsAControlAreaAndItsShownValueALabelArea) {
  MakeHorizontalSlider(120, 12);
  const auto centre = [](const MacRect& r) {
    return MacPoint(static_cast<int16_t>((r.left + r.right) / 2),
                    static_cast<int16_t>((r.top + r.bottom) / 2));
  };
  // Uses new regions on each call, so nothing is left over from an earlier state of the slider.
  // Both answers are taken before the regions are freed.
  const auto areas = [this](MacPoint point) {
    RegionRec* controls = AllocRegion();
    RegionRec* labels = AllocRegion();
    input.BuildRegion(controls, labels, nullptr, TGadget::kSelectionCode);
    const std::pair<bool, bool> in{RegionContainsPoint(point.Packed(), controls),
                                   RegionContainsPoint(point.Packed(), labels)};
    FreeRegion(controls);
    FreeRegion(labels);
    return in;
  };
  EXPECT_EQ(areas(centre(input.GetTrackRect())), std::make_pair(true, false));
  input.SetShowText(true);
  EXPECT_EQ(areas(centre(input.GetValueTextRect())), std::make_pair(false, true));
  // The label above the frame is part of the selection tool's third region.
  input.SetName("Speed");
  // Without a label of some width, the centre tested below would not lie inside anything.
  ASSERT_GT(input.GetLabelWidth(), 0);
  RegionRec* third = AllocRegion();
  // Regions that are not wanted are passed as null, and the third is still filled in.
  input.BuildRegion(nullptr, nullptr, third, TGadget::kSelectionCode);
  EXPECT_TRUE(RegionContainsPoint(centre(input.GetLabelRect()).Packed(), third));
  FreeRegion(third);
}

}  // namespace
