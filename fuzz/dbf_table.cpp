// A table file (.dbf) as another program may have left it: opened read-only,
// plain and through the record cipher, every field of the first records read
// every way a program reads it, a filter, a search and the last record.
#include <string>

#include "FuzzSupport.h"
#include "data/Field.h"
#include "dbf/DbfCrypt.h"
#include "dbf/DbfNtx.h"

using namespace vx;

namespace {

// An empty memo file in the DOS programs' form: next free block 1.
std::string EmptyMemo() {
  std::string M(512, '\0');
  M[0] = 1;
  M[21] = 2;  // block size 512
  return M;
}

void ReadTable(const std::string& File, bool Cipher) {
  TVxDbfNtx T(nullptr);
  T.SetDBFFileName(File);
  T.SetOEM(Cipher);
  T.AccessMode()->SetAccessMode(0x40);
  if (Cipher) {
    T.Crypt()->SetPassword("fuzz");
    T.Crypt()->SetActive(true);
  }
  T.Open();
  int Records = 0;
  for (T.First(); !T.Eof() && Records < 50; T.Next(), ++Records) {
    for (int I = 0; I < T.FieldCount(); ++I) {
      TField* F = T.Fields()->Fields(I);
      fuzz::Expect([&] { F->IsNull(); });
      fuzz::Expect([&] { F->AsString(); });
      fuzz::Expect([&] { F->Value(); });
      fuzz::Expect([&] { F->DisplayText(); });
    }
  }
  if (T.FieldCount() == 0) return;
  const std::string Name = T.Fields()->Fields(0)->FieldName();
  fuzz::Expect([&] { T.Locate(Name, T.Fields()->Fields(0)->Value(), {loCaseInsensitive, loPartialKey}); });
  fuzz::Expect([&] {
    T.SetFilter(Name + " = 'A'");
    T.SetFiltered(true);
    for (T.First(); !T.Eof(); T.Next()) {
    }
  });
  fuzz::Expect([&] { T.Last(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const std::string Memo = EmptyMemo();
  const std::string File = fuzz::ScratchFile("t.dbf", fuzz::AsText(Data, Size));
  fuzz::ScratchFile("t.dbt", Memo);
  for (bool Cipher : {false, true}) fuzz::Expect([&] { ReadTable(File, Cipher); });
  return 0;
}
