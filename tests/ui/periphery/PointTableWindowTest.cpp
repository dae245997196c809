// The point table window over a selection: a mode change sets the mode buttons and the cells.

#include <vector>

#include "model/Link.h"
#include "tests/ui/dialogs/DialogFixture.h"
#include "ui/items/ItemKinds.h"
#include "ui/items/TableItem.h"
#include "ui/periphery/PointTableWindow.h"

namespace dialog_test {
namespace {

constexpr uint32_t kModeButtons[3] = {MakeTag("mpSH"), MakeTag("mpWO"), MakeTag("mpSE")};

// Two points whose cell values name their frame: 1 in the hot-point frame, 2 in the world's,
// 3 in the objects' own.
class TTwoPoints : public TLink {
 public:
  uint16_t GetIntProperty(uint32_t tag, int32_t& value, void* extra) override {
    if (tag != kPointTableTag) return TLink::GetIntProperty(tag, value, extra);
    value = 2;
    if (extra != nullptr) *static_cast<int16_t*>(extra) = 2;
    return 1;
  }
  uint16_t GetNumberProperty(uint32_t tag, double& value, void* extra) override {
    // A cell's tag keeps its kind's half of the label's tag.
    const uint32_t kinds[3] = {MakeTag("hpLV"), MakeTag("ppLV"), MakeTag("lpLV")};
    for (int frame = 0; frame < 3; ++frame) {
      if ((tag & 0xFFFF) != (kinds[frame] & 0xFFFF)) continue;
      value = frame + 1.0;
      return 1;
    }
    return TLink::GetNumberProperty(tag, value, extra);
  }
};

class PointTableWindowTest : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    RegisterDialogItemKinds();
  }
};

TEST_F(PointTableWindowTest, AModeChangeSetsTheModeButtonsAndTheCells) {
  TTwoPoints points;
  std::vector<TLink*> selection{&points};
  TPointTableWindow window;
  const TDialogCreationRecord record{&window, kPointTableDialog, -1, kPointTableDialog, 0};
  window.Initialize(nullptr, 0, &record);
  window.ShowModeless();
  window.SetSelection(&selection, nullptr, nullptr, 1);
  window.RefreshAll();
  TTableItemBase* table = window.Table();
  ASSERT_NE(table, nullptr);
  for (int32_t mode : {0, 2, 1}) {
    SCOPED_TRACE(mode);
    window.SetMode(mode);
    EXPECT_EQ(table->CellText(1, 1), Str255(mode == 0 ? "1" : mode == 1 ? "2" : "3"));
    for (int32_t button = 0; button < 3; ++button) {
      TMacDialogItem* item = window.FindItem(kModeButtons[button]);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->GetValue(), button == mode ? 1 : 0) << button;
      EXPECT_TRUE(item->IsEnabled()) << button;
    }
  }
}

}  // namespace
}  // namespace dialog_test
