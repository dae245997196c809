#pragma once
// A world host that answers every question No and keeps the number of each alert it was asked,
// for the checks of an edit that must ask before it changes a world showing a run.

#include <cstdint>
#include <vector>

#include "model/world/WorldHost.h"

struct TAskingHost : TWorldHost {
  bool AskYesNo(int16_t alert) override {
    asked.push_back(alert);
    return false;
  }
  std::vector<int16_t> asked;
};
