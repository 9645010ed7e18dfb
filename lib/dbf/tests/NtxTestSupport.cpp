/*
 * Helpers for the NTX index tests. A file wrapper opens an index file from disk or from bytes in
 * memory, reads its first 1024 bytes as the header, and attaches a tree reader that lists entries
 * in the file's order or walks them either way until a limit. Other helpers write an empty index
 * file, list an index's record numbers or key and record pairs, and rewrite one entry's key
 * directly in the tree. The last one opens a table with a new index built on a key expression,
 * next to an evaluator of the same expression.
 */
#include "NtxTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "rtl/MemoryStream.h"
#include "testing/TestSupport.h"

namespace vx::testing {

const std::vector<std::string>& NtxFixtureNames() {
  static const std::vector<std::string> Names = {"p_name",  "p_uname", "p_amount", "p_qty",     "p_born",
                                                 "p_city",  "p_named", "p_cityu",  "p_namefor", "p_dtos",
                                                 "o_ordno", "o_cust",  "o_total"};
  return Names;
}

std::vector<uint32_t> ReadOrderFile(const std::string& Name) {
  // Each number in the order file is read as one record number, and reading stops at the first
  // token that is not one.
  const std::filesystem::path Path = FixturePath("clipper/" + Name + ".order");
  std::ifstream In(Path);
  if (!In) throw std::runtime_error("cannot read " + Path.string());
  std::vector<uint32_t> RecNos;
  uint32_t R;
  while (In >> R) RecNos.push_back(R);
  return RecNos;
}

TNtxTestFile::TNtxTestFile(const std::string& FileName, bool ReadOnly) {
  FStream.SetFileName(FileName);
  FStream.AccessMode()->SetAccessMode(ReadOnly ? 0x40 : 0x42);
  FStream.Open();
  if (!FStream.IsOpen()) throw std::runtime_error("cannot open " + FileName);
  // A file shorter than one full header is refused here, before the tree is attached.
  if (FStream.Read(FHeader, 1024) != 1024) throw std::runtime_error("short header " + FileName);
  FTree.Attach(&FStream, FHeader, FileName);
}

// The int argument only tells this overload apart from the one that takes a file name. Here a
// short header is not checked.
TNtxTestFile::TNtxTestFile(const std::string& Bytes, int) {
  FStream.SetProxyStreamType(pstInnerStream);
  FStream.InnerStream()->Write(Bytes.data(), static_cast<int>(Bytes.size()));
  FStream.Open();
  FStream.Read(FHeader, 1024);
  FTree.Attach(&FStream, FHeader, "memory.ntx");
}

// The tree is detached before the stream member it reads from is destroyed.
TNtxTestFile::~TNtxTestFile() { FTree.Detach(); }

std::vector<TNtxEntry> TNtxTestFile::Entries() {
  std::vector<TNtxEntry> All;
  FTree.Lock();
  // Keys are copied at the tree's full key size, so a key with NULs or padding keeps every byte.
  FTree.ReadFirst(1 << 30, [&](const char* Key, uint32_t RecNo) {
    All.push_back({std::string(Key, static_cast<size_t>(FTree.KeySize())), RecNo});
  });
  FTree.Unlock();
  return All;
}

std::vector<uint32_t> TNtxTestFile::WalkForward(size_t Limit) {
  std::vector<uint32_t> RecNos;
  TNtxEntry Cursor;
  for (TNtxStep S = FTree.First(Cursor); S == TNtxStep::Ok && RecNos.size() < Limit; S = FTree.Next(Cursor))
    RecNos.push_back(Cursor.RecNo);
  return RecNos;
}

std::vector<uint32_t> TNtxTestFile::WalkBackward(size_t Limit) {
  std::vector<uint32_t> RecNos;
  TNtxEntry Cursor;
  for (TNtxStep S = FTree.Last(Cursor); S == TNtxStep::Ok && RecNos.size() < Limit; S = FTree.Prior(Cursor))
    RecNos.push_back(Cursor.RecNo);
  return RecNos;
}

}  // namespace vx::testing

namespace vx::testing {

void WriteEmptyNtx(const std::string& FileName, int KeySize, bool Unique, bool Desc) {
  // The header fills the first 1024 bytes and one formatted empty page fills the next 1024, which
  // makes the tree's first page.
  std::string Bytes(2048, '\0');
  auto* H = reinterpret_cast<unsigned char*>(Bytes.data());
  TNtxLayout L = NtxLayoutForKeySize(KeySize);
  NtxInitHeader(H, 6, L, 0);
  H[NtxHdrUnique] = Unique;
  H[NtxHdrDesc] = Desc;
  TNtxPage(H + 1024, L).Format();
  WriteFileBytes(FileName, Bytes);
}

}  // namespace vx::testing

namespace vx::testing {

std::vector<int> FileOrder(const std::string& Ntx) {
  std::vector<int> Order;
  for (const TNtxEntry& E : TNtxTestFile(Ntx, true).Entries()) Order.push_back(static_cast<int>(E.RecNo));
  return Order;
}

std::vector<std::pair<std::string, uint32_t>> EntriesOf(const std::string& Ntx) {
  std::vector<std::pair<std::string, uint32_t>> Entries;
  for (const TNtxEntry& E : TNtxTestFile(Ntx, true).Entries()) Entries.emplace_back(E.Key, E.RecNo);
  return Entries;
}

// Drops Old for RecNo, inserts New under a placeholder record number, then writes RecNo over that
// placeholder in the page that holds it.
void EditInTheDosManner(const std::string& Ntx, const std::string& Old, const std::string& New, uint32_t RecNo) {
  const uint32_t Above = 0xFFFFFFFF;
  TNtxTestFile F(Ntx);
  TVxNtxTree& T = F.Tree();
  T.BeginUpdate(false);
  ASSERT_TRUE(T.Delete(T.FitKey(Old), RecNo, false));
  T.Insert(T.FitKey(New), Above);
  // Visits child i before entry i, so entries are checked in key order; it returns true at the
  // first placeholder found, and that stops the search.
  std::function<bool(uint32_t)> Renumber = [&](uint32_t Offset) {
    TNtxPage P(T.Pages().GetPage(Offset, true)->Data, T.Layout());
    for (int i = 0; i <= P.Count(); ++i) {
      if (P.Child(i) && Renumber(P.Child(i))) return true;
      if (i < P.Count() && P.RecNo(i) == Above) {
        P.SetRecNo(i, RecNo);
        T.Pages().MarkDirty(Offset);
        return true;
      }
    }
    return false;
  };
  // Fails the test if the tree holds no placeholder entry.
  ASSERT_TRUE(Renumber(T.Root()));
  T.EndUpdate();
  T.Unlock();
}

}  // namespace vx::testing

namespace vx::testing {

TKeyedTable::TKeyedTable(const std::string& Table, const std::string& NtxFile, const char* Key, bool Oem,
                         TDbfUpperFold Fold)
    : T(nullptr), Evaluator(&T, poExtSyntax, TFilterOptions(), "", "") {
  T.SetDBFFileName(Table);
  T.SetOEM(Oem);
  T.SetUpperFold(Fold);
  T.AccessMode()->SetAccessMode(0x12);
  T.Open();
  Index = static_cast<TVxNtxIndex*>(T.Indexes()->Add());
  Index->SetNTXFileName(NtxFile);
  Index->SetKeyExpresion(Key);
  Index->CreateIndex(false);
  Evaluator.SetKeyMode(true);
  // The evaluator turns ufAuto into ufLocale, since a new index folds by the locale when the table
  // sets no fold.
  Evaluator.SetUpperFold(Fold == ufAuto ? ufLocale : Fold);
  Evaluator.SetKeyExpr(Key, TFilterOptions(), "", poExtSyntax);
}

}  // namespace vx::testing
