/*
 * Helps the demo tests. TDemoFolder starts the system control, writes the Tabula demo under its
 * root and points the drive, program and settings variables there while it lives. RunCommand runs
 * a command to its end and returns its output and exit code. FormIdentifiers parses a form's text
 * notation into a TNode tree and walks it to list the identifiers of its edits and grid cells.
 */
#include "testing/tabula/DemoTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

#include "DemoWriter.h"
#include "core/StrUtil.h"
#include "core/SystemCtrl.h"
#include "rtl/Process.h"

namespace vx::demo::testing {

TDemoFolder::TDemoFolder() {
  StartSystemCtrl();
  WriteTabulaDemo(Root(), VX_DEMO_SOURCE);
  // Set only after the demo is written.
  FDriveC = std::make_unique<vx::testing::ScopedEnv>("VX_DRIVE_C", Drive());
  FProgramDir = std::make_unique<vx::testing::ScopedEnv>("VX_PROGRAM_DIR", TabulaFolder());
  FSettings = std::make_unique<vx::testing::ScopedEnv>("VX_SETTINGS_DIR", Root() + "/settings");
}

TDemoFolder::~TDemoFolder() { StopSystemCtrl(); }

std::string TDemoFolder::Drive() const { return Root() + "/c"; }
std::string TDemoFolder::TabulaFolder() const { return Drive() + "/TABULA"; }

TCommandRun RunCommand(const std::string& CommandLine, const std::string& Directory) {
  TProcess P;
  P.SetDirectory(Directory);
  P.SetAnsiTail(true);  // program text, given to a DOS program in its code page
  P.Environment().SetValue("CLIPPER", "f80");  // Tabula's "Set Clipper=f80"
  P.SetCommandLine(CommandLine);
  P.Start();
  TCommandRun Run;
  // All output is read until it ends before the wait for exit. A false WaitFor fails the test, but
  // the exit code is still returned.
  while (!P.OutputEnded()) {
    P.WaitForOutput(-1);
    P.ReadOutput(Run.Output);
  }
  EXPECT_TRUE(P.WaitFor(60000)) << CommandLine;
  Run.ExitCode = P.ExitCode();
  return Run;
}

namespace {

// One object or collection item of the text notation, with its properties.
struct TNode {
  std::string Class;  // "" for a collection item
  std::map<std::string, std::string> Props;
  std::map<std::string, std::vector<TNode>> Collections;
  std::vector<TNode> Children;
  TNode* Parent = nullptr;
};

// Strips one pair of surrounding single quotes: 'AB' gives AB, while a lone quote stays as it is.
std::string Unquote(const std::string& V) {
  return V.size() >= 2 && V.front() == '\'' && V.back() == '\'' ? V.substr(1, V.size() - 2) : V;
}

// Carries the sheet prefix S and the block prefix B down the tree. PageIdent P1 gives S = P10001,
// BlockIdent B gives B = P10001B, and an edit with Sorszam 7 and no Id then adds P10001B007A.
void Collect(const TNode& N, const std::string& Sheet, const std::string& Block, std::vector<std::string>& Out) {
  std::string S = Sheet, B = Block;
  auto Prop = [&](const char* Name) {
    auto It = N.Props.find(Name);
    return It == N.Props.end() ? std::string() : Unquote(It->second);
  };
  if (N.Class == "TNyTabSheet") S = Prop("PageIdent") + "0001";
  if (N.Class == "TNyPanel") B = S + Prop("BlockIdent");
  if (N.Class == "TNyEdit")
    Out.push_back(B + (Prop("Id").empty() ? ZeroPadInt(ValInt(Prop("Sorszam")), 3) + "A" : Prop("Id")));
  if (N.Class == "TNyGridEdit") {
    const std::vector<TNode>& Rows = N.Collections.at("Rows");
    const std::vector<TNode>& Cols = N.Collections.at("Cols");
    for (const TNode& R : Rows)
      for (const TNode& C : Cols) {
        auto Style = [](const TNode& I) {
          auto It = I.Props.find("EditStyle");
          return It == I.Props.end() ? std::string("csDefault") : It->second;
        };
        // A row's EditStyle wins unless it is csDefault, in which case the column's decides. Only
        // csEdit and csTextEdit cells are listed.
        std::string St = Style(R) != "csDefault" ? Style(R) : Style(C);
        if (St != "csEdit" && St != "csTextEdit") continue;
        std::string Col = Unquote(C.Props.count("Ident") ? C.Props.at("Ident") : "");
        for (char& Ch : Col) Ch = static_cast<char>(std::toupper(static_cast<unsigned char>(Ch)));
        // Grid cells use S and the grid's own BlockIdent, not B: row Ident '3' and column Ident
        // 'ab' add S + BlockIdent + 0003AB + A.
        Out.push_back(S + Prop("BlockIdent") + ZeroPadInt(ValInt(Unquote(R.Props.at("Ident"))), 4) + Col + "A");
      }
  }
  for (const TNode& C : N.Children) Collect(C, S, B, Out);
}

}  // namespace

std::vector<std::string> FormIdentifiers(const std::string& FormText) {
  TNode Root;
  TNode* Top = &Root;
  std::vector<std::pair<TNode*, std::string>> Open;  // collections being read: owner, name
  std::istringstream In(FormText);
  std::string Line;
  bool InList = false;
  // Top is the node being filled and Open is the stack of open collections. An object line
  // descends into a new child, an item line into a new entry of the innermost collection, and end
  // climbs to Parent; end> also closes the collection.
  while (std::getline(In, Line)) {
    std::string L = AllTrimStr(ReplaceAllStr(Line, "\r", ""));
    // A parenthesized list is skipped up to the line ending in ')'.
    if (InList) {
      InList = L.empty() || L.back() != ')';
      continue;
    }
    if (L.rfind("object ", 0) == 0) {
      Top->Children.push_back({L.substr(L.find(": ") + 2), {}, {}, {}, Top});
      Top = &Top->Children.back();
    } else if (L == "item") {
      auto& [Owner, Name] = Open.back();
      Owner->Collections[Name].push_back({"", {}, {}, {}, Top});
      Top = &Owner->Collections[Name].back();
    } else if (L == "end" || L == "end>") {
      Top = Top->Parent;
      if (L == "end>") Open.pop_back();
    } else if (size_t Eq = L.find(" = "); Eq != std::string::npos) {
      std::string Name = L.substr(0, Eq), Value = L.substr(Eq + 3);
      if (Value == "<") Open.push_back({Top, Name});
      else if (Value == "(") InList = true;
      else Top->Props[Name] = Value;
    }
  }
  std::vector<std::string> Out;
  Collect(Root, "", "", Out);
  return Out;
}

}  // namespace vx::demo::testing
