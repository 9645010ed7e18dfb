// ntxcheck: checks Clipper NTX index files (NtxCheck.h) from the command line.
//
//   ntxcheck [--oem] INDEX.NTX [TABLE.DBF]
//
// Without a table it checks the file's structure: pages, key order, the
// free list. With the table it also checks that every record whose FOR
// condition holds has its key in the index, once (--oem: the table's texts
// are in the DOS code page). Prints what it finds; the exit code is 0 for a
// sound index, 1 when problems were found, 2 for a wrong command line.
#include <cstdio>
#include <string>

#include "dbf/DbfNtx.h"
#include "dbf/NtxCheck.h"
#include "dbf/NtxIndex.h"
#include "rtl/Exceptions.h"
#include "rtl/ProgramPath.h"
#include "rtl/TextConv.h"

using namespace vx;

int main() {
  bool Oem = false;
  std::string Index, Table;
  for (int i = 1; i <= ParamCount(); ++i) {
    std::string Arg = ParamStr(i);
    if (Arg == "--oem") Oem = true;
    else if (Index.empty()) Index = Arg;
    else if (Table.empty()) Table = Arg;
    else Index.clear(), i = ParamCount();
  }
  if (Index.empty()) {
    std::fprintf(stderr, "usage: ntxcheck [--oem] INDEX.NTX [TABLE.DBF]\n");
    return 2;
  }
  TNtxCheckResult Result;
  try {
    if (Table.empty()) {
      Result = NtxCheckFile(Index);
    } else {
      TVxDbfNtx T(nullptr);
      T.SetDBFFileName(Table);
      T.SetOEM(Oem);
      T.AccessMode()->SetAccessMode(0x40);
      auto* I = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
      I->SetNTXFileName(Index);
      T.Open();
      Result = I->Check();
    }
  } catch (const Exception& E) {
    Result.Problems.push_back(E.Message());
  }
  for (const std::string& P : Result.Problems) std::printf("%s\n", AnsiToUtf8(P).c_str());
  std::printf("%s: %s, %lld entries, %d pages in the tree, %d free, depth %d\n", AnsiToUtf8(Index).c_str(),
              Result.Ok() ? "sound" : "DAMAGED", static_cast<long long>(Result.Entries), Result.TreePages,
              Result.FreePages, Result.Depth);
  return Result.Ok() ? 0 : 1;
}
