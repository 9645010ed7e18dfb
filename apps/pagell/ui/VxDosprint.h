// TVxDosPrint: draws a print file that a DOS program wrote for a line
// printer onto a printer's pages or into a page image.
//
// The file is a byte stream in the Hungarian DOS code page: printable
// characters, CR, LF, FF and SUB, the printer language's escape sequences,
// and the box-drawing and block characters, which are drawn as lines and
// filled cells. Every character sits on a fixed grid: the column pitch
// follows the characters-per-inch setting, the line pitch the line height.
// Text is drawn fitted into its cell (a font squeezed to the cell) or in the
// proportional font. The renderer keeps a snapshot of its state at the first
// byte of each page, so that any page can be drawn again on its own (the
// preview's pages, a printed range).
//
// Units. DpiX and DpiY are the target's resolution times Zoom / 100.
// Horizontal quantities (the column position, the cell width, the margins)
// are target pixels at DpiX. The line position, the line height and the page
// length are line units: pixels of the target at Zoom 100 (its vertical
// resolution unscaled), drawn at round(v * Zoom / 100). The line position is
// the bottom of the current text line's band: a fitted cell or a box cell
// lies in the band from CurY - LineHeight to CurY (the DOS programs send
// CR LF before each line). A band is never drawn above the sheet: text before
// a sheet's first LF (lines that end with CR LF) moves down to the first line
// whose band lies on it, and the lines after it follow.
//
// The escape sequences follow the printer language's grammar: ESC, a
// parameterised character ("!" to "/"), an optional group character (lower
// case), then values (an optional sign, digits, a fraction) each closed by a
// parameter letter, lower case continuing the sequence and upper case ending
// it; or ESC and one character ("E" resets the state). Every sequence is
// consumed; these take effect (n the value):
//   ESC ( s n B   n = 0 bold off, 3 or 7 bold on
//   ESC & d @     underline off
//   ESC & d n D   n = 1, 2 underline on; n = 3, 4 strike-out on
//   ESC ( s n H   n characters per inch
//   ESC & l n D   n lines per inch
//   ESC & l n O   0 portrait, 1 landscape (a change ends the sheet)
//   ESC & l n P   a logical page of n lines (several share a sheet while they fit)
//   ESC E         reset: the sheet is ended, styles, pitch, line height,
//                 page length and orientation back to their start values
// A sequence closed by "W" carries n bytes of data, which are passed over.
// A value beyond the language's range (+-32767) counts as that range's end.
//
// Main thread only; a renderer holds the printer object and the canvas for
// the duration of a call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pagell/PrintFile.h"
#include "rtl/Component.h"
#include "rtl/Event.h"
#include "rtl/Exceptions.h"
#include "rtl/FileHandles.h"
#include "rtl/FileStamp.h"
#include "ui/Graphics.h"
#include "ui/Printers.h"

namespace vx {

class TVxFileStreamBuff;
class TControl;
class TVxDosPrint;

// A print file that could not be rendered: the message names the file, the
// byte where rendering stopped and the reason.
VX_DECLARE_EXCEPTION(EVxDosPrint, Exception);

using TVxDosPrintPageResize = Event<void(TObject* Sender, int Width, int Height)>;

// The renderer's state at the first drawn byte of a page.
class TVxDosPrintPage : public TObject {
  VX_CLASS(TVxDosPrintPage, TObject)

 public:
  explicit TVxDosPrintPage(TVxDosPrint* Renderer);
  ~TVxDosPrintPage() override;
  // Puts the state back and seeks the stream to the page's first byte.
  void Restore(TVxDosPrint* Renderer);

  int PageNo() const { return FPageNo; }
  int64_t Offset() const { return FOffset; }

 private:
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  TPrinterOrientation FOrientation = poPortrait;
  int FLineHeight = 0;
  double FCpi = 10;
  int FCurY = 0;
  int FCurX = 0;
  double FColAccum = 0;
  int FPageLength = 0;
  int FPageNo = 0;
  int64_t FOffset = 0;
  // The measures the positions were taken in, so that a page drawn again at
  // another resolution or zoom lands where it belongs.
  double FDpiX = 0;
  int FLineDpi = 0;
};

class TVxDosPrint : public TComponent {
  VX_CLASS(TVxDosPrint, TComponent)

 public:
  explicit TVxDosPrint(TComponent* AOwner);
  ~TVxDosPrint() override;

  // --- Published properties (defaults as SetDefaults gives them) ---
  const std::string& FontName() const { return FFontName; }
  void SetFontName(const std::string& Value) { FFontName = Value; }
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor Value) { FFontColor = Value; }
  // Percent; a value of 0 or less is ignored.
  int Zoom() const { return FZoom; }
  void SetZoom(int Value);
  // The name of the printer a print job goes to, as the printer object lists it.
  const std::string& DefaultPrinter() const { return FDefaultPrinter; }
  void SetDefaultPrinter(const std::string& Value) { FDefaultPrinter = Value; }
  // Margins in millimetres (fitted cells and box characters).
  int LeftMargo() const { return FLeftMargo; }
  void SetLeftMargo(int Value) { FLeftMargo = Value; }
  int TopMargo() const { return FTopMargo; }
  void SetTopMargo(int Value) { FTopMargo = Value; }
  bool Proportional() const { return FProportional; }
  void SetProportional(bool Value) { FProportional = Value; }
  // The glyph's height as a share of the line height, percent (fitted cells).
  int CharScale() const { return FCharScale; }
  void SetCharScale(int Value) { FCharScale = Value; }
  // Target pixels added to the "W" when the font is fitted to the pitch.
  int ColSpace() const { return FColSpace; }
  void SetColSpace(int Value) { FColSpace = Value; }
  // A page started (after its snapshot was taken, before its first byte).
  TNotifyEvent OnNewPage;
  // The printable size changed at a page start (target pixels).
  TVxDosPrintPageResize OnPageResize;

  // FontName "Courier new", black, Zoom 100, DefaultPrinter "Default", no
  // margins, fitted cells, CharScale 100, ColSpace 0; no recorded pages, no
  // target, no page length.
  void SetDefaults();
  // SetDefaults, then the printer slot's values under the current user's key
  // SlotKey (created when missing), each where present; then the slot's
  // printer by name (SelectPrinterByName) and, when "DefaultSetup" is false,
  // its stored set-up "PrinterSetup". Raises ERegistryException and, for a
  // damaged stored set-up, EPrinterSetupError (nothing of it restored);
  // EPrintSystem when a stored set-up finds no printer listed.
  void LoadSettings(const std::string& SlotKey);

  // Renders the whole file (found by its disk path, or a program path:
  // PrintFile.h) to the printer object's printer DefaultPrinter at AZoom
  // percent (the property Zoom is kept); the job's title is "(VOXAR) " and
  // the name the file is shown by. An orientation change starts a new job.
  // Raises TPrintFile::Open's error when the file cannot be opened or read
  // (nothing printed) and EVxDosPrint when rendering fails on the way (the
  // job is aborted); EPrintSystem, not the file's fault, when the print
  // system cannot take the job (no printer, the server or queue gone, the
  // job refused).
  void Print(const TPrintFile& File, int AZoom);
  // The modal preview window over this renderer: the window shows while the
  // file's pages are recorded (page 1 drawn), then waits for the user and is
  // freed when closed. Raises as Print when the file cannot be rendered
  // (the window is freed). The renderer stays the caller's.
  void Preview(const TPrintFile& File);
  // Renders the file into Image (a bitmap; ImageControl, when given, is sized
  // with it at each change of the page size): page 1 drawn when Draw, every
  // page recorded. Raises as Print.
  void RenderToImage(const TPrintFile& File, TBitmap* Image, TControl* ImageControl, bool Draw);
  // Draws recorded page N (from 1) into the image again at the current Zoom.
  // Nothing without an open file, while the output goes to the printer, or
  // for an N outside the recorded pages; EVxDosPrint when the file changed
  // since it was opened (FileChanged).
  void RenderPage(int N);
  // Prints the recorded pages First to Last at Zoom 100 (-1, -1: from the
  // first page to the end of the file), then draws into the image again as
  // before. Nothing without an open file; EListError for a First beyond the
  // recorded pages, EVxDosPrint when the file changed since it was opened.
  void PrintRange(int First, int Last);
  // Whether the open file was written since it was opened (a program wrote
  // its next job into it in place): its recorded pages no longer hold. A
  // file replaced by another under its name is not this one and stays as
  // it was read.
  bool FileChanged() const;

  // --- State, for the preview window and tests ---
  bool HasFile() const { return FStream != nullptr; }
  // The name the open file is shown by.
  const std::string& FileName() const { return FFileName; }
  int PageCount() const { return static_cast<int>(FPages.size()); }
  int PageNo() const { return FPageNo; }
  double Cpi() const { return FCpi; }
  int LineHeight() const { return FLineHeight; }
  int PageLength() const { return FPageLength; }
  int CurY() const { return FCurY; }
  TPrinterOrientation Orientation() const { return FOrientation; }
  // The font text is drawn in (fitted cells squeeze a copy of it).
  TFont* TextFont() const { return FTextFont.get(); }
  // The printable size in target pixels (DpiX, DpiY), from the printer object
  // (for an image, its sheet as it was when the file was opened).
  int PrintableWidth();
  int PrintableHeight();

 private:
  friend class TVxDosPrintPage;
  struct TCellFont;

  void BindCanvas(TCanvas* Canvas, bool ToPrinter);
  void BindPrinter(const std::string& AFileName);
  void SetResolution(int BaseDpiX, int BaseDpiY);
  void BeginRender(const TPrintFile& File, bool Draw);
  void CheckFileUnchanged() const;
  void RenderLoop(int LastPage);
  void RunBytes(int LastPage);
  bool StartPageAt(int LastPage);
  void StartPage();
  void HandleEscape();
  void ApplyEscape(char Param, char Group, char Final, double Value);
  void SkipData(int64_t Count);
  void Reset();
  void NewLine();
  void KeepLineOnSheet();
  void FormFeed();
  void AdvanceColumn();
  void SetCharsPerInch(double N);
  void WriteCell(uint8_t B);
  void FlushRun();
  void WriteProportional(uint8_t B);
  void DrawBoxChar(uint8_t B);
  void AddLine(int X0, int Y0, int X1, int Y1);
  void FlushLines();
  void UseLinePen();
  void DrawShade(uint8_t B, const TRect& Cell);
  void TextFontChanged();
  void UseTextFont();
  TFont* FindCellFont(int W, int Hc);
  void UseCellFont(int W, int Hc);
  int Scaled(int LineUnits) const;
  int LeftMarginPx() const;
  int TopMarginPx() const;
  void TakeSheet();
  double PageInches(bool Height);
  int SheetLines();

  // Properties.
  std::string FFontName;
  TColor FFontColor = clBlack;
  int FZoom = 100;
  std::string FDefaultPrinter;
  int FLeftMargo = 0;
  int FTopMargo = 0;
  bool FProportional = false;
  int FCharScale = 100;
  int FColSpace = 0;

  // Run-time state.
  std::unique_ptr<TVxFileStreamBuff> FStream;
  TFileStamp FFileStamp;  // the open file as it was when opened
  std::string FFileName;
  TCanvas* FCanvas = nullptr;
  bool FToPrinter = false;
  TBitmap* FTarget = nullptr;
  TControl* FTargetControl = nullptr;
  int FBaseDpiX = 96, FBaseDpiY = 96;  // the target's resolution
  // The printable extent of an image target's sheet, portrait, in inches
  // (TakeSheet; A4 until then).
  std::pair<double, double> FSheetInches{210 / 25.4, 297 / 25.4};
  double FDpiX = 96, FDpiY = 96;       // times Zoom / 100
  int FCurX = 0;
  double FColAccum = 0;
  int FCurY = 0;
  int FLineHeight = 0;
  int FStartLineHeight = 0;
  double FCpi = 10;
  TPrinterOrientation FOrientation = poPortrait;
  int FPageLength = 0;
  bool FPagePending = true;
  bool FSheetBlank = true;
  bool FDrawPages = true;
  bool FRecordPages = true;
  int FPageNo = 0;
  std::vector<std::unique_ptr<TVxDosPrintPage>> FPages;
  int FLastPageWidth = 0, FLastPageHeight = 0;

  // The text font and what the canvas holds now, so that a run of cells in
  // one font sets the canvas's font once.
  std::unique_ptr<TFont> FTextFont;
  unsigned FTextFontVersion = 1;
  int FTextHeightW = -1;  // the text font's height of "W", measured once
  std::vector<std::unique_ptr<TCellFont>> FCellFonts;
  const void* FCanvasFont = nullptr;
  std::unique_ptr<TBitmap> FShades[3];

  // Box lines waiting to be drawn (AddLine), all of the pen width FLineWidth:
  // along a row (At the y, Lo and Hi the x ends) or a column.
  struct TLinePiece {
    bool Vertical;
    int At, Lo, Hi;
  };
  std::vector<TLinePiece> FLines;
  int FLineWidth = 0;

  // Fitted cells of one line in one font go to the canvas as one run, each
  // character at its cell.
  std::string FRunText;
  std::vector<int> FRunDx;
  int FRunLeft = 0, FRunTop = 0, FRunLastLeft = 0;
  // The cell font of the run: the text font's version and the cell's size.
  unsigned FRunFontVersion = 0;
  int FRunW = 0, FRunHc = 0;
};

// Makes the printer of that name (as the printer object lists it; another
// name: the system's default printer) the current printer, with its default
// settings.
void SelectPrinterByName(const std::string& Name);
// Stores the current printer with its settings as the binary value ValueName
// of the current user's key Key (created when missing). Raises
// EPrinterSetupError when the printer's set-up cannot be stored (see
// PrinterSetupBlob.h) and ERegistryException on registry errors.
void SavePrinterSetup(const std::string& Key, const std::string& ValueName);
// Puts the printer and settings stored by SavePrinterSetup back; a missing
// value changes nothing. A damaged value raises EPrinterSetupError and
// changes nothing.
void LoadPrinterSetup(const std::string& Key, const std::string& ValueName);

}  // namespace vx
