// What the print preview window does, apart from its controls: the pages of a
// print file as one page image at a chosen zoom, stepping through them, the
// enabled state of each tool-bar action and the status texts, and printing
// all pages, a range or the current page. The window ("Preview") shows the
// image in a borderless panel 32 pixels larger, centred in its scroll box,
// and calls these actions from its buttons and dialogs.
//
// It works with the renderer of a print job (which stays the caller's) or
// with one of its own with the renderer's defaults.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "pagell/ui/VxDosprint.h"
#include "rtl/Types.h"
#include "ui/Forms.h"

namespace vx {

class TToolBar;
class TToolButton;
class TScrollBox;
class TPanel;
class TImage;
class TStatusBar;
class TImageList;
class TPrintDialog;
class TPrinterSetupDialog;
class TOpenDialog;

class TVxDosPrintPreview : public TObject {
  VX_CLASS(TVxDosPrintPreview, TObject)

 public:
  // Zoom steps of the tool bar's buttons and their limits.
  static constexpr int ZoomStep = 10, MinZoom = 40, MaxZoom = 250;

  // Renderer: a job's renderer, hooked to this preview; nullptr: a renderer
  // of its own with the default settings. Image: the bitmap the pages are
  // drawn into (nullptr: one of its own); ImageControl, when given, takes
  // the page's size.
  explicit TVxDosPrintPreview(TVxDosPrint* Renderer = nullptr, TBitmap* Image = nullptr,
                              TControl* ImageControl = nullptr);
  ~TVxDosPrintPreview() override;
  TVxDosPrintPreview(const TVxDosPrintPreview&) = delete;
  TVxDosPrintPreview& operator=(const TVxDosPrintPreview&) = delete;

  TVxDosPrint* Renderer() const { return FRenderer; }
  // The page image (the window's TImage shows it).
  TBitmap* PageImage() const { return FImage; }
  int CurrentPage() const { return FCurrentPage; }

  // Renders the file: page 1 drawn, every page recorded, page 1 current.
  // The stream's error when it cannot be opened; then no file is open and
  // nothing can be shown or printed until another one is.
  void OpenFile(const TPrintFile& File);
  // Before a step: when the file was written in place since it was
  // rendered (its pages are not what was recorded), OnFileChanged when it
  // is set (a job's window closes: the new content is the next job), else
  // the file is rendered anew (page 1 shown). True then, and the step is
  // not taken: the picture and the status always show the same page.
  bool FollowFile();
  // The tool bar's steps (each after FollowFile); each draws the new
  // current page.
  void First();
  void Prior();
  void Next();
  void Last();
  void ZoomIn();
  void ZoomOut();
  // Printing as the print dialog asks, on the printer object's selected
  // printer with Copies copies: every page to the end of the file, pages
  // From to To, or the current page. The pages are drawn again from their
  // snapshots at 100 %; the preview's zoom does not matter.
  void PrintAll(int Copies);
  void PrintPages(int From, int To, int Copies);
  void PrintSelection(int Copies);

  // What the controls show.
  struct TButtons {
    bool First = false, Prior = false, Next = false, Last = false;
    bool ZoomIn = false, ZoomOut = false, Print = false, PrinterSetup = false;
    bool ImageVisible = false;
    bool operator==(const TButtons&) const = default;
  };
  TButtons Buttons() const;
  // "Lap : 2/5" and "Zoom :100 %": the status bar's first two panels.
  std::string PageText() const;
  std::string ZoomText() const;
  // The panel that holds the image: 32 pixels wider and higher.
  TSize PanelSize() const;
  // Where the panel lies in a scroll box's client area: centred, never
  // beyond its top-left corner.
  static TPoint PanelPlace(TSize ClientSize, TSize Panel);

  // After every change of what the controls show (also while the first pass
  // records pages, so that the page count counts up).
  TNotifyEvent OnChange;
  // The page image changed size (a page of another size or zoom).
  TNotifyEvent OnResize;
  // See FollowFile.
  TNotifyEvent OnFileChanged;

 private:
  void ShowPage(int Page);
  void PrintWith(int Copies, int First, int Last);
  void Changed();

  std::unique_ptr<TVxDosPrint> FOwnRenderer;
  TVxDosPrint* FRenderer;
  std::unique_ptr<TBitmap> FOwnImage;
  TBitmap* FImage;
  TControl* FImageControl;
  TPrintFile FFile{""};  // the file opened last
  int FCurrentPage = 1;
};

// The preview window ("Preview"): a flat tool bar (first, previous, next and
// last page, zoom in and out, print, printer set-up, open file, "Kilépés"),
// the page image in a borderless panel centred in a scroll box, and a status
// bar with the page and the zoom. Closing always frees the window (and a
// renderer of its own with it).
//
// Two ways of use: TVxDosPrint::Preview shows it modally over a job's
// renderer; free-standing (the tray menu's "Preview", the settings window's
// "File megnyitás :") it is created without a renderer and shown, and makes
// one of its own with the renderer's defaults when it first shows; the user
// opens files in it.
class TVxDosPrintPreviewForm : public TForm {
  VX_CLASS(TVxDosPrintPreviewForm, TForm)

 public:
  // Renderer: the job's renderer, which stays the caller's; nullptr: the
  // window makes one of its own when it shows.
  explicit TVxDosPrintPreviewForm(TComponent* AOwner, TVxDosPrint* Renderer = nullptr);
  ~TVxDosPrintPreviewForm() override;

  // The preview's behaviour (nullptr until the window has a renderer).
  TVxDosPrintPreview* Preview() const { return FPreview.get(); }
  TVxDosPrint* Renderer() const { return FPreview ? FPreview->Renderer() : nullptr; }
  bool OwnsRenderer() const { return FOwnsRenderer; }
  int CurrentPage() const { return FPreview ? FPreview->CurrentPage() : 1; }
  // Renders a file into the window: page 1 shown, every page recorded. The
  // stream's error when it cannot be opened.
  void OpenFile(const TPrintFile& File);
  // Buttons and status from the preview's state.
  void UpdateButtons();

  TToolBar* ToolBar = nullptr;
  TToolButton *btnFirst = nullptr, *btnPrior = nullptr, *btnNext = nullptr, *btnLast = nullptr;
  TToolButton *btnZoomIn = nullptr, *btnZoomOut = nullptr, *btnPrint = nullptr, *btnSetup = nullptr;
  TToolButton *btnOpen = nullptr, *btnExit = nullptr;
  TScrollBox* ScrollBox = nullptr;
  TPanel* PagePanel = nullptr;
  TImage* Image = nullptr;
  TStatusBar* StatusBar = nullptr;
  TPrintDialog* PrintDialog = nullptr;
  TPrinterSetupDialog* PrinterSetupDialog = nullptr;
  TOpenDialog* OpenDialog = nullptr;

 protected:
  void DoShow() override;
  void DoClose(TCloseAction& Action) override;

 private:
  void Attach(TVxDosPrint* Renderer);
  void ShowPageNo();
  void PageResized();
  void PlacePanel();
  void PrintClick();
  void SetupClick();
  void OpenClick();

  // The status bar's first panel: its width at least, and the digits of the
  // page count it was last made wide enough for.
  static constexpr int PagePanelWidth = 80;
  size_t FPageDigits = 0;

  std::unique_ptr<TVxDosPrintPreview> FPreview;
  bool FOwnsRenderer = true;
  TImageList* FImages = nullptr;
};

}  // namespace vx
