// Helpers of the dictionary's tests: a started library with its empty start-up
// system, a recording change link, and short ways to add entries.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/SysEntries.h"
#include "core/SysFields.h"
#include "core/SysTables.h"
#include "core/SystemCtrl.h"
#include "core/SystemCtrlItem.h"
#include "core/SystemLinks.h"
#include "rtl/Prompt.h"

namespace vx::testing {

// Starts the library for each test and stops it afterwards. Error boxes of
// the expression language are recorded, not written out.
class DictionaryTest : public ::testing::Test {
 protected:
  void SetUp() override { StartSystemCtrl(); }
  void TearDown() override { StopSystemCtrl(); }

  TSystemCtrlItem& System() { return *SystemCtrl()->CurrentSystem(); }

  TVxSysParm* AddParm(const std::string& Ident, const Variant& Value) {
    auto* Parm = static_cast<TVxSysParm*>(System().Parms()->Add());
    Parm->SetIdent(Ident);
    Parm->SetValue(Value);
    return Parm;
  }
  TVxSysCaption* AddCaption(const std::string& Ident, int Code, const std::string& Text,
                            const std::string& ShortText = {}) {
    auto* Caption = static_cast<TVxSysCaption*>(System().Captions()->Add());
    Caption->SetIdent(Ident);
    Caption->SetCode(Code);
    Caption->SetText(Text);
    Caption->SetShortText(ShortText);
    return Caption;
  }
  TVxSysField* AddField(TVxSysFields* Fields, const std::string& Ident, const std::string& Name) {
    TVxSysField* Field = Fields->Add();
    Field->SetIdent(Ident);
    Field->SetName(Name);
    return Field;
  }
  TVxSysDataTable* AddTable(const std::string& Ident) {
    TVxSysDataTable* Table = System().Tables()->Add();
    Table->SetIdent(Ident);
    return Table;
  }
  // The text of the current system's ExpandMacros of Text, no context.
  Variant Expand(const std::string& Text, const std::string& Context = {}) {
    Variant Result;
    System().ExpandMacros(Variant(Text), Context, Result);
    return Result;
  }

  TPromptRecorder Prompts;
};

// A change link that records what it is told, and refuses the codes in Refuse.
class TRecordingLink : public TSystemLink {
 public:
  explicit TRecordingLink(TSystemCtrlItem* ASystem = nullptr) {
    System = ASystem;
    OnChange = [this](uint8_t Code) { Told.push_back(Code); };
    OnQueryChange = [this](uint8_t Code, bool& Allow) {
      Asked.push_back(Code);
      for (int R : Refuse)
        if (R == Code) Allow = false;
    };
    SystemLinks()->Add(this);
  }
  std::vector<int> Told;
  std::vector<int> Asked;
  std::vector<int> Refuse;
};

// The message of the exception F raises; "" when it raises none.
template <class F>
std::string RaisedMessage(F&& Call) {
  try {
    Call();
  } catch (const Exception& E) {
    return E.Message();
  }
  return "";
}

}  // namespace vx::testing
