// The bottom-up writer and the sorted runs of the merge-sort build.
#include "dbf/NtxBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "NtxTestSupport.h"
#include "dbf/DbfCrypt.h"
#include "dbf/NtxCheck.h"
#include "dbf/ProxyStream.h"
#include "rtl/Exceptions.h"
#include "testing/TestSupport.h"

namespace vx {
namespace {

using testing::TempDir;
using testing::TNtxTestFile;

std::string Key10(int n) {
  char Buf[16];
  std::snprintf(Buf, sizeof Buf, "%10d", n);
  return Buf;
}

// Points the temporary folder at a folder of the test for its lifetime.
class TTempFolder {
 public:
  TTempFolder() : FOld(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "") {
    setenv("TMPDIR", FDir.Path().c_str(), 1);
  }
  ~TTempFolder() {
    if (FOld.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", FOld.c_str(), 1);
  }
  // The build's temporary files ("ZTF....TMP") in the folder.
  size_t Files() const {
    size_t n = 0;
    for (const auto& E : std::filesystem::directory_iterator(FDir.Path()))
      if (E.path().filename().string().rfind("ZTF", 0) == 0) ++n;
    return n;
  }

 private:
  std::string FOld;
  TempDir FDir;
};

struct TBuild {
  TBuild(const std::string& Name, int KeySize, bool Unique, bool Desc, TVxDbfCrypt* Crypt = nullptr)
      : Writer(&Stream, Crypt, Name) {
    Stream.SetFileName(Name);
    TNtxLayout L = NtxLayoutForKeySize(KeySize);
    NtxInitHeader(Header, 6, L, 0);
    Header[NtxHdrUnique] = Unique;
    Header[NtxHdrDesc] = Desc;
    NtxSetHeaderText(Header, NtxHdrKeyExpr, NtxExprSize, "KEY");
    Writer.CreateEmptyIndex(Header);
  }
  TProxyStream Stream;
  unsigned char Header[NtxPageSize] = {};
  TVxNtxCompactIndex Writer;
};

int ByteCompare(const char* A, const char* B, int KeySize, bool Desc) {
  int c = std::memcmp(A, B, static_cast<size_t>(KeySize));
  return Desc ? -c : c;
}

TEST(NtxBuild, RunSizesFollowTheBlockSize) {
  EXPECT_EQ(TVxNtxRuns::RunMaxFor(10, 4096), 254);
  EXPECT_EQ(TVxNtxRuns::RunMaxFor(10, 50), 2);
  try {
    TVxNtxRuns::RunMaxFor(10, 17);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "TVxNtxIndex.CreateCompactIndex: BlockBufferSize too large!");
  }
  EXPECT_THROW(TVxNtxRuns::RunMaxFor(10, 40), Exception) << "fewer than two entries a run";
}

// 120 ascending keys of 10 bytes: full leaves of 50, the last leaf filled up
// from its left neighbour, a root holding 51 and 77.
TEST(NtxBuild, PagesAreFullButTheRightEdgeIsFilledUp) {
  TempDir Dir;
  std::string Name = Dir.File("t.ntx");
  {
    TBuild B(Name, 10, false, false);
    for (int i = 1; i <= 120; ++i) B.Writer.Add(Key10(i).c_str(), static_cast<uint32_t>(i));
    B.Writer.Finish();
  }
  TNtxTestFile F(Name);
  TVxNtxTree& T = F.Tree();
  EXPECT_EQ(T.Counter(), 0);
  TNtxPage Root(T.Pages().GetPage(T.Root(), true)->Data, T.Layout());
  ASSERT_EQ(Root.Count(), 2);
  EXPECT_EQ(std::string(Root.Key(0), 10), Key10(51));
  EXPECT_EQ(std::string(Root.Key(1), 10), Key10(77));
  auto CountAt = [&](uint32_t Off) { return TNtxPage(T.Pages().GetPage(Off, true)->Data, T.Layout()).Count(); };
  EXPECT_EQ(CountAt(Root.Child(0)), 50);
  EXPECT_EQ(CountAt(Root.Child(1)), 25);
  EXPECT_EQ(CountAt(Root.Child(2)), 43);
  std::vector<uint32_t> Expected;
  for (uint32_t i = 1; i <= 120; ++i) Expected.push_back(i);
  EXPECT_EQ(F.WalkForward(), Expected);
  TNtxCheckResult R = NtxCheck(T);
  EXPECT_TRUE(R.Ok()) << R.Text();
}

TEST(NtxBuild, AnEmptyBuildIsAHeaderAndAnEmptyRoot) {
  TempDir Dir;
  std::string Name = Dir.File("t.ntx");
  {
    TBuild B(Name, 10, false, false);
    TVxNtxRuns Runs(10, 4096, false, false);
    Runs.MergeInto(B.Writer);
    B.Writer.Finish();
  }
  std::string Bytes = testing::ReadFileBytes(Name);
  ASSERT_EQ(Bytes.size(), 2048u);
  EXPECT_EQ(NtxGetU32(reinterpret_cast<const unsigned char*>(Bytes.data()) + NtxHdrRoot), 1024u);
  EXPECT_TRUE(NtxCheckFile(Name).Ok());
}

// Random keys with many equals, in runs small enough to need a file and, for
// the smallest block, more runs than one merge pass takes; told how many
// entries come, the runs hold them in memory as one run (growing when more
// come than were announced). The result is the sorted list; a unique index
// keeps the lowest record of each key. The run files are gone afterwards.
TEST(NtxBuild, RunsMergeIntoTheSortedIndex) {
  TTempFolder Temp;
  struct Case {
    int Block;
    bool Unique, Desc;
    int Expected;
  };
  for (Case C : {Case{1 << 19, false, false, 0}, Case{4096, false, false, 0}, Case{4096, true, false, 0},
                 Case{4096, false, true, 0}, Case{60, false, false, 0}, Case{60, true, true, 0},
                 Case{60, false, false, 3000}, Case{60, true, true, 100}, Case{4096, false, true, 1}}) {
    SCOPED_TRACE(::testing::Message() << "block " << C.Block << " unique " << C.Unique << " desc " << C.Desc
                                      << " expected " << C.Expected);
    TempDir Dir;
    std::string Name = Dir.File("t.ntx");
    std::mt19937 Random(11);
    std::vector<TNtxEntry> All;
    for (uint32_t R = 1; R <= 3000; ++R) {
      std::string K(8, ' ');
      for (char& c : K) c = "AB\xC1\xE9 "[Random() % 5];
      K[0] = static_cast<char>('A' + Random() % 3);
      All.push_back({K, R});
    }
    int Runs = 0;
    {
      TBuild B(Name, 8, C.Unique, C.Desc);
      // One case goes through a comparison handler.
      std::function<int(const char*, const char*)> Handler;
      if (C.Block == 60 && C.Unique) Handler = [](const char* A, const char* B) { return ByteCompare(A, B, 8, false); };
      TVxNtxRuns R(8, C.Block, C.Desc, C.Unique, Handler, C.Expected);
      for (const TNtxEntry& E : All) R.Add(E.Key.data(), E.RecNo);
      Runs = R.RunCount();
      R.MergeInto(B.Writer);
      B.Writer.Finish();
      if (C.Expected > 0) {
        EXPECT_EQ(Runs, 0) << "one run, in memory";
      } else if (C.Block == 60) {
        EXPECT_GT(Runs, 512) << "more runs than one pass merges";
      }
    }
    EXPECT_EQ(Temp.Files(), 0u);
    std::stable_sort(All.begin(), All.end(), [&](const TNtxEntry& A, const TNtxEntry& B) {
      return ByteCompare(A.Key.data(), B.Key.data(), 8, C.Desc) < 0;
    });
    if (C.Unique)
      All.erase(std::unique(All.begin(), All.end(), [](const TNtxEntry& A, const TNtxEntry& B) { return A.Key == B.Key; }),
                All.end());
    TNtxTestFile F(Name);
    std::vector<TNtxEntry> Got = F.Entries();
    ASSERT_EQ(Got.size(), All.size());
    for (size_t i = 0; i < Got.size(); ++i) {
      ASSERT_EQ(Got[i].Key, All[i].Key) << i;
      ASSERT_EQ(Got[i].RecNo, All[i].RecNo) << i;
    }
    TNtxCheckOptions Options;
    Options.RecNoOrder = true;
    TNtxCheckResult Check = NtxCheck(F.Tree(), Options);
    EXPECT_TRUE(Check.Ok()) << Check.Text();
  }
}

// Keys of every length the sort treats apart (within the first eight bytes,
// up to sixteen, longer), in families that share a prefix of any length and
// with many equals, of bytes at both ends of the range; the record numbers
// come in no order. The index holds them in byte order (reversed for a
// descending index), equal keys by record number, a unique index the lowest
// record of each key; held in memory as one run or spilled to the run file.
TEST(NtxBuild, KeysOfEveryLengthSortByTheirBytes) {
  TTempFolder Temp;
  const unsigned char Alphabet[] = {0x00, 0x01, ' ', 'A', 'B', 0x7F, 0x80, 0xC1, 0xFE, 0xFF};
  for (int K : {1, 5, 8, 9, 16, 17, 20, 40}) {
    for (int Flags = 0; Flags < 4; ++Flags) {
      const bool Desc = Flags & 1, Unique = Flags & 2, Spill = K == 20 && !Unique;
      SCOPED_TRACE(::testing::Message() << "key size " << K << " desc " << Desc << " unique " << Unique << " spill "
                                        << Spill);
      std::mt19937 Random(static_cast<unsigned>(K * 4 + Flags));
      std::vector<TNtxEntry> All;
      const uint32_t N = 6000;
      std::vector<uint32_t> RecNos(N);
      for (uint32_t i = 0; i < N; ++i) RecNos[i] = i + 1;
      std::shuffle(RecNos.begin(), RecNos.end(), Random);
      std::string Family(static_cast<size_t>(K), ' ');
      size_t Shared = 0;
      for (uint32_t i = 0; i < N; ++i) {
        if (i % 500 == 0) {
          for (char& c : Family) c = static_cast<char>(Alphabet[Random() % 10]);
          Shared = Random() % static_cast<unsigned>(K + 1);
        }
        std::string Key = Family;
        // Past the shared prefix few bytes differ, so that keys repeat.
        for (size_t j = Shared; j < Key.size(); ++j)
          if (Random() % 3 == 0) Key[j] = static_cast<char>(Alphabet[Random() % 10]);
        All.push_back({Key, RecNos[i]});
      }
      TempDir Dir;
      std::string Name = Dir.File("t.ntx");
      {
        TBuild B(Name, K, Unique, Desc);
        TVxNtxRuns R(K, 4096, Desc, Unique, nullptr, Spill ? 0 : N);
        for (const TNtxEntry& E : All) R.Add(E.Key.data(), E.RecNo);
        EXPECT_EQ(R.RunCount() > 0, Spill);
        R.MergeInto(B.Writer);
        B.Writer.Finish();
      }
      std::sort(All.begin(), All.end(), [&](const TNtxEntry& A, const TNtxEntry& B) {
        int c = ByteCompare(A.Key.data(), B.Key.data(), K, Desc);
        return c != 0 ? c < 0 : A.RecNo < B.RecNo;
      });
      if (Unique)
        All.erase(std::unique(All.begin(), All.end(), [](const TNtxEntry& A, const TNtxEntry& B) { return A.Key == B.Key; }),
                  All.end());
      TNtxTestFile F(Name);
      std::vector<TNtxEntry> Got = F.Entries();
      ASSERT_EQ(Got.size(), All.size());
      for (size_t i = 0; i < Got.size(); ++i) {
        ASSERT_EQ(Got[i].Key, All[i].Key) << i;
        ASSERT_EQ(Got[i].RecNo, All[i].RecNo) << i;
      }
    }
  }
}

TEST(NtxBuild, AFailedBuildLeavesNoRunFile) {
  TTempFolder Temp;
  TempDir Dir;
  {
    TBuild B(Dir.File("t.ntx"), 8, false, false);
    TVxNtxRuns R(8, 100, false, false);
    // Runs of a caller that does not say how many entries come go to the
    // run file.
    for (uint32_t i = 1; i <= 3100; ++i) R.Add(Key10(static_cast<int>(i)).c_str() + 2, i);
    EXPECT_GT(Temp.Files(), 0u);
    B.Stream.Close();  // the output is gone: writing fails
    EXPECT_THROW(
        {
          R.MergeInto(B.Writer);
          B.Writer.Finish();
        },
        Exception);
  }
  EXPECT_EQ(Temp.Files(), 0u);
}

TEST(NtxBuild, EncipheredPagesCarryTheirOffsets) {
  TempDir Dir;
  std::string Name = Dir.File("t.ntx");
  TVxDbfCrypt Crypt;
  Crypt.SetCryptMethod(cmGost);
  Crypt.SetPassword("titok");
  Crypt.SetActive(true);
  {
    TBuild B(Name, 10, false, false, &Crypt);
    for (int i = 1; i <= 500; ++i) B.Writer.Add(Key10(i).c_str(), static_cast<uint32_t>(i));
    B.Writer.Finish();
  }
  std::string Bytes = testing::ReadFileBytes(Name);
  EXPECT_EQ(Bytes.find(Key10(250)), std::string::npos) << "no key in the clear";
  EXPECT_EQ(NtxHeaderText(reinterpret_cast<const unsigned char*>(Bytes.data()), NtxHdrKeyExpr, 256), "KEY");
  TProxyStream S;
  S.SetFileName(Name);
  S.AccessMode()->SetAccessMode(0x40);
  S.Open();
  unsigned char Header[NtxPageSize];
  S.Read(Header, NtxPageSize);
  TVxNtxTree T;
  T.Crypt = &Crypt;
  T.Attach(&S, Header, Name);
  EXPECT_EQ(T.SeekKey(Key10(250), false, false, 0, nullptr), 250u);
  TNtxCheckResult R = NtxCheck(T);
  EXPECT_TRUE(R.Ok()) << R.Text();
  EXPECT_EQ(R.Entries, 500);
}

}  // namespace
}  // namespace vx
