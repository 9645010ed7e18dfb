// The printer object of the class library: the printers of the machine (the
// CUPS queues, through Qt's print support), the one selected with its
// settings, and print jobs drawn page by page on the printer's canvas.
//
// The canvas draws in device pixels at the device's resolution (600 pixels
// per inch unless a stored set-up says otherwise); its origin is the top-left
// corner of the printable area, PageWidth x PageHeight pixels, which lies on
// the sheet at the physical offset (GetDeviceCaps: LOGPIXELSX/Y, HORZRES,
// VERTRES, PHYSICALWIDTH/HEIGHT, PHYSICALOFFSETX/Y, HORZSIZE, VERTSIZE).
// Its font's Size is in points at that resolution. Outside a job the canvas
// measures text but draws nothing.
//
// Besides the machine's printers there are two targets of our own, with
// printers described by TPrinterSpec: TPdfPrinter writes each job as a PDF
// file, TRecordingPrinter keeps each job's pages as the list of drawing calls
// (ui/CanvasRecording.h) and as pictures. SetPrinter puts one in the place of
// the global printer, so that code printing through Printer() prints there.
//
// Controls print by painting: TWinControl::PaintTo onto a bitmap, which is
// stretched onto the page (StretchDraw, drawn pixel for pixel without
// smoothing), or straight onto the page's canvas at device pixels.
//
// The stored set-up of a printer (GetPrinter / SetPrinter's DeviceMode) is
// our own block: the printer's name, paper, orientation, copies, collation,
// two-sided printing and resolution (layout in Printers.cpp). SetPrinter
// checks every length and value of it and raises EPrinter for a damaged one,
// changing nothing.
//
// Main thread only.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rtl/Exceptions.h"
#include "rtl/Object.h"
#include "ui/CanvasRecording.h"
#include "ui/Graphics.h"

class QPicture;

namespace vx {

class TStrings;
class TStringList;
class TPrinterDriver;
class TPrinterCanvas;

VX_ENUM(TPrinterOrientation, poPortrait, poLandscape);
VX_ENUM(TPrinterDuplex, pdNone, pdLongEdge, pdShortEdge);

// Printer errors, with the class library's texts ("Printing in progress",
// "Printer is not currently printing", "There is no default printer currently
// selected", "Printer index out of range") or a clear one of ours.
VX_DECLARE_EXCEPTION(EPrinter, Exception);

// What kept the print system from taking a job, as against a fault of what
// was drawn: no printer is listed (the server has none), the server cannot
// be reached, the queue the job went to is not there (any more), or the
// server refused the job (a queue that takes no jobs, a server error).
enum TPrintSystemFault { pfNoPrinter, pfUnreachable, pfQueueMissing, pfRefused };

// The print system could not take a job (TPrintSystemFault): the same job
// may print once it is back. The message is the class library's "There is
// no default printer currently selected" where no printer is listed, else
// ours with the server's words (Detail).
class EPrintSystem : public EPrinter {
 public:
  EPrintSystem(TPrintSystemFault Fault, std::string Printer, std::string Detail, std::string Message)
      : EPrinter(std::move(Message)), FFault(Fault), FPrinter(std::move(Printer)), FDetail(std::move(Detail)) {}
  TPrintSystemFault Fault() const noexcept { return FFault; }
  // The queue the job went to (empty where none was listed).
  const std::string& PrinterName() const noexcept { return FPrinter; }
  // The server's own account, code page 1250 (empty where it gave none).
  const std::string& Detail() const noexcept { return FDetail; }

 private:
  TPrintSystemFault FFault;
  std::string FPrinter, FDetail;
};

// A printer of the PDF and recording targets: its name, resolution, paper
// (Qt's page size key: "A4", "A5", "Letter" ...) and the unprintable edges of
// its sheet in millimetres. The targets offer the paper sizes A3, A4, A5,
// B5, Letter, Legal and Executive.
struct TPrinterSpec {
  std::string Name = "Recorder";
  int PixelsPerInch = 600;
  std::string Paper = "A4";
  double MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
};

// A printer's settings: what a job prints with and a stored set-up keeps.
struct TPrinterSettings {
  std::string Printer;
  std::string Paper;
  TPrinterOrientation Orientation = poPortrait;
  int Copies = 1;
  bool Collate = true;
  TPrinterDuplex Duplex = pdNone;
  int PixelsPerInch = 600;
};

class TPrinter : public TObject {
  VX_CLASS(TPrinter, TObject)

 public:
  // The machine's printers: the queues of the CUPS server that CUPS_SERVER
  // (or CUPS's own settings) names.
  TPrinter();
  ~TPrinter() override;
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // --- Printers ---
  // The printers' names, as listed (read when first asked and by Refresh).
  TStrings* Printers();
  // Reads the list again; the selected printer stays selected with its
  // settings while it is listed, else the default printer is.
  void Refresh();
  // The selected printer's place in Printers (-1 when there is none).
  // Setting -1 selects the default printer (CUPS's default, else the first
  // listed; EPrintSystem when none is listed). Selecting another printer
  // takes its default settings; an index outside the list raises EPrinter
  // "Printer index out of range".
  int PrinterIndex();
  void SetPrinterIndex(int Value);

  // --- Settings of the selected printer ---
  // These raise EPrintSystem "There is no default printer currently
  // selected" when no printer is listed; the setters raise EPrinter
  // "Printing in progress" during a job.
  TPrinterOrientation Orientation();
  void SetOrientation(TPrinterOrientation Value);
  // 1 to 9999; other values raise EPrinter.
  int Copies();
  void SetCopies(int Value);
  bool Collate();
  void SetCollate(bool Value);
  TPrinterDuplex Duplex();
  void SetDuplex(TPrinterDuplex Value);
  // The paper, as Qt's page size key ("A4"); PaperNames lists those the
  // printer takes. A paper it does not take raises EPrinter.
  std::string PaperName();
  void SetPaperName(const std::string& Value);
  std::vector<std::string> PaperNames();
  // The name of the job in the spooler (and of the PDF document).
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }

  // --- Jobs ---
  // BeginDoc starts a job on the selected printer with its settings (page 1);
  // NewPage ends the page and starts the next; EndDoc ends the job and hands
  // it to the printer, raising EPrinter when that fails (EPrintSystem when
  // the print system did not take it); Abort drops the job.
  // BeginDoc during a job raises "Printing in progress"; NewPage and EndDoc
  // outside one "Printer is not currently printing". Abort outside a job does
  // nothing.
  void BeginDoc();
  void NewPage();
  void EndDoc();
  void Abort();
  bool Printing() const { return FPrinting; }
  bool Aborted() const { return FAborted; }
  int PageNumber() const { return FPageNumber; }

  // --- Drawing ---
  TCanvas* Canvas();
  // The canvas as device context, for GetDeviceCaps and DrawText.
  HDC Handle() { return Canvas(); }
  // The printable area in device pixels.
  int PageWidth();
  int PageHeight();
  // The font families the printer draws with (those of the screen).
  TStrings* Fonts();

  // --- Stored set-up ---
  // The selected printer's name, driver and port (32 characters and less for
  // the printers of this machine's queues: longer names are cut, the full
  // name is in DeviceMode) and its settings as a block (see the header).
  void GetPrinter(std::string& Device, std::string& Driver, std::string& Port, std::string& DeviceMode);
  // Selects the printer that DeviceMode names (or Device, when DeviceMode is
  // empty or names none); a printer that is not listed gives the default
  // printer. Then its settings: those of DeviceMode that it takes (a paper
  // it does not have keeps its default), or its defaults when DeviceMode is
  // empty. A damaged block raises EPrinter and changes nothing; with no
  // printer listed, EPrintSystem.
  void SetPrinter(const std::string& Device, const std::string& Driver, const std::string& Port,
                  const std::string& DeviceMode);

 protected:
  explicit TPrinter(std::unique_ptr<TPrinterDriver> Driver);
  TPrinterDriver* Driver() const { return FDriver.get(); }

 private:
  void NeedPrinters();
  std::vector<std::string> Names() const;
  TPrinterSettings& Selected();
  void Select(int Index, const std::string* DeviceMode);
  void CheckNotPrinting() const;
  [[noreturn]] void NoPrinter() const;
  void SettingsChanged();
  void AttachPage(QPainter* Painter);

  std::unique_ptr<TPrinterDriver> FDriver;
  std::unique_ptr<TStringList> FPrinters;
  bool FListed = false;
  int FIndex = -1;
  std::optional<TPrinterSettings> FSettings;
  std::unique_ptr<TPrinterCanvas> FCanvas;
  std::string FTitle;
  bool FPrinting = false;
  bool FAborted = false;
  int FPageNumber = 0;
};

// Writes each job as a PDF file "job<N>.pdf" (N from 1) into a folder,
// drawn as a printer of Specs would print it (the first is the default).
// Copies are the printer's business: a PDF holds each page once.
class TPdfPrinter : public TPrinter {
  VX_CLASS(TPdfPrinter, TPrinter)

 public:
  explicit TPdfPrinter(const std::string& Folder, std::vector<TPrinterSpec> Specs = {TPrinterSpec{"PDF"}});
  // The files written so far, in order.
  const std::vector<std::string>& Files() const;
};

// Keeps every job: its settings and its pages, each as the canvas's drawing
// calls and as a picture of everything drawn (PaintTo included).
class TRecordingPrinter : public TPrinter {
  VX_CLASS(TRecordingPrinter, TPrinter)

 public:
  struct TPage {
    TCanvasRecording Calls;
    std::shared_ptr<QPicture> Picture;
  };
  // A job: the settings it printed with, and what came of it.
  struct TJob : TPrinterSettings {
    std::string Title;
    TSize Sheet;      // the sheet in device pixels
    TRect Printable;  // the printable area on it
    bool Ended = false;
    bool Aborted = false;
    std::deque<TPage> Pages;
  };

  explicit TRecordingPrinter(std::vector<TPrinterSpec> Specs = {TPrinterSpec{}});
  const std::deque<TJob>& Jobs() const;
  // The whole record as text: for each job a line with its settings, then
  // each page's calls (TCanvasRecording::Text), then "EndDoc" or "Abort".
  std::string Text() const;
  // A picture of a page of a job (both from 0) as the sheet would come out
  // of the printer, at PixelsPerInch: white paper, the printable area at its
  // offset. Raises EPrinter for a page that was not recorded.
  std::unique_ptr<TBitmap> PageBitmap(size_t Job, size_t Page, int PixelsPerInch) const;
  void Clear();
};

// The global printer object, made at first use (the machine's printers).
TPrinter* Printer();
// Puts NewPrinter in the global printer's place and gives back the one it
// replaces, which the caller then owns (nullptr when none was made yet).
// NewPrinter is owned by the global place from then on.
TPrinter* SetPrinter(TPrinter* NewPrinter);

}  // namespace vx
