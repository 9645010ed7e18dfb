// Scripted dialogs for GoogleTest: a TDialogScript (ui/DialogScript.h) whose
// unexpected dialogs, and replies left unused when it goes, fail the test
// that is running. For test programs that link the visual layer.
#pragma once

#include <gtest/gtest.h>

#include "rtl/TextConv.h"
#include "ui/DialogScript.h"

namespace vx::testing {

class TScriptedDialogs : public TDialogScript {
 public:
  ~TScriptedDialogs() override {
    if (Pending() > 0) ADD_FAILURE() << Pending() << " prepared dialog replies were not used";
  }

 protected:
  void Fail(const std::string& Message) override {
    TDialogScript::Fail(Message);
    ADD_FAILURE() << AnsiToUtf8(Message);
  }
};

}  // namespace vx::testing
