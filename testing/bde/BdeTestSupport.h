// The BDE engine's tests work on a copy of the small DOS suite installation
// of testing/fixtures/dos, made drive C: for the test, with the engine
// installed. The index files of the tables are named to the session as the
// DOS programs keep them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bde/BdeEngine.h"
#include "data/DBTables.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxIndex.h"
#include "testing/TestSupport.h"

namespace vx::testing {

class DosSuiteTest : public ::testing::Test {
 protected:
  DosSuiteTest() : Drive("VX_DRIVE_C", Dir.Path().string()) {
    std::filesystem::copy(FixturePath("dos"), Dir.Path(), std::filesystem::copy_options::recursive);
    InstallBdeEngine();
  }

  // Names the DOS suite's index files of the tables written in the tests.
  void NameIndexFiles() {
    Session()->SetTableIndexFiles("C:\\BER\\2024\\TULDAT.DBF", {"TULDATX"});
    Session()->SetTableIndexFiles("C:\\BER\\2024\\TULDATF.DBF", {"TULDATFX.NTX"});
    Session()->SetTableIndexFiles("C:\\BER\\DATA\\TULDEF.DBF", {"C:\\BER\\DATA\\TULDEFI1.NTX"});
    Session()->SetTableIndexFiles("C:\\BER\\CEGEK\\ALFA\\SZEMELY.DBF", {});
  }

  // The problems the NTX checker finds in an index with its table (texts in
  // the DOS code page), one a line; empty for a sound index.
  static std::string IndexProblems(const std::string& Index, const std::string& Table) {
    TVxDbfNtx T(nullptr);
    T.SetDBFFileName(Table);
    T.SetOEM(true);
    T.AccessMode()->SetAccessMode(0x40);
    auto* I = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
    I->SetNTXFileName(Index);
    T.Open();
    return I->Check().Text();
  }

  // The rows of an open dataset from the current one on, the fields' texts
  // joined with "|", one row a line.
  static std::string Rows(TDataSet& D) {
    std::string Out;
    for (; !D.Eof(); D.Next()) {
      for (int i = 0; i < D.FieldCount(); ++i) {
        if (i > 0) Out += '|';
        Out += D.Fields()->Fields(i)->AsString();
      }
      Out += "\n";
    }
    return Out;
  }

  TempDir Dir;
  ScopedEnv Drive;
};

}  // namespace vx::testing
