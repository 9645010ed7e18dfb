// Drawing leaves the upper halves of the wide vector registers unused, so
// that the SSE code after it (the caller's too) runs at full speed.
#include <gtest/gtest.h>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include <functional>
#include <string>

#include "ui/Graphics.h"

namespace vx {
namespace {

#if defined(__x86_64__)

// Whether the processor reports which register states are in use (XGETBV
// with ECX = 1) and has AVX.
bool CanSeeUpperState() {
  unsigned A, B, C, D;
  if (!__get_cpuid(1, &A, &B, &C, &D) || !(C & bit_OSXSAVE) || !(C & bit_AVX)) return false;
  if (!__get_cpuid_count(0xD, 1, &A, &B, &C, &D)) return false;
  return A & (1u << 2);
}

// Bit 2 of the states in use: the upper halves of the 256-bit registers.
bool UpperInUse() {
  unsigned Low, High;
  asm volatile("xgetbv" : "=a"(Low), "=d"(High) : "c"(1));
  return Low & (1u << 2);
}

// What a library's AVX code without vzeroupper leaves behind.
void DirtyUpper() { asm volatile("vpcmpeqb %%ymm1, %%ymm1, %%ymm1" ::: "xmm1"); }

TEST(VectorState, DrawingLeavesTheUpperHalvesUnused) {
  if (!CanSeeUpperState()) GTEST_SKIP() << "the processor does not report the register states in use";
  TBitmap Page;
  Page.SetSize(1200, 300);
  TCanvas* C = Page.Canvas();
  const int Cells[] = {20, 20, 20};
  struct {
    std::string Name;
    std::function<void()> Draw;
  } Cases[] = {
      {"FillRect", [&] { C->FillRect(Rect(0, 0, 1200, 300)); }},
      {"LineTo with a wide pen",
       [&] {
         C->Pen()->SetWidth(5);
         C->MoveTo(0, 100);
         C->LineTo(1200, 100);
       }},
      {"TextOut", [&] { C->TextOut(10, 10, "Szöveg"); }},
      {"ExtTextOut in cells", [&] { ExtTextOut(C, 10, 40, 0, nullptr, "abc", Cells); }},
      {"DrawText",
       [&] {
         TRect R = Rect(0, 0, 300, 50);
         DrawText(C, "Szöveg", R, DT_LEFT);
       }},
  };
  for (const auto& Case : Cases) {
    DirtyUpper();
    if (!UpperInUse()) GTEST_SKIP() << "the register states in use are not tracked here";
    Case.Draw();
    EXPECT_FALSE(UpperInUse()) << Case.Name;
  }
}

#endif

}  // namespace
}  // namespace vx
