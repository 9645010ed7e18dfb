// A text file through the library core's line reader: forward and back,
// jumps, line ranges and searches.
#include "FuzzSupport.h"
#include "core/TextFile.h"

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string File = fuzz::ScratchFile("fuzz.txt", fuzz::AsText(Data, Size));
  fuzz::Expect([&] {
    TVxTextFile T(nullptr);
    T.SetFilename(File);
    if (!T.OpenRead()) return;
    int Lines = 0;
    for (T.First(); !T.Eof() && Lines < 500; ++Lines) T.ReadLine();
    for (int K = 0; K < 20 && !T.Prior(); ++K) T.GetLine();
    T.GotoLine(Lines / 2);
    T.GetLine();
    T.SetLineRange(2, Lines / 2 + 1);
    for (T.First(); !T.Eof(); T.Next()) T.GetLine();
    T.ClearLineRange();
    T.FindFirstLine("[", 1);
    T.FindNextLine("=", 0);
    T.GotoLine(Lines + 5);
    T.Prior();
    T.GetLine();
  });
  return 0;
}
