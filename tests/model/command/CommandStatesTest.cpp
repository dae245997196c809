// The command table's rows of the Meter and Input menus: each row is named for the commands it
// holds, and an input, which drives what a run reads, asks first at a later frame.

#include <gtest/gtest.h>

#include <string>

#include "model/command/CommandStates.h"
#include "model/world/CreationCommands.h"

namespace {

using Table = TCommandStateTable;

bool Names(const Table::Row& row, const char* word) {
  return std::string(row.what).find(word) != std::string::npos;
}

TEST(CommandTable, MeterAndInputRowsHoldTheirOwnCommandsAndAnInputAsksAtALaterFrame) {
  int meters = 0;
  int inputs = 0;
  for (const Table::Row& row : Table::Rows()) {
    const bool makesMeters = row.first >= kFirstMeterCommand && row.first <= kLastMeterCommand;
    // The Input menu also holds the kinds an input can be, which make no input.
    const bool makesInputs =
        row.first >= kFirstInputControlCommand && row.first <= kLastInputControlCommand;
    const std::string held =
        std::string(row.what) + " holds " + std::to_string(row.first) + " to " +
        std::to_string(row.last);
    EXPECT_EQ(Names(row, "meter"), makesMeters) << held;
    if (Names(row, "input")) {
      EXPECT_FALSE(makesMeters) << held;
    }
    if (makesInputs) {
      EXPECT_TRUE(Names(row, "input")) << held;
    }
    meters += makesMeters;
    if (!makesInputs) continue;
    ++inputs;
    EXPECT_EQ(Table::AnswerIn(static_cast<int16_t>(row.first), Table::State::kLaterFrame),
              Table::Answer::kAsk)
        << row.what;
  }
  EXPECT_GT(meters, 0);
  EXPECT_GT(inputs, 0);
  // A body's x position, its mass, a gear pair's ratio.
  for (const int16_t input : {5201, 5211, 5411})
    EXPECT_EQ(Table::AnswerIn(input, Table::State::kLaterFrame), Table::Answer::kAsk) << input;
}

}  // namespace
