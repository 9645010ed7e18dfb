/*
 * Implements the print preview as two layers. TVxDosPrintPreview wraps a renderer and a page
 * bitmap, tracks the current page and turns each navigation, zoom or print request into a renderer
 * call, first checking whether the file changed on disk. The form builds the tool bar, status bar,
 * scroll box and dialogs, creates the preview either at construction (a job's renderer) or lazily
 * on show or open, and listens to it. The preview's OnChange refreshes the page text and OnResize
 * resizes and re-centres the page panel. Button enabled states come only from UpdateButtons, which
 * the form calls after each action.
 */
#include "pagell/ui/VxDosprintPreview.h"

#include <algorithm>
#include <cmath>

#include "rtl/ClassBuilder.h"
#include "rtl/Finally.h"
#include "rtl/StringList.h"
#include "ui/ComCtrls.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/ImgList.h"
#include "ui/Printers.h"

namespace vx {

VX_CLASS_IMPL(TVxDosPrintPreview) {}

// Relies on member declaration order: FOwnRenderer and FOwnImage are built before FRenderer and
// FImage, so .get() already points at the owned object when no renderer or bitmap is passed.
TVxDosPrintPreview::TVxDosPrintPreview(TVxDosPrint* Renderer, TBitmap* Image, TControl* ImageControl)
    : FOwnRenderer(Renderer ? nullptr : std::make_unique<TVxDosPrint>(nullptr)),
      FRenderer(Renderer ? Renderer : FOwnRenderer.get()),
      FOwnImage(Image ? nullptr : std::make_unique<TBitmap>()),
      FImage(Image ? Image : FOwnImage.get()),
      FImageControl(ImageControl) {
  // OnNewPage fires while pages are recorded, so the status page count climbs during the first
  // rendering pass.
  FRenderer->OnNewPage = [this](TObject*) { Changed(); };
  FRenderer->OnPageResize = [this](TObject*, int, int) {
    if (OnResize) OnResize(this);
  };
}

// Only a borrowed renderer is unhooked, because its callbacks capture this; an owned renderer is
// destroyed together with the preview.
TVxDosPrintPreview::~TVxDosPrintPreview() {
  if (!FOwnRenderer) {
    FRenderer->OnNewPage = nullptr;
    FRenderer->OnPageResize = nullptr;
  }
}

void TVxDosPrintPreview::OpenFile(const TPrintFile& File) {
  // Page 1 is made current before rendering, so a failed open does not leave a stale page number
  // behind.
  FCurrentPage = 1;
  // Stored so that FollowFile can render the same file again.
  FFile = File;
  try {
    FRenderer->RenderToImage(File, FImage, FImageControl, true);
  } catch (...) {
    Changed();
    throw;
  }
  Changed();
}

bool TVxDosPrintPreview::FollowFile() {
  if (!FRenderer->FileChanged()) return false;
  if (OnFileChanged) {
    OnFileChanged(this);
  } else {
    // Passes a copy, so the reference OpenFile receives does not alias the FFile it overwrites.
    OpenFile(TPrintFile(FFile));
  }
  return true;
}

void TVxDosPrintPreview::ShowPage(int Page) {
  // Out-of-range requests are ignored: Prior on page 1 asks for page 0, and Last with no pages
  // asks for page 0.
  if (Page < 1 || Page > FRenderer->PageCount()) return;  // the buttons do not offer it
  // A changed file has already been reopened or handed to OnFileChanged, so the requested step is
  // dropped.
  if (FollowFile()) return;
  FCurrentPage = Page;
  FRenderer->RenderPage(FCurrentPage);
  Changed();
}

void TVxDosPrintPreview::First() { ShowPage(1); }
void TVxDosPrintPreview::Prior() { ShowPage(FCurrentPage - 1); }
void TVxDosPrintPreview::Next() { ShowPage(FCurrentPage + 1); }
void TVxDosPrintPreview::Last() { ShowPage(FRenderer->PageCount()); }

void TVxDosPrintPreview::ZoomIn() {
  // Buttons() enforces the limits. From 100 % ZoomIn gives 110; at 250 ZoomIn is disabled, and at
  // 40 ZoomOut is disabled, so zoom stays in MinZoom..MaxZoom.
  if (!Buttons().ZoomIn || FollowFile()) return;
  FRenderer->SetZoom(FRenderer->Zoom() + ZoomStep);
  FRenderer->RenderPage(FCurrentPage);
  Changed();
}

void TVxDosPrintPreview::ZoomOut() {
  if (!Buttons().ZoomOut || FollowFile()) return;
  FRenderer->SetZoom(FRenderer->Zoom() - ZoomStep);
  FRenderer->RenderPage(FCurrentPage);
  Changed();
}

// First and Last of -1 (as PrintAll passes) are handed unchanged to the renderer as the whole-file
// range.
void TVxDosPrintPreview::PrintWith(int Copies, int First, int Last) {
  if (FollowFile()) return;
  TPrinter* P = Printer();
  // None selected: the default printer, or the printer object's error when
  // the machine has none.
  if (P->PrinterIndex() < 0) P->SetPrinterIndex(-1);
  // The renderer is given the name at the printer object's selected index from its printer list.
  FRenderer->SetDefaultPrinter(P->Printers()->Strings(P->PrinterIndex()));
  // Copies is set on the shared printer object, not on the renderer.
  P->SetCopies(Copies);
  FRenderer->PrintRange(First, Last);
}

void TVxDosPrintPreview::PrintAll(int Copies) { PrintWith(Copies, -1, -1); }
void TVxDosPrintPreview::PrintPages(int From, int To, int Copies) { PrintWith(Copies, From, To); }
void TVxDosPrintPreview::PrintSelection(int Copies) { PrintWith(Copies, FCurrentPage, FCurrentPage); }

TVxDosPrintPreview::TButtons TVxDosPrintPreview::Buttons() const {
  // Without a file the page count counts as 0, which disables every page-related control.
  const int Count = FRenderer->HasFile() ? FRenderer->PageCount() : 0;
  const bool Pages = Count > 0;
  TButtons B;
  // First and Prior are off on page 1. Next and Last are on only below the last page; for example
  // page 2 of 5 enables them, while page 5 of 5 or no file disables them.
  B.First = B.Prior = Pages && FCurrentPage != 1;
  B.Next = B.Last = FCurrentPage < Count;
  B.ZoomIn = Pages && FRenderer->Zoom() < MaxZoom;
  B.ZoomOut = Pages && FRenderer->Zoom() > MinZoom;
  B.Print = B.PrinterSetup = B.ImageVisible = Pages;
  return B;
}

std::string TVxDosPrintPreview::PageText() const {
  return "Lap : " + std::to_string(FCurrentPage) + "/" + std::to_string(FRenderer->HasFile() ? FRenderer->PageCount() : 0);
}

std::string TVxDosPrintPreview::ZoomText() const { return "Zoom :" + std::to_string(FRenderer->Zoom()) + " %"; }

// The 32-pixel margin is 16 on each side, matching the image's 16,16 offset inside the panel.
TSize TVxDosPrintPreview::PanelSize() const { return {FImage->Width() + 32, FImage->Height() + 32}; }

// Halves the free space on each axis and clamps it at 0. For a client of 800 x 600 and a panel of
// 500 x 700 this gives (150, 0), so a tall page starts at the top and scrolls.
TPoint TVxDosPrintPreview::PanelPlace(TSize ClientSize, TSize Panel) {
  return {std::max(0, static_cast<int>(std::nearbyint((ClientSize.cx - Panel.cx) / 2.0))),
          std::max(0, static_cast<int>(std::nearbyint((ClientSize.cy - Panel.cy) / 2.0)))};
}

void TVxDosPrintPreview::Changed() {
  if (OnChange) OnChange(this);
}

// --- The window ------------------------------------------------------------------------------

VX_CLASS_IMPL(TVxDosPrintPreviewForm) {}

namespace {

// The tool bar's pictures, 16 x 16 on a fuchsia ground: first, previous,
// next, last, zoom in, zoom out, print, printer set-up, open file.
void DrawToolImages(TImageList* List) {
  List->SetWidth(16);
  List->SetHeight(16);
  // Left draws a triangle pointing left with its tip at X+1; otherwise it points right with its
  // tip at X+5, both spanning rows 3 to 12.
  auto Triangle = [](TCanvas* C, bool Left, int X) {
    C->Polygon(Left ? std::vector<TPoint>{{X + 6, 3}, {X + 6, 12}, {X + 1, 7}}
                    : std::vector<TPoint>{{X, 3}, {X, 12}, {X + 5, 7}});
  };
  // The nine pictures are added in the order of the image indexes 0 to 8 that the form's tool
  // buttons use.
  for (int I = 0; I < 9; ++I) {
    TBitmap B;
    B.SetSize(16, 16);
    TCanvas* C = B.Canvas();
    // The fuchsia ground is the mask colour passed to AddMasked, so it shows as transparent.
    C->Brush()->SetColor(clFuchsia);
    C->FillRect(Rect(0, 0, 16, 16));
    C->Pen()->SetColor(clBlack);
    C->Brush()->SetColor(clNavy);
    switch (I) {
      case 0:
        Triangle(C, true, 5);
        C->FillRect(Rect(3, 3, 5, 13));
        break;
      case 1: Triangle(C, true, 4); break;
      case 2: Triangle(C, false, 6); break;
      case 3:
        Triangle(C, false, 4);
        C->FillRect(Rect(11, 3, 13, 13));
        break;
      case 4:
      case 5:
        // A magnifier.
        C->Brush()->SetColor(clWhite);
        C->Ellipse(1, 1, 12, 12);
        C->Pen()->SetWidth(2);
        C->MoveTo(10, 10);
        C->LineTo(15, 15);
        C->Pen()->SetWidth(1);
        C->Brush()->SetColor(clBlack);
        C->FillRect(Rect(4, 6, 9, 7));
        // Only zoom in gets the vertical bar that turns the minus into a plus.
        if (I == 4) C->FillRect(Rect(6, 4, 7, 9));
        break;
      case 6:
      case 7:
        // A printer: paper, body, tray; the set-up adds a check mark.
        C->Brush()->SetColor(clWhite);
        C->Rectangle(4, 1, 12, 7);
        C->Brush()->SetColor(clSilver);
        C->Rectangle(1, 6, 15, 12);
        C->Brush()->SetColor(clWhite);
        C->Rectangle(4, 10, 12, 15);
        if (I == 7) {
          C->Pen()->SetColor(clRed);
          C->Pen()->SetWidth(2);
          C->MoveTo(5, 12);
          C->LineTo(7, 14);
          C->LineTo(11, 9);
        }
        break;
      case 8:
        // An open folder.
        C->Brush()->SetColor(clYellow);
        C->Polygon({{1, 3}, {6, 3}, {7, 5}, {13, 5}, {13, 13}, {1, 13}});
        C->Brush()->SetColor(clOlive);
        C->Polygon({{1, 13}, {4, 7}, {15, 7}, {13, 13}});
        break;
    }
    List->AddMasked(&B, clFuchsia);
  }
}

}  // namespace

TVxDosPrintPreviewForm::TVxDosPrintPreviewForm(TComponent* AOwner, TVxDosPrint* Renderer) : TForm(AOwner) {
  SetCaption("Preview");
  SetClientSize(760, 560);
  SetPosition(poScreenCenter);
  FImages = new TImageList(this);
  DrawToolImages(FImages);

  ToolBar = new TToolBar(this);
  ToolBar->SetParent(this);
  ToolBar->SetAlign(alTop);
  ToolBar->SetFlat(true);
  ToolBar->SetImages(FImages);
  ToolBar->SetHeight(26);
  // Button wires a tool button to a form method; StepButton below wires one to a preview method
  // instead.
  auto Button = [&](int Image, void (TVxDosPrintPreviewForm::*Do)()) {
    auto* B = new TToolButton(this);
    B->SetParent(ToolBar);
    B->SetImageIndex(Image);
    B->OnClick = [this, Do](TObject*) { (this->*Do)(); };
    return B;
  };
  auto Separator = [&] {
    auto* B = new TToolButton(this);
    B->SetParent(ToolBar);
    B->SetStyle(tbsSeparator);
    B->SetWidth(8);
  };
  auto StepButton = [&](int Image, void (TVxDosPrintPreview::*Do)()) {
    auto* B = new TToolButton(this);
    B->SetParent(ToolBar);
    B->SetImageIndex(Image);
    // Preview steps raise only OnChange (page text), so the enabled states are refreshed here
    // after each step.
    B->OnClick = [this, Do](TObject*) {
      if (!FPreview) return;
      (FPreview.get()->*Do)();
      UpdateButtons();
    };
    return B;
  };
  // Image indexes follow the drawing order in DrawToolImages.
  btnFirst = StepButton(0, &TVxDosPrintPreview::First);
  btnPrior = StepButton(1, &TVxDosPrintPreview::Prior);
  btnNext = StepButton(2, &TVxDosPrintPreview::Next);
  btnLast = StepButton(3, &TVxDosPrintPreview::Last);
  Separator();
  btnZoomIn = StepButton(4, &TVxDosPrintPreview::ZoomIn);
  btnZoomOut = StepButton(5, &TVxDosPrintPreview::ZoomOut);
  Separator();
  btnPrint = Button(6, &TVxDosPrintPreviewForm::PrintClick);
  btnSetup = Button(7, &TVxDosPrintPreviewForm::SetupClick);
  Separator();
  btnOpen = Button(8, &TVxDosPrintPreviewForm::OpenClick);
  Separator();
  // The exit button shows a caption and no image.
  btnExit = new TToolButton(this);
  btnExit->SetParent(ToolBar);
  btnExit->SetCaption("Kilépés");
  btnExit->OnClick = [this](TObject*) { Close(); };

  StatusBar = new TStatusBar(this);
  StatusBar->SetParent(this);
  // Three status panels: the page text (widened later by ShowPageNo), the zoom text, and a third
  // left-aligned panel.
  for (auto [Width, Alignment] : {std::pair{PagePanelWidth, taCenter}, {80, taCenter}, {50, taLeftJustify}}) {
    TStatusPanel* P = StatusBar->Panels()->Add();
    P->SetWidth(Width);
    P->SetAlignment(Alignment);
  }

  ScrollBox = new TScrollBox(this);
  ScrollBox->SetParent(this);
  ScrollBox->SetAlign(alClient);
  // Re-centres the page panel whenever the visible area changes size.
  ScrollBox->OnResize = [this](TObject*) { PlacePanel(); };
  PagePanel = new TPanel(this);
  PagePanel->SetParent(ScrollBox);
  PagePanel->SetBevelOuter(bvNone);
  PagePanel->SetCaption("");
  // 32 x 32 is the empty image plus its margins; PageResized sets the real size.
  PagePanel->SetBounds(0, 0, 32, 32);
  Image = new TImage(this);
  Image->SetParent(PagePanel);
  Image->SetBounds(16, 16, 0, 0);
  // Hidden until UpdateButtons finds pages to show.
  Image->SetVisible(false);

  PrintDialog = new TPrintDialog(this);
  PrintDialog->SetOptions({poPageNums, poSelection});
  // The dialog opens with "selection" preselected, which prints the current page.
  PrintDialog->SetPrintRange(prSelection);
  PrinterSetupDialog = new TPrinterSetupDialog(this);
  OpenDialog = new TOpenDialog(this);
  OpenDialog->SetDefaultExt("lst");
  OpenDialog->SetFilter("Lista file|*.lst|Txt file|*.txt|Minden file|*.*");
  OpenDialog->SetOptions({ofHideReadOnly, ofNoValidate, ofPathMustExist, ofFileMustExist, ofEnableSizing});

  // Without a renderer the preview is created later, in DoShow or OpenFile.
  if (Renderer) Attach(Renderer);
  // With no preview yet, UpdateButtons disables every action and clears the status texts.
  UpdateButtons();
}

TVxDosPrintPreviewForm::~TVxDosPrintPreviewForm() {
  // The preview goes first: it unhooks a job's renderer (and frees its own)
  // while the image it draws into still exists.
  FPreview.reset();
}

void TVxDosPrintPreviewForm::Attach(TVxDosPrint* Renderer) {
  // The window owns the renderer only when the preview makes its own.
  FOwnsRenderer = Renderer == nullptr;
  // The preview draws into the TImage's bitmap and resizes the TImage itself to the page.
  FPreview = std::make_unique<TVxDosPrintPreview>(Renderer, Image->Picture()->Bitmap(), Image);
  FPreview->OnChange = [this](TObject*) { ShowPageNo(); };
  FPreview->OnResize = [this](TObject*) { PageResized(); };
  // A job's file written anew in place is the next job, which the polling
  // shows once it is complete; this window's job is over.
  if (Renderer) FPreview->OnFileChanged = [this](TObject*) { Close(); };
}

void TVxDosPrintPreviewForm::DoShow() {
  // Lazy creation of a free-standing window's own renderer.
  if (!FPreview) Attach(nullptr);
  UpdateButtons();
  TForm::DoShow();
}

void TVxDosPrintPreviewForm::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  // Set after the inherited call, overriding any OnClose choice, so the window always frees
  // itself.
  Action = caFree;
}

void TVxDosPrintPreviewForm::OpenFile(const TPrintFile& File) {
  if (!FPreview) Attach(nullptr);
  // Runs even when OpenFile throws, so the buttons reflect the no-file state.
  TFinally Update([this] { UpdateButtons(); });
  FPreview->OpenFile(File);
}

void TVxDosPrintPreviewForm::UpdateButtons() {
  // A default TButtons has every flag false.
  const TVxDosPrintPreview::TButtons B = FPreview ? FPreview->Buttons() : TVxDosPrintPreview::TButtons{};
  btnFirst->SetEnabled(B.First);
  btnPrior->SetEnabled(B.Prior);
  btnNext->SetEnabled(B.Next);
  btnLast->SetEnabled(B.Last);
  btnZoomIn->SetEnabled(B.ZoomIn);
  btnZoomOut->SetEnabled(B.ZoomOut);
  btnPrint->SetEnabled(B.Print);
  btnSetup->SetEnabled(B.PrinterSetup);
  Image->SetVisible(B.ImageVisible);
  Image->Invalidate();
  ShowPageNo();
  StatusBar->Panels()->Items(1)->SetText(FPreview ? FPreview->ZoomText() : "");
}

void TVxDosPrintPreviewForm::ShowPageNo() {
  TStatusPanel* Panel = StatusBar->Panels()->Items(0);
  Panel->SetText(FPreview ? FPreview->PageText() : "");
  // Wide enough for the longest text of the page count ("Lap : 5660/5660":
  // the digits are equally wide), never narrower than its first 80 pixels.
  const TVxDosPrint* Renderer = FPreview ? FPreview->Renderer() : nullptr;
  // The digit count of the current page total decides the needed width.
  const std::string Count = std::to_string(Renderer && Renderer->HasFile() ? Renderer->PageCount() : 0);
  // The measurement is redone only when the digit count changes. FPageDigits starts at 0, while
  // "0" has one digit, so the first call always measures.
  if (Count.size() == FPageDigits) return;
  FPageDigits = Count.size();
  TBitmap Measure;
  Measure.Canvas()->SetFont(StatusBar->Font());
  // Measures "Lap : N/N" in the status bar's font plus 12 pixels; for example, 5660 pages measures
  // "Lap : 5660/5660".
  Panel->SetWidth(std::max(PagePanelWidth, Measure.Canvas()->TextWidth("Lap : " + Count + "/" + Count) + 12));
}

void TVxDosPrintPreviewForm::PageResized() {
  const TSize Size = FPreview->PanelSize();
  // Keeps the current position and changes only the size; PlacePanel then centres it.
  PagePanel->SetBounds(PagePanel->Left(), PagePanel->Top(), Size.cx, Size.cy);
  PlacePanel();
}

void TVxDosPrintPreviewForm::PlacePanel() {
  const TRect Client = ScrollBox->ClientRect();
  const TPoint At = TVxDosPrintPreview::PanelPlace({Client.Width(), Client.Height()},
                                                   {PagePanel->Width(), PagePanel->Height()});
  PagePanel->SetBounds(At.X, At.Y, PagePanel->Width(), PagePanel->Height());
}

void TVxDosPrintPreviewForm::PrintClick() {
  if (!FPreview) return;
  // A changed file was reopened or closed the window instead, so the buttons are refreshed and
  // nothing is printed.
  if (FPreview->FollowFile()) {
    UpdateButtons();
    return;
  }
  const int Count = FPreview->Renderer()->PageCount();
  PrintDialog->SetMinPage(1);
  PrintDialog->SetMaxPage(Count);
  // Both range ends default to the current page.
  PrintDialog->SetFromPage(FPreview->CurrentPage());
  PrintDialog->SetToPage(FPreview->CurrentPage());
  if (!PrintDialog->Execute()) return;
  // Copies are read from the printer object after the dialog and clamped to at least 1.
  const int Copies = std::max(1, Printer()->Copies());
  switch (PrintDialog->PrintRange()) {
    case prAllPages: FPreview->PrintAll(Copies); break;
    case prPageNums: FPreview->PrintPages(PrintDialog->FromPage(), PrintDialog->ToPage(), Copies); break;
    case prSelection: FPreview->PrintSelection(Copies); break;
  }
}

void TVxDosPrintPreviewForm::SetupClick() { PrinterSetupDialog->Execute(); }

void TVxDosPrintPreviewForm::OpenClick() {
  if (!OpenDialog->Execute()) return;
  // OpenFile refreshes the buttons even when the file cannot be opened; its exception then
  // propagates from here.
  OpenFile(OpenDialog->FileName());
}

}  // namespace vx
