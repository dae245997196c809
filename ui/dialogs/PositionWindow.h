#pragma once
// The Position window: the floating window of the selected objects' place, x and y in the
// world's length unit and the turn in its angle unit. With nothing selected its fields are grey
// and empty, and their labels still name the world's units.

#include "ui/dialogs/PanelDialogs.h"

class TPositionWindow : public WindowBase2 {
 public:
  void RefreshItem(TMacDialogItem* item, int16_t flag) override;
};
