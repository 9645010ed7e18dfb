/*
 * Damages copies of a fixture NTX index at random and drives a table through each copy. Every
 * damage must end either normally or in the library's own Exception; an exception of another type
 * fails the test. Each run rewrites the index file, opens the table with that index active, and
 * walks, seeks, ranges, locates and checks. Each distinct error message is printed once.
 */
#include <gtest/gtest.h>
#include <random>
#include <map>
#include "NtxTestSupport.h"
#include "data/Field.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxIndex.h"
#include "rtl/Exceptions.h"
#include "testing/TestSupport.h"
namespace vx {
TEST(ScratchFuzz, DamagedIndexThroughTheTable) {
  testing::TempDir Dir;
  std::string Table = Dir.CopyIn(testing::FixturePath("clipper/people.dbf"));
  Dir.CopyIn(testing::FixturePath("clipper/people.dbt"));
  const std::string Orig = testing::ReadFileBytes(testing::FixturePath("clipper/p_name.ntx").string());
  std::string Ntx = Dir.File("p_name.ntx");
  // The fixed seed makes all 4000 runs repeat identically.
  std::mt19937 R(1);
  int Errors = 0, Runs = 0;
  for (int run = 0; run < 4000; ++run) {
    std::string B = Orig;
    int flips = 1 + R() % 8;
    for (int f = 0; f < flips; ++f) {
      // Each of 1 to 8 flips hits a byte past the first 1024, or, one time in three, one of the
      // first 24 bytes.
      size_t at = 1024 + R() % (B.size() - 1024);
      if (R() % 3 == 0) at = R() % 24;
      B[at] = static_cast<char>(R());
    }
    testing::WriteFileBytes(Ntx, B);
    ++Runs;
    try {
      TVxDbfNtx T(nullptr);
      T.SetDBFFileName(Table);
      T.SetOEM(true);
      T.SetSetDeleted(true);
      T.AccessMode()->SetAccessMode(0x40);
      auto* I = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
      I->SetNTXFileName(Ntx);
      I->SetActive(true);
      T.Open();
      int n = 0;
      // The step caps stop a damaged index whose order loops from hanging the run.
      for (T.First(); !T.Eof() && n < 5000; T.Next()) ++n;
      for (T.Last(); !T.Bof() && n < 10000; T.Prior()) ++n;
      T.FindKey({Variant("K")});
      T.SetRange("NAME", Variant("N"));
      for (T.First(); !T.Eof() && n < 15000; T.Next()) ++n;
      T.CancelRange();
      T.Locate("NAME", Variant("KOVACS"), {});
      T.SetRecNo(17);
      T.MoveBy(-3);
      I->Check();
    } catch (const Exception& E) {
      ++Errors;
      std::string m = E.Message();
      // The text up to the quoted index name is dropped. The first 50 characters of the rest key a
      // static map that lasts across runs, so each kind of message prints once.
      auto q = m.find("ntx\"");
      if (q != std::string::npos) m = m.substr(q + 4);
      static std::map<std::string, int> seen;
      if (seen[m.substr(0, 50)]++ == 0) printf("E: %s\n", m.substr(0, 120).c_str());
    }
  }
  printf("runs %d errors %d\n", Runs, Errors);
}
}
