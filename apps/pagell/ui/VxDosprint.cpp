#include "pagell/ui/VxDosprint.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/StrUtil.h"
#include "pagell/PagellSettings.h"
#include "pagell/PrinterSetupBlob.h"
#include "pagell/VxStreams.h"
#include "pagell/ui/VxDosprintPreview.h"
#include "rtl/ClassBuilder.h"
#include "rtl/FileHandles.h"
#include "rtl/Finally.h"
#include "rtl/Registry.h"
#include "rtl/Rounding.h"
#include "rtl/StringList.h"
#include "ui/Controls.h"

namespace vx {

namespace {

constexpr uint8_t ESC = 27, LF = 10, FF = 12, CR = 13, SUB = 26;

// Rounding to the nearest integer, ties to even (the default rounding mode);
// beyond any page's size a value stays at the bound.
int RoundInt(double X) { return static_cast<int>(std::lrint(std::clamp(X, -2e9, 2e9))); }

// Bounds of what a print file may set, so that no value it holds overflows
// the arithmetic of positions: at most 10,000 lines a sheet or page, pitches
// from 0.1 to 1000 characters an inch.
constexpr double kMinCpi = 0.1, kMaxCpi = 1000;
constexpr double kMinLpi = 0.01, kMaxLpi = 10000;
constexpr double kMaxPageLines = 10000;
constexpr double kMaxEscapeValue = 32767;

// Each byte as text: the 21 Hungarian letters of the DOS code page become
// code page 1250 letters, every other byte stands for itself.
const std::array<std::string, 256>& ByteTexts() {
  static const std::array<std::string, 256> Texts = [] {
    std::array<std::string, 256> T;
    for (int i = 0; i < 256; ++i) T[i] = OemToAnsiHun(std::string(1, static_cast<char>(i)));
    return T;
  }();
  return Texts;
}

// Whether the machine has a printer at all. Without one, pages drawn into
// an image are A4 sheets, and a print job fails with the printer object's error.
bool HavePrinter() { return Printer()->Printers()->Count() > 0; }
constexpr double A4WidthInches = 210 / 25.4, A4HeightInches = 297 / 25.4;

// --- Box characters ---
// The shades and the full block fill their cell's ground.
constexpr bool IsCellGround(uint8_t B) { return (B >= 176 && B <= 178) || B == 219; }

// The coordinates of a box character's segments, relative to its cell's
// top-left corner: W the cell width, H its height, w2 = W div 2, h2 = H div 2,
// p the pen width, and the double lines' offsets a = h2 - p, b = h2 + p
// (horizontal lines), l = w2 - p, r = w2 + p (vertical lines).
enum TBoxX : uint8_t { X0, XW, Xw2, X2w2, Xl, Xr, Xrl, XWw2, XM1 };
enum TBoxY : uint8_t { Y0, YH, Yh2, Ya, Yb, YM1, YaHh2, YHh2 };
struct TBoxSegment {
  TBoxX X0_;
  TBoxY Y0_;
  TBoxX X1_;
  TBoxY Y1_;
};
struct TBoxShape {
  uint8_t Byte;
  std::vector<TBoxSegment> Segments;
};

// Lines drawn from the first point to the second, the second excluded.
const std::vector<TBoxShape>& BoxShapes() {
  static const std::vector<TBoxShape> Shapes = {
      {16, {{X0, Y0, XW, Yh2}, {XW, Yh2, X0, YH}, {X0, YH, X0, Y0}}},
      {17, {{XW, Y0, X0, Yh2}, {X0, Yh2, XW, YH}, {XW, YH, XW, Y0}}},
      {176, {}},
      {177, {}},
      {178, {}},
      {179, {{Xw2, Y0, Xw2, YH}}},
      {180, {{Xw2, Y0, Xw2, YH}, {X0, Yh2, Xw2, Yh2}}},
      {184, {{Xw2, Ya, Xw2, YaHh2}, {X0, Ya, XWw2, Ya}, {X0, Yb, XWw2, Yb}}},
      {185, {{X0, Ya, Xl, Ya}, {Xl, Ya, Xl, YM1}, {X0, Yb, Xl, Yb}, {Xl, Yb, Xl, YH}, {Xr, Y0, Xr, YH}}},
      {186, {{Xl, Y0, Xl, YH}, {Xr, Y0, Xr, YH}}},
      {187, {{Xl, Yb, XM1, Yb}, {Xl, Yb, Xl, YH}, {Xr, Ya, XM1, Ya}, {Xr, Ya, Xr, YH}}},
      {188, {{Xl, Ya, XM1, Ya}, {Xl, Ya, Xl, YM1}, {Xr, Yb, XM1, Yb}, {Xr, Yb, Xr, YM1}}},
      {190, {{Xw2, Y0, Xw2, YHh2}, {X0, Ya, XWw2, Ya}, {X0, Yb, XWw2, Yb}}},
      {191, {{X0, Yh2, Xw2, Yh2}, {Xw2, Yh2, Xw2, YH}}},
      {192, {{Xw2, Yh2, X2w2, Yh2}, {Xw2, Yh2, Xw2, YM1}}},
      {193, {{X0, Yh2, XW, Yh2}, {Xw2, Yh2, Xw2, YM1}}},
      {194, {{X0, Yh2, XW, Yh2}, {Xw2, Yh2, Xw2, YH}}},
      {195, {{Xw2, Y0, Xw2, YH}, {Xw2, Yh2, X2w2, Yh2}}},
      {196, {{X0, Yh2, XW, Yh2}}},
      {197, {{Xw2, Y0, Xw2, YH}, {X0, Yh2, XW, Yh2}}},
      {198, {{Xw2, Y0, Xw2, YH}, {Xw2, Ya, XW, Ya}, {Xw2, Yb, XW, Yb}}},
      {200, {{Xl, Yb, XW, Yb}, {Xl, Yb, Xl, YM1}, {Xr, Ya, XW, Ya}, {Xr, Ya, Xr, YM1}}},
      {201, {{Xl, Ya, XW, Ya}, {Xl, Ya, Xl, YH}, {Xr, Yb, XW, Yb}, {Xr, Yb, Xr, YH}}},
      {202, {{X0, Yb, XW, Yb}, {X0, Ya, Xl, Ya}, {Xl, Ya, Xl, YM1}, {Xr, Ya, XW, Ya}, {Xr, Ya, Xr, YM1}}},
      {203, {{X0, Ya, XW, Ya}, {X0, Yb, Xl, Yb}, {Xl, Yb, Xl, YH}, {Xr, Yb, XW, Yb}, {Xr, Yb, Xr, YH}}},
      {204, {{Xl, Y0, Xl, YH}, {Xr, Ya, Xrl, Ya}, {Xr, Ya, Xr, YM1}, {Xr, Yb, XW, Yb}, {Xr, Yb, Xr, YH}}},
      {205, {{X0, Ya, XW, Ya}, {X0, Yb, XW, Yb}}},
      {206,
       {{X0, Ya, Xl, Ya},
        {Xl, Ya, Xl, YM1},
        {X0, Yb, Xl, Yb},
        {Xl, Yb, Xl, YH},
        {Xr, Ya, XW, Ya},
        {Xr, Ya, Xr, YM1},
        {Xr, Yb, XW, Yb},
        {Xr, Yb, Xr, YH}}},
      {209, {{X0, Ya, XW, Ya}, {X0, Yb, XW, Yb}, {Xw2, Yb, Xw2, YH}}},
      {212, {{Xw2, Y0, Xw2, YHh2}, {Xw2, Ya, XW, Ya}, {Xw2, Yb, XW, Yb}}},
      {213, {{Xw2, Ya, Xw2, YaHh2}, {Xw2, Ya, XW, Ya}, {Xw2, Yb, XW, Yb}}},
      {216, {{X0, Ya, XW, Ya}, {X0, Yb, XW, Yb}, {Xw2, Y0, Xw2, YH}}},
      {217, {{X0, Yh2, Xw2, Yh2}, {Xw2, Yh2, Xw2, YM1}}},
      {218, {{Xw2, Yh2, X2w2, Yh2}, {Xw2, Yh2, Xw2, YH}}},
      {219, {}},
  };
  return Shapes;
}

// The box shape of each byte, nullptr for the bytes drawn as text.
const std::array<const TBoxShape*, 256>& BoxTable() {
  static const std::array<const TBoxShape*, 256> Table = [] {
    std::array<const TBoxShape*, 256> T{};
    for (const TBoxShape& S : BoxShapes()) T[S.Byte] = &S;
    return T;
  }();
  return Table;
}

}  // namespace

// A font squeezed so that its "W" fills a cell of W x Hc pixels.
struct TVxDosPrint::TCellFont {
  TCellFont(unsigned AVersion, int AW, int AHc) : TextFontVersion(AVersion), W(AW), Hc(AHc) {}
  unsigned TextFontVersion;
  int W, Hc;
  TFont Font;
};

// --- TVxDosPrintPage -----------------------------------------------------------------------------

VX_CLASS_IMPL(TVxDosPrintPage) {}

TVxDosPrintPage::TVxDosPrintPage(TVxDosPrint* R)
    : FFont(std::make_unique<TFont>()),
      FPen(std::make_unique<TPen>()),
      FBrush(std::make_unique<TBrush>()),
      FOrientation(R->FOrientation),
      FLineHeight(R->FLineHeight),
      FCpi(R->FCpi),
      FCurY(R->FCurY),
      FCurX(R->FCurX),
      FColAccum(R->FColAccum),
      FPageLength(R->FPageLength),
      FPageNo(R->FPageNo),
      FOffset(R->FStream->Position()),
      FDpiX(R->FDpiX),
      FLineDpi(R->FBaseDpiY) {
  FFont->SetPixelsPerInch(R->FTextFont->PixelsPerInch());
  FFont->Assign(R->FTextFont.get());
  FPen->Assign(R->FCanvas->Pen());
  FBrush->Assign(R->FCanvas->Brush());
}

TVxDosPrintPage::~TVxDosPrintPage() = default;

void TVxDosPrintPage::Restore(TVxDosPrint* R) {
  R->FTextFont->Assign(FFont.get());  // keeps the size in points at the target's resolution
  R->TextFontChanged();
  R->FCanvas->Pen()->Assign(FPen.get());
  R->FCanvas->Brush()->Assign(FBrush.get());
  R->FOrientation = FOrientation;
  // Line units follow the target's vertical resolution, columns its zoomed
  // horizontal one.
  const double LineScale = FLineDpi > 0 ? static_cast<double>(R->FBaseDpiY) / FLineDpi : 1.0;
  const double ColScale = FDpiX > 0 ? R->FDpiX / FDpiX : 1.0;
  R->FLineHeight = std::max(1, RoundInt(FLineHeight * LineScale));
  R->FPageLength = RoundInt(FPageLength * LineScale);
  R->SetCharsPerInch(FCpi);
  R->FCurY = RoundInt(FCurY * LineScale);
  R->FCurX = RoundInt(FCurX * ColScale);
  R->FColAccum = FColAccum * ColScale;
  R->FPageNo = FPageNo - 1;
  if (R->FToPrinter) Printer()->SetOrientation(FOrientation);
  R->FStream->Seek(FOffset - 1, soBeginning);
}

// --- TVxDosPrint ---------------------------------------------------------------------------------

VX_CLASS_IMPL(TVxDosPrint) {
  P.Prop("FontName", &TVxDosPrint::FontName, &TVxDosPrint::SetFontName);
  P.Prop("FontColor", &TVxDosPrint::FontColor, &TVxDosPrint::SetFontColor).Default(clBlack);
  P.Prop("Zoom", &TVxDosPrint::Zoom, &TVxDosPrint::SetZoom).Default(100);
  P.Prop("DefaultPrinter", &TVxDosPrint::DefaultPrinter, &TVxDosPrint::SetDefaultPrinter);
  P.Prop("OnPageResize", &TVxDosPrint::OnPageResize);
  P.Prop("OnNewPage", &TVxDosPrint::OnNewPage);
  P.Prop("LeftMargo", &TVxDosPrint::LeftMargo, &TVxDosPrint::SetLeftMargo).Default(0);
  P.Prop("TopMargo", &TVxDosPrint::TopMargo, &TVxDosPrint::SetTopMargo).Default(0);
  P.Prop("Proportional", &TVxDosPrint::Proportional, &TVxDosPrint::SetProportional).Default(false);
  P.Prop("CharScale", &TVxDosPrint::CharScale, &TVxDosPrint::SetCharScale).Default(100);
  P.Prop("ColSpace", &TVxDosPrint::ColSpace, &TVxDosPrint::SetColSpace).Default(0);
}

TVxDosPrint::TVxDosPrint(TComponent* AOwner) : TComponent(AOwner), FTextFont(std::make_unique<TFont>()) {
  SetDefaults();
}

TVxDosPrint::~TVxDosPrint() = default;

void TVxDosPrint::SetZoom(int Value) {
  // A zoom of 0 or less would divide by zero or mirror the page.
  if (Value > 0) FZoom = Value;
}

void TVxDosPrint::SetDefaults() {
  FFontName = "Courier new";
  FFontColor = clBlack;
  FZoom = 100;
  FDefaultPrinter = "Default";
  OnPageResize = nullptr;
  OnNewPage = nullptr;
  FLeftMargo = 0;
  FTopMargo = 0;
  FProportional = false;
  FCharScale = 100;
  FColSpace = 0;
  FPages.clear();
  FTarget = nullptr;
  FTargetControl = nullptr;
  FPageLength = 0;
}

void TVxDosPrint::LoadSettings(const std::string& SlotKey) {
  namespace V = PagellValues;
  SetDefaults();
  TRegistry R;
  R.SetRootKey(HKEY_CURRENT_USER);
  if (!R.OpenKey(SlotKey, true)) throw ERegistryException("Failed to create key " + SlotKey);
  if (R.ValueExists(V::Fontname)) FFontName = R.ReadString(V::Fontname);
  if (R.ValueExists(V::Color)) FFontColor = static_cast<TColor>(R.ReadInteger(V::Color));
  if (R.ValueExists(V::OutputPrinter)) FDefaultPrinter = R.ReadString(V::OutputPrinter);
  // Numbers within the settings window's ranges (PagellSettings.h).
  if (R.ValueExists(V::LeftMargo)) FLeftMargo = MargoRange.Clamp(R.ReadInteger(V::LeftMargo));
  if (R.ValueExists(V::TopMargo)) FTopMargo = MargoRange.Clamp(R.ReadInteger(V::TopMargo));
  if (R.ValueExists(V::Proportional)) FProportional = R.ReadBool(V::Proportional);
  if (R.ValueExists(V::CharScale)) FCharScale = CharScaleRange.Clamp(R.ReadInteger(V::CharScale));
  if (R.ValueExists(V::Scale)) SetZoom(ScaleRange.Clamp(R.ReadInteger(V::Scale)));
  if (R.ValueExists(V::CharSpace)) FColSpace = CharSpaceRange.Clamp(R.ReadInteger(V::CharSpace));
  const bool DefaultSetup = !R.ValueExists(V::DefaultSetup) || R.ReadBool(V::DefaultSetup);
  const bool HasSetup = R.ValueExists(V::PrinterSetup);
  R.CloseKey();
  SelectPrinterByName(FDefaultPrinter);
  if (!DefaultSetup && HasSetup) LoadPrinterSetup(SlotKey, V::PrinterSetup);
}

// --- Targets ---

void TVxDosPrint::BindCanvas(TCanvas* Canvas, bool ToPrinter) {
  FCanvas = Canvas;
  FToPrinter = ToPrinter;
  FCanvasFont = nullptr;
  FCellFonts.clear();
  FTextFont->SetPixelsPerInch(Canvas->Font()->PixelsPerInch());
  TextFontChanged();
}

// Output to the printer DefaultPrinter (the printers listed anew: a job
// asks the print system once), on its canvas at its resolution, the job
// named after the file.
void TVxDosPrint::BindPrinter(const std::string& AFileName) {
  TPrinter* P = Printer();
  P->Refresh();
  P->SetPrinterIndex(P->Printers()->IndexOf(FDefaultPrinter));
  BindCanvas(P->Canvas(), true);
  P->SetTitle("(VOXAR) " + AFileName);
  SetResolution(GetDeviceCaps(P->Handle(), LOGPIXELSX), GetDeviceCaps(P->Handle(), LOGPIXELSY));
}

void TVxDosPrint::SetResolution(int BaseDpiX, int BaseDpiY) {
  FBaseDpiX = std::max(1, BaseDpiX);
  FBaseDpiY = std::max(1, BaseDpiY);
  FDpiX = std::max(1, RoundInt(FBaseDpiX * (FZoom / 100.0)));
  FDpiY = std::max(1, RoundInt(FBaseDpiY * (FZoom / 100.0)));
}

void TVxDosPrint::Print(const TPrintFile& File, int AZoom) {
  const int SavedZoom = FZoom;
  TFinally RestoreZoom([&] { FZoom = SavedZoom; });
  SetZoom(AZoom);
  FTarget = nullptr;
  FTargetControl = nullptr;
  BindPrinter(File.Name);
  BeginRender(File, true);
}

void TVxDosPrint::Preview(const TPrintFile& File) {
  std::unique_ptr<TVxDosPrintPreviewForm> Form(NewForm<TVxDosPrintPreviewForm>(nullptr, this));
  Form->Show();
  Form->OpenFile(File);
  Form->Hide();
  Form->UpdateButtons();
  Form->ShowModal();
}

void TVxDosPrint::RenderToImage(const TPrintFile& File, TBitmap* Image, TControl* ImageControl, bool Draw) {
  FTarget = Image;
  FTargetControl = ImageControl;
  BindCanvas(Image->Canvas(), false);
  SetResolution(Image->Canvas()->PixelsPerInchX(), Image->Canvas()->PixelsPerInchY());
  TakeSheet();
  BeginRender(File, Draw);
}

bool TVxDosPrint::FileChanged() const {
  if (!FStream) return false;
  const TFileStamp Now = FileGetStamp(FStream->Handle());
  return Now.Size < 0 || !(Now == FFileStamp);
}

// The recorded pages are offsets into the file as it was rendered: another
// content under them is no page of it.
void TVxDosPrint::CheckFileUnchanged() const {
  if (FileChanged())
    throw EVxDosPrint("A nyomtatási fájl megváltozott, mióta megnyílt: " + FFileName);
}

void TVxDosPrint::RenderPage(int N) {
  if (!FStream || FToPrinter || !FTarget || N < 1 || N > PageCount()) return;
  CheckFileUnchanged();
  SetResolution(FBaseDpiX, FBaseDpiY);
  FDrawPages = true;
  FRecordPages = false;
  FSheetBlank = true;
  FPagePending = true;
  FPages[N - 1]->Restore(this);
  RenderLoop(FPageNo + 1);
}

void TVxDosPrint::PrintRange(int First, int Last) {
  if (!FStream) return;
  TCanvas* SavedCanvas = FCanvas;
  TBitmap* SavedTarget = FTarget;
  TControl* SavedControl = FTargetControl;
  const bool SavedToPrinter = FToPrinter;
  const int SavedZoom = FZoom, SavedBaseX = FBaseDpiX, SavedBaseY = FBaseDpiY;
  TFinally Back([&] {
    FTarget = SavedTarget;
    FTargetControl = SavedControl;
    FZoom = SavedZoom;
    if (SavedCanvas) BindCanvas(SavedCanvas, SavedToPrinter);
    SetResolution(SavedBaseX, SavedBaseY);
  });
  const int Index = std::max(0, First - 1);
  if (Index >= PageCount()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  CheckFileUnchanged();
  FTarget = nullptr;
  FTargetControl = nullptr;
  FZoom = 100;
  BindPrinter(FFileName);
  FDrawPages = FSheetBlank = FPagePending = true;
  FRecordPages = false;
  FPages[Index]->Restore(this);
  RenderLoop(Last);
}

// --- Measures ---

int TVxDosPrint::Scaled(int LineUnits) const { return RoundInt(LineUnits * (FZoom / 100.0)); }

// Pages drawn into an image have the sheet of the printer as it is when the
// file is opened (the printers listed anew), or an A4 sheet where there is
// none; every page after that is drawn without asking the print system.
void TVxDosPrint::TakeSheet() {
  TPrinter* P = Printer();
  P->Refresh();
  if (!HavePrinter()) {
    FSheetInches = {A4WidthInches, A4HeightInches};
    return;
  }
  const double Width = static_cast<double>(P->PageWidth()) / GetDeviceCaps(P->Handle(), LOGPIXELSX);
  const double Height = static_cast<double>(P->PageHeight()) / GetDeviceCaps(P->Handle(), LOGPIXELSY);
  FSheetInches = P->Orientation() == poPortrait ? std::pair(Width, Height) : std::pair(Height, Width);
}

// The printable extent along the page's width or height, in inches: on the
// printer its page (turned when the printer's orientation is not the
// page's), in an image the sheet taken for the file.
double TVxDosPrint::PageInches(bool Height) {
  if (!FToPrinter) return Height == (FOrientation == poPortrait) ? FSheetInches.second : FSheetInches.first;
  TPrinter* P = Printer();
  const bool Turned = P->Orientation() != FOrientation;
  const int Pixels = Height != Turned ? P->PageHeight() : P->PageWidth();
  return static_cast<double>(Pixels) / GetDeviceCaps(P->Handle(), Height ? LOGPIXELSY : LOGPIXELSX);
}

int TVxDosPrint::PrintableWidth() { return RoundInt(PageInches(false) * FDpiX); }
int TVxDosPrint::PrintableHeight() { return RoundInt(PageInches(true) * FDpiY); }
// The sheet's printable height in line units.
int TVxDosPrint::SheetLines() { return RoundInt(PageInches(true) * FBaseDpiY); }

int TVxDosPrint::LeftMarginPx() const {
  const double D = FOrientation == poPortrait ? FDpiX : FDpiY;
  return std::max(0, RoundInt(D / 25.4 * FLeftMargo));
}

int TVxDosPrint::TopMarginPx() const {
  const double D = FOrientation == poPortrait ? FDpiY : FDpiX;
  return std::max(0, RoundInt(D / 25.4 * FTopMargo));
}

// --- Rendering ---

void TVxDosPrint::BeginRender(const TPrintFile& File, bool Draw) {
  FStream.reset();
  FDrawPages = Draw;
  FRecordPages = true;
  FOrientation = poPortrait;
  FCurY = 0;
  FCurX = 0;
  FColAccum = 0;
  FSheetBlank = true;
  FPageNo = 0;
  FPagePending = true;
  FPages.clear();
  FStream = File.Open();
  FFileStamp = FileGetStamp(FStream->Handle());
  FFileName = File.Name;
  FTextFont->SetName(FFontName);
  FTextFont->SetColor(FFontColor);
  FTextFont->SetStyle({});
  FTextFont->SetPitch(fpFixed);
  FTextFont->SetSize(10);
  TextFontChanged();
  if (FToPrinter) Printer()->SetOrientation(poPortrait);
  SetCharsPerInch(10);
  UseTextFont();
  FStartLineHeight = std::max(1, RoundInt(FCanvas->TextHeight("W") * 100.0 / FZoom));
  FLineHeight = FStartLineHeight;
  RenderLoop(-1);
}

void TVxDosPrint::RenderLoop(int LastPage) {
  TPrinter* P = Printer();
  try {
    RunBytes(LastPage);
  } catch (const EPrintSystem&) {
    // Not the file's fault: the same job may print later.
    if (FToPrinter && P->Printing()) P->Abort();
    throw;
  } catch (const Exception& E) {
    if (FToPrinter && P->Printing()) P->Abort();
    const int64_t Offset = std::max<int64_t>(0, FStream->Position() - 1);
    throw EVxDosPrint("A nyomtatási fájl feldolgozása megszakadt (" + FFileName + ", " + std::to_string(Offset) +
                      ". bájt): " + E.Message());
  }
  if (FToPrinter && P->Printing()) P->EndDoc();
}

void TVxDosPrint::RunBytes(int LastPage) {
  const auto& Box = BoxTable();
  TFinally Flush([this] {
    FlushRun();
    FlushLines();
  });
  uint8_t B = FStream->NextChar();
  while (!FStream->Eof()) {
    // Everything but a fitted cell or a box line ends the run of cells drawn
    // so far: lines and text are of one colour, while shades and blocks
    // cover what lies under them.
    if (B == ESC || B == LF || B == FF || B == CR || (Box[B] && IsCellGround(B)) || FProportional || FPagePending)
      FlushRun();
    // Waiting box lines belong to the sheet they were drawn on.
    if (FPagePending) FlushLines();
    switch (B) {
      case ESC:
        HandleEscape();
        break;
      case LF:
        NewLine();
        break;
      case FF:
        FormFeed();
        break;
      case CR:
        FCurX = 0;
        break;
      case SUB:
        break;
      default:
        if (FPagePending && !StartPageAt(LastPage)) return;
        FSheetBlank = false;
        if (!FProportional || Box[B]) KeepLineOnSheet();
        if (FDrawPages) {
          if (Box[B])
            DrawBoxChar(B);
          else if (FProportional)
            WriteProportional(B);
          else
            WriteCell(B);
        }
        AdvanceColumn();
    }
    B = FStream->NextChar();
  }
}

// A page starts at the first byte to be drawn after the last one ended;
// false when it lies beyond LastPage (the render ends there).
bool TVxDosPrint::StartPageAt(int LastPage) {
  TPrinter* P = Printer();
  FPagePending = false;
  ++FPageNo;
  if (LastPage > 0 && FPageNo > LastPage) {
    if (FToPrinter && P->Printing()) P->EndDoc();
    return false;
  }
  if (FToPrinter) {
    // A change of orientation ends the job: each orientation prints as a job of its own.
    if (P->Printing() && P->Orientation() != FOrientation) P->EndDoc();
    if (P->Printing()) {
      P->NewPage();
    } else {
      P->SetOrientation(FOrientation);
      P->BeginDoc();
      SetCharsPerInch(FCpi);
    }
    FCanvasFont = nullptr;  // each page's canvas starts with its own font
  }
  if (FRecordPages) {
    FPages.push_back(std::make_unique<TVxDosPrintPage>(this));
    FDrawPages = FDrawPages && (FToPrinter || FPageNo == 1);
  }
  if (FDrawPages) StartPage();
  if (OnNewPage) OnNewPage(this);
  return true;
}

void TVxDosPrint::StartPage() {
  const int Width = PrintableWidth(), Height = PrintableHeight();
  if (Width != FLastPageWidth || Height != FLastPageHeight) {
    FLastPageWidth = Width;
    FLastPageHeight = Height;
    if (FTarget) {
      FTarget->SetSize(Width, Height);
      if (FTargetControl) FTargetControl->SetBounds(FTargetControl->Left(), FTargetControl->Top(), Width, Height);
    }
    if (OnPageResize) OnPageResize(this, Width, Height);
  }
  TBrush* Brush = FCanvas->Brush();
  if (!FToPrinter) {
    Brush->SetColor(clWhite);
    Brush->SetStyle(bsSolid);
    FCanvas->FillRect(Rect(0, 0, Width, Height));
  }
  Brush->SetStyle(bsClear);
}

// --- Escape sequences ---

void TVxDosPrint::HandleEscape() {
  TVxFileStreamBuff& S = *FStream;
  const uint8_t First = S.PeekChar();
  if (S.Eof()) return;
  if (First >= 0x30 && First <= 0x7E) {  // ESC and one character
    S.NextChar();
    if (First == 'E') Reset();
    return;
  }
  // Anything else but a parameterised character drops the ESC alone.
  if (First < 0x21 || First > 0x2F) return;
  S.NextChar();
  const char Param = static_cast<char>(First);
  char Group = 0;
  if (const uint8_t C = S.PeekChar(); !S.Eof() && C >= 0x60 && C <= 0x7E) {
    Group = static_cast<char>(C);
    S.NextChar();
  }
  for (;;) {
    // The value: an optional sign, digits, an optional fraction.
    double Value = 0, Scale = 0;
    bool Negative = false;
    uint8_t C = S.PeekChar();
    if (!S.Eof() && (C == '+' || C == '-')) {
      Negative = C == '-';
      S.NextChar();
      C = S.PeekChar();
    }
    while (!S.Eof() && ((C >= '0' && C <= '9') || (C == '.' && Scale == 0))) {
      if (C == '.') {
        Scale = 1;
      } else if (Value < 1e9) {  // further digits cannot matter to any setting
        if (Scale > 0) {
          Scale /= 10;
          Value += (C - '0') * Scale;
        } else {
          Value = Value * 10 + (C - '0');
        }
      }
      S.NextChar();
      C = S.PeekChar();
    }
    if (Negative) Value = -Value;
    // The printer language's values lie within +-32767; a longer number
    // stands at the nearer end, so that every conversion of it is defined.
    Value = std::clamp(Value, -kMaxEscapeValue, kMaxEscapeValue);
    // A parameter letter: lower case continues the sequence, upper case ends it.
    if (S.Eof() || C < 0x40 || C > 0x7E || C == 0x5F) return;  // a broken sequence ends before the byte
    S.NextChar();
    const bool Ends = C <= 0x5E;
    const char Final = static_cast<char>(Ends ? C : C - 0x20);
    ApplyEscape(Param, Group, Final, Value);
    if (Ends) {
      // "W" closes a sequence that carries Value bytes of data (raster
      // lines, font headers): they are not text.
      if (Final == 'W' && Value > 0) SkipData(static_cast<int64_t>(Value));
      return;
    }
  }
}

void TVxDosPrint::ApplyEscape(char Param, char Group, char Final, double Value) {
  const int N = static_cast<int>(Value);
  auto Style = [&](TFontStyle Item, bool On) {
    TFontStyles S = FTextFont->Style();
    if (On) S.Include(Item);
    else S.Exclude(Item);
    if (S == FTextFont->Style()) return;
    FTextFont->SetStyle(S);
    TextFontChanged();
  };
  if (Param == '(' && Group == 's') {
    if (Final == 'B' && (N == 0 || N == 3 || N == 7)) Style(fsBold, N != 0);
    // A pitch of 0 or less (or beyond any printer's) is ignored.
    if (Final == 'H' && Value >= kMinCpi && Value <= kMaxCpi) SetCharsPerInch(Value);
  } else if (Param == '&' && Group == 'd') {
    if (Final == '@') Style(fsUnderline, false);
    if (Final == 'D' && (N == 1 || N == 2)) Style(fsUnderline, true);
    if (Final == 'D' && (N == 3 || N == 4)) Style(fsStrikeOut, true);
  } else if (Param == '&' && Group == 'l') {
    // Lines per inch at the target's own resolution; 0 or less is ignored.
    if (Final == 'D' && Value >= kMinLpi && Value <= kMaxLpi) FLineHeight = std::max(1, RoundInt(FBaseDpiY / Value));
    if (Final == 'O' && (N == 0 || N == 1) && Value == N) {
      const TPrinterOrientation O = N == 0 ? poPortrait : poLandscape;
      if (O != FOrientation) {
        FOrientation = O;
        FormFeed();
      }
    }
    if (Final == 'P' && Value >= 0 && Value <= kMaxPageLines) FPageLength = RoundInt(FLineHeight * Value);
  }
}

void TVxDosPrint::SkipData(int64_t Count) {
  while (Count > 0 && !FStream->Eof()) {
    FStream->NextChar();
    --Count;
  }
}

// The printer's reset: the sheet ends, and the settings a file may change
// return to their start values.
void TVxDosPrint::Reset() {
  if (!FSheetBlank) FormFeed();
  FSheetBlank = true;
  FCurY = 0;
  FCurX = 0;
  FColAccum = 0;
  FOrientation = poPortrait;
  FPageLength = 0;
  FLineHeight = FStartLineHeight;
  if (FTextFont->Style() != TFontStyles{}) {
    FTextFont->SetStyle({});
    TextFontChanged();
  }
  SetCharsPerInch(10);
}

// --- Lines, sheets, columns ---

void TVxDosPrint::NewLine() {
  FCurY += FLineHeight;
  if (FCurY > SheetLines()) FormFeed();
}

// A line is never drawn above the sheet: where the band of the line
// position would begin above the sheet's printable area (text before a
// sheet's first LF, in files whose lines end with CR LF, without a top
// margin), the line position moves down to the first one whose band lies on
// the sheet, and the lines after it follow.
void TVxDosPrint::KeepLineOnSheet() {
  if (FCurY >= FLineHeight) return;  // the band lies below the sheet's top
  const int Margin = TopMarginPx();
  auto Top = [&](int Y) { return std::min(Scaled(Y) - Scaled(FLineHeight), Scaled(Y - FLineHeight)) + Margin; };
  if (const int Above = -Top(FCurY); Above > 0) {
    FCurY += static_cast<int>(int64_t{Above} * 100 / FZoom);
    while (Top(FCurY) < 0) ++FCurY;
  }
}

void TVxDosPrint::FormFeed() {
  const int Sheet = SheetLines();
  if (FPageLength > 0)
    FCurY = (FCurY / FPageLength + 1) * FPageLength;
  else
    FCurY = Sheet + FLineHeight + 10000;
  // The next logical page does not fit on the sheet (always so without a
  // page length): a new sheet, unless nothing was drawn on this one.
  if (Sheet + FLineHeight < FCurY + FPageLength) {
    if (!FSheetBlank) FPagePending = true;
    FSheetBlank = true;
    FCurY = 0;
  }
  FCurX = 0;
}

void TVxDosPrint::AdvanceColumn() {
  // The column keeps its fraction: 132 columns at 16.67 characters an inch
  // end where a printer's would.
  if (FCurX == 0) FColAccum = 0;
  FColAccum += FDpiX / FCpi;
  FCurX = RoundInt(FColAccum);
}

// --- Fonts ---

void TVxDosPrint::TextFontChanged() {
  ++FTextFontVersion;
  FTextHeightW = -1;
  if (FCanvasFont == FTextFont.get()) FCanvasFont = nullptr;
}

void TVxDosPrint::UseTextFont() {
  if (FCanvasFont == FTextFont.get()) return;
  FCanvas->SetFont(FTextFont.get());
  FCanvasFont = FTextFont.get();
}

void TVxDosPrint::SetCharsPerInch(double N) {
  FCpi = N;
  UseTextFont();
  auto Fit = [&] {
    // A "W" of no width (ColSpace taking it all) counts as one pixel.
    const int64_t Cell = std::max<int64_t>(1, int64_t{FCanvas->TextWidth("W")} + FColSpace);
    return static_cast<int>(FDpiX / static_cast<double>(Cell));
  };
  auto Resize = [&](int Size) {
    FTextFont->SetSize(Size);
    TextFontChanged();
    UseTextFont();
  };
  // The font ends at the size where N cells of "W" (plus ColSpace) just fit
  // into an inch; sizes beyond a sheet's width end the search.
  while (N < Fit() && FTextFont->Size() < 1000) Resize(FTextFont->Size() + 1);
  while (N > Fit() && FTextFont->Size() > 1) Resize(FTextFont->Size() - 1);
}

TFont* TVxDosPrint::FindCellFont(int W, int Hc) {
  for (auto& C : FCellFonts)
    if (C->TextFontVersion == FTextFontVersion && C->W == W && C->Hc == Hc) return &C->Font;
  return nullptr;
}

void TVxDosPrint::UseCellFont(int W, int Hc) {
  if (TFont* F = FindCellFont(W, Hc)) {
    if (FCanvasFont != F) {
      FCanvas->SetFont(F);
      FCanvasFont = F;
    }
    return;
  }
  // A copy of the text font with the cell's width and height, then scaled so
  // that its "W" measures exactly the cell.
  auto C = std::make_unique<TCellFont>(FTextFontVersion, W, Hc);
  TFont& F = C->Font;
  F.SetPixelsPerInch(FTextFont->PixelsPerInch());
  F.Assign(FTextFont.get());
  F.SetHeight(Hc);
  F.SetWidth(W);
  FCanvas->SetFont(&F);
  const TSize E = FCanvas->TextExtent("W");
  if (E.cx > 0) F.SetWidth(std::max(1, MulDiv(F.Width(), W, E.cx)));
  if (E.cy > 0) F.SetHeight(std::max(1, MulDiv(F.Height(), Hc, E.cy)));
  FCanvas->SetFont(&F);
  FCanvasFont = &F;
  // Few sizes occur in a file; the oldest ones go when the text font changes often.
  if (FCellFonts.size() >= 16) FCellFonts.erase(FCellFonts.begin());
  FCellFonts.push_back(std::move(C));
}

// --- Drawing ---

void TVxDosPrint::WriteCell(uint8_t B) {
  const int W = RoundInt(FDpiX / FCpi);
  const int Height = Scaled(FLineHeight);
  const int Hc = RoundInt(Height / 100.0 * FCharScale);
  if (W < 1 || Hc < 1) return;  // a cell of no size shows nothing
  const int Left = LeftMarginPx() + FCurX;
  const int Top = Scaled(FCurY) - Height + TopMarginPx();
  // The run so far stands in the canvas's font, on its line, left of this cell.
  const bool SameFont = W == FRunW && Hc == FRunHc && FTextFontVersion == FRunFontVersion;
  if (!FRunText.empty() && (!SameFont || Top != FRunTop || Left <= FRunLastLeft)) FlushRun();
  if (FRunText.empty()) {
    UseCellFont(W, Hc);
    FRunFontVersion = FTextFontVersion;
    FRunW = W;
    FRunHc = Hc;
    FRunLeft = Left;
    FRunTop = Top;
  } else {
    FRunDx.back() = Left - FRunLastLeft;
  }
  FRunText += ByteTexts()[B];
  FRunDx.push_back(W);
  FRunLastLeft = Left;
}

void TVxDosPrint::FlushRun() {
  if (FRunText.empty()) return;
  ExtTextOut(FCanvas, FRunLeft, FRunTop, 0, nullptr, FRunText, FRunDx.data());
  FRunText.clear();
  FRunDx.clear();
}

void TVxDosPrint::WriteProportional(uint8_t B) {
  UseTextFont();
  if (FTextHeightW < 0) FTextHeightW = FCanvas->TextHeight("W");
  FCanvas->TextOut(FCurX, Scaled(FCurY) + Scaled(FLineHeight) - FTextHeightW, ByteTexts()[B]);
}

void TVxDosPrint::DrawBoxChar(uint8_t B) {
  // The cell reaches to where the next column starts, so that blocks and
  // lines of neighbouring cells meet although columns keep their fraction.
  const int W = RoundInt((FCurX == 0 ? 0 : FColAccum) + FDpiX / FCpi) - FCurX;
  const int H = Scaled(FLineHeight);
  const int Left = LeftMarginPx() + FCurX;
  const int Top = Scaled(FCurY - FLineHeight) + TopMarginPx();
  if (IsCellGround(B)) FlushLines();  // the lines before it lie under it
  if (B >= 176 && B <= 178) {
    DrawShade(B, Rect(Left, Top, Left + W, Top + H));
    return;
  }
  if (B == 219) {
    // The full block, black; the brush is put back after it, so that the
    // text behind it keeps its clear ground.
    TBrush Saved;
    Saved.Assign(FCanvas->Brush());
    FCanvas->Brush()->SetColor(clBlack);
    FCanvas->Brush()->SetStyle(bsSolid);
    FCanvas->FillRect(Rect(Left, Top, Left + W, Top + H));
    FCanvas->Brush()->Assign(&Saved);
    return;
  }
  const int p = std::max(1, RoundInt(0.26 / (25.4 / FDpiX)));
  if (p != FLineWidth) {
    FlushLines();
    FLineWidth = p;
  }
  const int w2 = W / 2, h2 = H / 2, a = h2 - p, b = h2 + p, l = w2 - p, r = w2 + p;
  const int Xs[] = {0, W, w2, 2 * w2, l, r, r + l, W - w2, -1};
  const int Ys[] = {0, H, h2, a, b, -1, a + H - h2, H - h2};
  for (const TBoxSegment& S : BoxTable()[B]->Segments)
    AddLine(Left + Xs[S.X0_], Top + Ys[S.Y0_], Left + Xs[S.X1_], Top + Ys[S.Y1_]);
}

void TVxDosPrint::UseLinePen() {
  TPen* Pen = FCanvas->Pen();
  Pen->SetColor(FFontColor);
  Pen->SetWidth(FLineWidth);
  Pen->SetStyle(psSolid);
}

// A segment of a box character. One that continues a waiting segment on the
// same row or column joins it, and the joined line is drawn once: the same
// pixels (a wide line covers its whole length with round ends; a line of one
// pixel leaves out its end point), in a fraction of the strokes. Slanted
// segments are drawn at once; lines and text are of one colour, so the order
// in which they are drawn does not matter.
void TVxDosPrint::AddLine(int X0, int Y0, int X1, int Y1) {
  const bool Vertical = X0 == X1 && Y0 != Y1;
  if (!Vertical && Y0 != Y1) {
    UseLinePen();
    FCanvas->MoveTo(X0, Y0);
    FCanvas->LineTo(X1, Y1);
    return;
  }
  const int At = Vertical ? X0 : Y0, From = Vertical ? Y0 : X0, To = Vertical ? Y1 : X1;
  // The pixels the segment covers along its row or column, and how far apart
  // two pieces may lie and still make one line.
  int Lo = std::min(From, To), Hi = std::max(From, To), Gap = 0;
  if (FLineWidth == 1) {
    if (From == To) return;  // a one-pixel line of no length draws nothing
    if (From < To) --Hi;
    else ++Lo;
    Gap = 1;
  }
  for (auto It = FLines.rbegin(); It != FLines.rend(); ++It) {
    if (It->Vertical == Vertical && It->At == At && Lo <= It->Hi + Gap && Hi + Gap >= It->Lo) {
      It->Lo = std::min(It->Lo, Lo);
      It->Hi = std::max(It->Hi, Hi);
      return;
    }
  }
  if (FLines.size() >= 64) FlushLines();
  FLines.push_back({Vertical, At, Lo, Hi});
}

void TVxDosPrint::FlushLines() {
  if (FLines.empty()) return;
  UseLinePen();
  const int End = FLineWidth == 1 ? 1 : 0;  // past the last pixel of a one-pixel line
  for (const TLinePiece& L : FLines) {
    if (L.Vertical) {
      FCanvas->MoveTo(L.At, L.Lo);
      FCanvas->LineTo(L.At, L.Hi + End);
    } else {
      FCanvas->MoveTo(L.Lo, L.At);
      FCanvas->LineTo(L.Hi + End, L.At);
    }
  }
  FLines.clear();
}

// The shades print as light, medium and dark dots in the text colour: a
// pattern of squares about 1/150 inch, a quarter, half or three quarters of
// them set. The brush is put back after the cell.
void TVxDosPrint::DrawShade(uint8_t B, const TRect& Cell) {
  const int Level = B - 176;
  const int Dot = std::max(1, RoundInt(FDpiX / 150));
  std::unique_ptr<TBitmap>& Pattern = FShades[Level];
  if (!Pattern || Pattern->Width() != 4 * Dot || Pattern->Canvas()->Pixels(0, 0) != ColorToRGB(FFontColor)) {
    Pattern = std::make_unique<TBitmap>();
    Pattern->SetSize(4 * Dot, 4 * Dot);
    TCanvas* C = Pattern->Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clWhite);
    C->FillRect(Rect(0, 0, 4 * Dot, 4 * Dot));
    C->Brush()->SetColor(FFontColor);
    // Which of the 4 x 4 squares are set: light 4, medium 8, dark 12.
    static const char* const Masks[3] = {"X...""..X.""X...""..X.", "X.X."".X.X""X.X."".X.X",
                                         "XXX."".XXX""XXX."".XXX"};
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        if (Masks[Level][y * 4 + x] == 'X') C->FillRect(Rect(x * Dot, y * Dot, (x + 1) * Dot, (y + 1) * Dot));
  }
  TBrush Saved;
  Saved.Assign(FCanvas->Brush());
  FCanvas->Brush()->SetBitmap(Pattern.get());
  FCanvas->FillRect(Cell);
  FCanvas->Brush()->Assign(&Saved);
}

// --- Printer selection and stored set-up ---

void SelectPrinterByName(const std::string& Name) {
  if (!HavePrinter()) return;  // nothing to choose from: a print job says so
  TPrinter* P = Printer();
  const int Index = P->Printers()->IndexOf(Name);
  P->SetPrinterIndex(Index);
  if (P->PrinterIndex() < 0) return;
  // Selected once more without settings: the printer's defaults, also when
  // it was the current printer already.
  const std::string Listed = P->Printers()->Strings(P->PrinterIndex());
  std::string Device, Driver, Port, DeviceMode;
  P->GetPrinter(Device, Driver, Port, DeviceMode);
  P->SetPrinter(Listed, Driver, Port, "");
}

void SavePrinterSetup(const std::string& Key, const std::string& ValueName) {
  TPrinterSetup Setup;
  Printer()->GetPrinter(Setup.Device, Setup.Driver, Setup.Port, Setup.DevMode);
  WritePrinterSetup(Key, ValueName, Setup);
}

void LoadPrinterSetup(const std::string& Key, const std::string& ValueName) {
  const std::optional<TPrinterSetup> Setup = ReadPrinterSetup(Key, ValueName);
  if (Setup) Printer()->SetPrinter(Setup->Device, Setup->Driver, Setup->Port, Setup->DevMode);
}

}  // namespace vx
