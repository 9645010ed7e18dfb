// Print files as the DOS programs write them for a line printer: text in the
// DOS code page (the Hungarian letters in code page 852), CR LF before each
// line as the programs' print commands send it, form feeds, the printer
// language's escape sequences and the box-drawing characters. For Pagell's
// tests and the sample tool.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vx::printfile {

// Code page 1250 text (the program's) in the DOS code page.
std::string Dos(std::string_view Ansi);
// ESC followed by Sequence.
std::string Esc(std::string_view Sequence);

// A print file with the text lines a reader finds on each of its sheets.
struct TSample {
  std::string Bytes;
  // Per sheet, its text lines (code page 1250) with runs of blanks as one
  // blank, as a text extraction gives them back; box characters are lines,
  // not text, and stand on lines of their own.
  std::vector<std::vector<std::string>> SheetLines;
};

// Five sheets using every feature the renderer knows: Hungarian text, bold,
// underline and strike-out, single and double box tables, shades and full
// blocks, 10, 12 and 16.67 characters an inch, 6 and 8 lines an inch, a
// landscape sheet, two logical pages on one sheet, sequences of the printer
// language that only are consumed (combined, with data, unknown), SUB, and a
// reset.
TSample FeatureSample();

// A listing of Pages sheets of 66 lines by 132 columns (16.67 characters an
// inch, 6 lines an inch), each line a different text: the speed test's file.
std::string Listing(int Pages);
// The same listing in a frame: each sheet a table of 66 lines by 132
// columns drawn with the double and single box characters (a frame, two
// column rules, a rule under every tenth line) around the listing's texts.
std::string FramedListing(int Pages);

}  // namespace vx::printfile
