/*
 * Builds DOS-style print files as byte strings. Dos and Esc make the pieces, and FeatureSample
 * feeds them through a TBuilder that keeps the bytes and, per sheet, the text a reader should
 * find. Listing and FramedListing append fixed-width lines directly. In the builder, Raw carries
 * setup sequences and form feeds that add no text, while Line also runs its bytes through Visible
 * to fill SheetLines.
 */
#include "pagellsample/PrintFileWriter.h"

#include <cstdio>

#include "rtl/TextConv.h"

namespace vx::printfile {

std::string Dos(std::string_view Ansi) { return Utf8ToOem(AnsiToUtf8(Ansi)); }

std::string Esc(std::string_view Sequence) {
  std::string S(1, '\x1B');
  S += Sequence;
  return S;
}

namespace {

// The bytes drawn as lines and cells, not as letters.
bool IsBoxByte(unsigned char B) {
  // Visible looks up each byte here; a byte outside this set that is not ESC, SUB or tab stays
  // text.
  static const std::string Box = "\x10\x11\xB0\xB1\xB2\xB3\xB4\xB8\xB9\xBA\xBB\xBC\xBE\xBF\xC0\xC1\xC2\xC3\xC4\xC5\xC6"
                                 "\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xD1\xD4\xD5\xD8\xD9\xDA\xDB";
  return Box.find(static_cast<char>(B)) != std::string::npos;
}

class TBuilder {
 public:
  // Must come before the first Line of a sheet, since Line appends to SheetLines.back().
  void Sheet() { FSample.SheetLines.emplace_back(); }
  void Raw(const std::string& Bytes) { FSample.Bytes += Bytes; }
  // CR LF, then the line (DOS bytes with escape sequences inside).
  void Line(const std::string& Bytes) {
    Raw("\r\n" + Bytes);
    std::string Seen = Visible(Bytes);
    // A line with no visible text, such as Line("") or a rule made only of box bytes, still adds
    // its CR LF but no SheetLines entry.
    if (!Seen.empty()) FSample.SheetLines.back().push_back(Seen);
  }
  TSample Take() { return std::move(FSample); }

 private:
  // The text a reader finds: escape sequences left out, box characters as
  // blanks, runs of blanks as one, none at the ends.
  static std::string Visible(const std::string& Bytes) {
    std::string Text;
    for (size_t i = 0; i < Bytes.size(); ++i) {
      const unsigned char B = static_cast<unsigned char>(Bytes[i]);
      if (B == 27) {
        // ESC followed by a byte in 0x21–0x2F opens a parameterised sequence that runs to a
        // terminator in 0x40–0x5E, and the loop's ++i steps past that terminator. For ESC "(s3B"
        // the scan passes 's' (0x73) and '3' and stops on 'B'. Any other ESC swallows only the
        // next byte, as with ESC "E".
        if (i + 1 < Bytes.size() && Bytes[i + 1] >= 0x21 && Bytes[i + 1] <= 0x2F) {
          i += 2;
          while (i < Bytes.size() && !(Bytes[i] >= 0x40 && Bytes[i] <= 0x5E)) ++i;
        } else {
          ++i;
        }
        continue;
      }
      if (B == 26) continue;
      Text += IsBoxByte(B) || B == 9 ? ' ' : static_cast<char>(B);
    }
    // Converted back to code page 1250 before blanks collapse: a blank is copied only after a
    // non-blank, which also drops leading ones, so the bordered row of Név and Összeg gives "Név
    // Összeg".
    std::string Ansi = Utf8ToAnsi(OemToUtf8(Text)), Out;
    for (char C : Ansi)
      if (C != ' ' || (!Out.empty() && Out.back() != ' ')) Out += C;
    while (!Out.empty() && Out.back() == ' ') Out.pop_back();
    return Out;
  }

  TSample FSample;
};

// The parts one after the other.
template <class... T>
std::string Cat(const T&... Parts) {
  std::string S;
  ((S += Parts), ...);
  return S;
}

std::string Repeat(const std::string& S, int N) {
  std::string R;
  for (int i = 0; i < N; ++i) R += S;
  return R;
}

}  // namespace

TSample FeatureSample() {
  const std::string BoldOn = Esc("(s3B"), BoldOff = Esc("(s0B");
  TBuilder B;

  // Sheet 1: portrait, 10 characters and 6 lines an inch; styles and boxes.
  B.Sheet();
  B.Raw(Esc("E") + Esc("&l0O") + Esc("&l6D") + Esc("(s10H") + Esc("(10U"));
  B.Line(BoldOn + Dos("PAGELL MINTANYOMTATÁS") + BoldOff);
  B.Line("");
  B.Line(Dos("Árvíztűrő tükörfúrógép - ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP"));
  B.Line(Dos("Félkövér: ") + BoldOn + Dos("vastag betű") + BoldOff + Dos(" és normál"));
  B.Line(Dos("Aláhúzás: ") + Esc("&d1D") + Dos("aláhúzott szöveg") + Esc("&d@") + Dos(" vége"));
  B.Line("");
  B.Line(Cat("\xC9", Repeat("\xCD", 20), "\xCB", Repeat("\xCD", 12), "\xBB"));
  B.Line(Cat("\xBA", Dos(" Név                "), "\xBA", Dos("      Összeg"), "\xBA"));
  B.Line(Cat("\xCC", Repeat("\xCD", 20), "\xCE", Repeat("\xCD", 12), "\xB9"));
  B.Line(Cat("\xBA", Dos(" Kovács Éva         "), "\xBA", "   12 500 Ft", "\xBA"));
  B.Line(Cat("\xBA", Dos(" Őri Ödön           "), "\xBA", "    3 250 Ft", "\xBA"));
  B.Line(Cat("\xC8", Repeat("\xCD", 20), "\xCA", Repeat("\xCD", 12), "\xBC"));
  B.Line("");
  B.Line(Cat("\xDA", Repeat("\xC4", 10), "\xC2", Repeat("\xC4", 10), "\xBF", "  \xD5", Repeat("\xCD", 8), "\xD1", Repeat("\xCD", 8), "\xB8"));
  B.Line(Cat("\xB3", Dos(" Egy      "), "\xB3", Dos(" Kettő    "), "\xB3", "  \xB3", Dos(" Három  "), "\xB3", Dos(" Négy   "), "\xB3"));
  B.Line(Cat("\xC3", Repeat("\xC4", 10), "\xC5", Repeat("\xC4", 10), "\xB4", "  \xC6", Repeat("\xCD", 8), "\xD8", Repeat("\xCD", 8), "\xB4"));
  B.Line(Cat("\xC0", Repeat("\xC4", 10), "\xC1", Repeat("\xC4", 10), "\xD9", "  \xD4", Repeat("\xCD", 17), "\xBE"));
  B.Line("");
  B.Line(Cat(Dos("Árnyalat: "), Repeat("\xB0", 4), " ", Repeat("\xB1", 4), " ", Repeat("\xB2", 4), " ", Repeat("\xDB", 4), Dos(" nyilak: "), "\x10 \x11"));
  B.Line(Esc("&d3D") + Dos("Áthúzott sor a lap végén"));
  B.Raw(Esc("E") + "\f");

  // Sheet 2: 12 and 16.67 characters an inch, 8 lines an inch, 132 columns.
  B.Sheet();
  B.Raw(Esc("&l6D") + Esc("(s12H"));
  B.Line(Dos("Tizenkét karakter hüvelykenként: sűrűbb írás"));
  B.Raw(Esc("(s16.67H") + Esc("&l8D"));
  B.Line(Dos("Százharminckét oszlop, 16,67 karakter és 8 sor hüvelykenként:"));
  std::string Ruler;
  // '0' + i % 10 repeats 1 to 9 and 0, so the 132 columns end in "12" and column numbers can be
  // read off.
  for (int i = 1; i <= 132; ++i) Ruler += static_cast<char>('0' + i % 10);
  B.Line(Ruler);
  for (int i = 1; i <= 5; ++i) {
    char Head[32];
    std::snprintf(Head, sizeof Head, "%03d ", i);
    std::string L = Head + Dos("tétel ügyfél összesítő ");
    while (L.size() < 132) L += static_cast<char>('A' + L.size() % 26);
    B.Line(L);
  }
  B.Raw("\f");

  // Sheet 3: landscape (a job of its own).
  B.Sheet();
  B.Raw(Esc("&l1O") + Esc("(s10H") + Esc("&l6D"));
  B.Line(BoldOn + Dos("FEKVŐ LAP") + BoldOff);
  B.Line(Dos("A fekvő lapon a sorok hosszabbak: ") + Repeat("-", 60) + "|");
  B.Line(Dos("Ügyfél: Űrhajózási Kft.    Dátum: 2026.12.14."));
  B.Raw("\f");

  // Sheet 4: portrait again; two logical pages of 33 lines share the sheet.
  B.Sheet();
  B.Raw(Esc("&l0O") + Esc("&l6D") + Esc("&l33P"));
  B.Line(Dos("Első logikai lap, 33 sor"));
  B.Line(Dos("második sora"));
  // Only a form feed and no B.Sheet(), so the lines of both logical pages stay under sheet 4 in
  // SheetLines.
  B.Raw("\f");
  B.Line(Dos("Második logikai lap ugyanezen a lapon"));
  B.Raw("\f");

  // Sheet 5: sequences that only are consumed, SUB, a tab, and the reset.
  B.Sheet();
  B.Raw(Esc("&l0P") + Esc("&l1X") + Esc("&k2G"));
  // The lowercase letters of the combined sequence lie above 0x5E, so Visible skips on to the
  // final 'T'.
  B.Line(Esc("(s0p12h0s3b4099T") + Dos("Összetett parancs: vastag, 12 cpi") + Esc("(s0B"));
  B.Raw(Esc("*b3W") + "\x01\x02\x03" + "\x1A");
  // Visible drops this SUB, so the reader gets "Raszteradat után folytatás".
  B.Line(Dos("Raszteradat után") + "\x1A" + Dos(" folytatás"));
  B.Line(Esc("(s10H") + Dos("Tabulátor\tután"));
  B.Line(Dos("Utolsó sor: vége"));
  B.Raw(Esc("E") + "\f");
  return B.Take();
}

std::string Listing(int Pages) {
  // Reset and pitch are sent once at the top, and each page adds 66 lines and a form feed, so a
  // Pages of zero or less leaves only these setup bytes.
  std::string Bytes = Esc("E") + Esc("(s16.67H") + Esc("&l6D");
  const std::string Filler = Dos("Tétel megnevezése ÁRVÍZTŰRŐ tükörfúrógép összesen ");
  for (int p = 1; p <= Pages; ++p) {
    for (int l = 1; l <= 66; ++l) {
      char Head[32];
      std::snprintf(Head, sizeof Head, "%05d/%02d ", p, l);
      std::string Line = Head;
      // The 9-byte head, such as "00001/01 ", is filled to 132 bytes from Filler starting at
      // offset l, so neighbouring lines differ by one shift.
      for (size_t i = 0; Line.size() < 132; ++i) Line += Filler[(i + l) % Filler.size()];
      Bytes += "\r\n" + Line;
    }
    Bytes += "\f";
  }
  return Bytes;
}

std::string FramedListing(int Pages) {
  // Columns: the frame, 9 for the line's number, a rule, 60, a rule, 59, the frame.
  auto Rule = [](char Left, char Fill, char Cross, char Right) {
    return Cat(std::string(1, Left), std::string(9, Fill), std::string(1, Cross), std::string(60, Fill),
               std::string(1, Cross), std::string(59, Fill), std::string(1, Right));
  };
  const std::string Top = Rule('\xC9', '\xCD', '\xD1', '\xBB');
  const std::string Between = Rule('\xCC', '\xCD', '\xD8', '\xB9');
  const std::string Bottom = Rule('\xC8', '\xCD', '\xCA', '\xBC');
  const std::string Filler = Dos("Tétel megnevezése ÁRVÍZTŰRŐ tükörfúrógép összesen ");
  std::string Bytes = Esc("E") + Esc("(s16.67H") + Esc("&l6D");
  for (int p = 1; p <= Pages; ++p) {
    Bytes += "\r\n" + Top;
    // Rows 2 to 65 between Top and Bottom make 66 lines. Rows 10, 20 and so on up to 60 become the
    // Between rule instead of text, so those line numbers never appear.
    for (int l = 2; l <= 65; ++l) {
      if (l % 10 == 0) {
        Bytes += "\r\n" + Between;
        continue;
      }
      char Head[32];
      std::snprintf(Head, sizeof Head, " %05d/%02d", p, l);
      std::string Text;
      for (size_t i = 0; Text.size() < 119; ++i) Text += Filler[(i + l) % Filler.size()];
      // The 119 filler bytes split at 60, and the 9-byte head, such as " 00001/02", fills the
      // number column.
      Bytes += Cat("\r\n\xBA", std::string(Head), "\xB3", Text.substr(0, 60), "\xB3", Text.substr(60), "\xBA");
    }
    Bytes += "\r\n" + Bottom + "\f";
  }
  return Bytes;
}

}  // namespace vx::printfile
