// An index file (.ntx) as another program may have left it: the tree read
// straight from memory (the checker, both walks, searches, ordered reads),
// then the file opened with a table whose fields the usual keys name (its
// header's key expression compiled and evaluated), walked and searched.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "data/Field.h"
#include "dbf/DbfNtx.h"
#include "dbf/NtxCheck.h"
#include "dbf/NtxIndex.h"
#include "dbf/ProxyStream.h"
#include "rtl/MemoryStream.h"
#include "testing/dbf/DbfTables.h"

using namespace vx;

namespace {

// A small table with the fields of the key expressions the seed files use.
std::string MakeTable() {
  const std::string File = (fuzz::ScratchDir() / "keys.dbf").string();
  testing::CreateDbf(File, {{"NAME", 'C', 20}, {"CITY", 'C', 12}, {"AMOUNT", 'N', 12, 2}, {"QTY", 'N', 5},
                           {"BORN", 'D', 8}, {"ACTIVE", 'L', 1}, {"CUST", 'C', 10}, {"ODATE", 'D', 8},
                           {"ORDNO", 'N', 6}, {"TOTAL", 'N', 10, 2}});
  TVxDbfNtx T(nullptr);
  T.SetDBFFileName(File);
  T.AccessMode()->SetAccessMode(0x42);
  T.Open();
  const char* Names[] = {"KOVACS", "NAGY", "Szabo", "", "T\xD3TH"};
  for (int R = 0; R < 12; ++R) {
    T.Append();
    T.FieldByName("NAME")->SetAsString(Names[R % 5]);
    T.FieldByName("CITY")->SetAsString(R % 2 ? "Pecs" : "Gyor");
    T.FieldByName("AMOUNT")->SetAsFloat(R * 12.5 - 40);
    T.FieldByName("QTY")->SetAsInteger(R - 3);
    T.FieldByName("ORDNO")->SetAsInteger(R * 7);
    T.Post();
  }
  return File;
}

void ReadTree(const uint8_t* Data, size_t Size) {
  if (Size < 1024) return;
  TProxyStream Stream;
  Stream.SetProxyStreamType(pstInnerStream);
  Stream.InnerStream()->Write(Data, static_cast<int>(Size));
  Stream.Open();
  unsigned char Header[1024];
  Stream.Read(Header, 1024);
  TVxNtxTree Tree;
  Tree.Attach(&Stream, Header, "memory.ntx");
  NtxCheck(Tree);
  NtxCheck(Tree, {true, true, nullptr, false});
  Tree.Lock();
  std::vector<TNtxEntry> First;
  Tree.ReadFirst(50, [&](const char* Key, uint32_t RecNo) {
    First.push_back({std::string(Key, static_cast<size_t>(Tree.KeySize())), RecNo});
  });
  Tree.ReadLast(50, [](const char*, uint32_t) {});
  if (!First.empty()) {
    Tree.ReadNext(First.front(), 50, First.back().Key, [](const char*, uint32_t) {});
    Tree.LocateKey(First.back().Key, true);
    Tree.SeekKey(First.front().Key.substr(0, 3), true, true, 0, [](uint32_t) { return true; });
  }
  Tree.Unlock();
  // A walk ends within the entries the file's pages can hold, or raises.
  const long Most = static_cast<long>((Size + NtxPageSize - 1) / NtxPageSize) * Tree.Layout().MaxItems;
  TNtxEntry Cursor;
  long Steps = 0;
  for (TNtxStep S = Tree.First(Cursor); S == TNtxStep::Ok; S = Tree.Next(Cursor))
    if (++Steps > Most) fuzz::Finding("the walk forward goes round");
  Steps = 0;
  for (TNtxStep S = Tree.Last(Cursor); S == TNtxStep::Ok; S = Tree.Prior(Cursor))
    if (++Steps > Most) fuzz::Finding("the walk backward goes round");
  Tree.Detach();
}

void ReadWithTable(const std::string& Table, const uint8_t* Data, size_t Size) {
  const std::string Ntx = fuzz::ScratchFile("keys.ntx", fuzz::AsText(Data, Size));
  TVxDbfNtx T(nullptr);
  T.SetDBFFileName(Table);
  T.AccessMode()->SetAccessMode(0x40);
  auto* I = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
  I->SetNTXFileName(Ntx);
  I->SetActive(true);
  T.Open();
  // A walk ends within the entries the file can hold (9 bytes or more
  // each), or raises.
  size_t Records = 0;
  for (T.First(); !T.Eof(); T.Next())
    if (++Records > Size / 9) fuzz::Finding("the table's walk goes round");
  fuzz::Expect([&] { T.FindKey({Variant("NAGY")}); });
  fuzz::Expect([&] { T.FindKey({Variant(5)}); });
  fuzz::Expect([&] { I->EvaluateKey(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const std::string Table = MakeTable();
  fuzz::Expect([&] { ReadTree(Data, Size); });
  fuzz::Expect([&] { ReadWithTable(Table, Data, Size); });
  return 0;
}
