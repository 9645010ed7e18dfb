// TPrinter over Qt's print support, and its PDF and recording targets.
#include "ui/Printers.h"

#include <cups/cups.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/StringList.h"
#include "ui/Forms.h"
#include "ui/QtBridge.h"

namespace vx {

namespace {

// Message texts of the EPrinter exceptions raised below.
const char* const SPrinting = "Printing in progress";
const char* const SNotPrinting = "Printer is not currently printing";
const char* const SNoDefaultPrinter = "There is no default printer currently selected";
const char* const SPrinterIndexError = "Printer index out of range";

// Bounds both SetCopies and the copies field of a stored set-up.
constexpr int MaxCopies = 9999;
// The starting resolution of the printer canvas and of an empty TPageGeometry; MinPixelsPerInch
// and MaxPixelsPerInch bound stored resolutions and clamp a spec's.
constexpr int DefaultPixelsPerInch = 600;
constexpr int MinPixelsPerInch = 72;
constexpr int MaxPixelsPerInch = 4800;

// Where the printable area lies on the sheet, in device pixels.
struct TPageGeometry {
  // Sheet is the whole page and Printable the paint area in the sheet's pixels, so Printable.Left
  // and Top are the unprintable edges. For example, a 5 mm left edge at 600 ppi gives a Left of
  // about 118.
  int PixelsPerInch = DefaultPixelsPerInch;
  TSize Sheet;
  TRect Printable;
};

// Both rectangles are taken at the same resolution, so Printable lies inside Sheet in the same
// pixel units.
TPageGeometry GeometryOf(const QPageLayout& Layout, int PixelsPerInch) {
  QRect Full = Layout.fullRectPixels(PixelsPerInch);
  QRect Paint = Layout.paintRectPixels(PixelsPerInch);
  return {PixelsPerInch, {Full.width(), Full.height()}, FromQRect(Paint)};
}

// --- The stored set-up's block --------------------------------------------------------------------------
//
// All numbers little-endian:
//   offset  size  field
//        0     4  "VXDM"
//        4     2  format version, 1
//        6     2  F, the number of fields
//        8        F fields, each: a 2-byte tag, a 2-byte length L, L bytes of value
// Fields (a field that is missing keeps the printer's default; a field of
// an unknown tag is passed over, so that later writers may add some):
//   1 printer name   text, 1 to 255 bytes (code page 1250, no zero byte)
//   2 paper          text, 1 to 64 bytes (Qt's page size key)
//   3 orientation    1 byte: 0 portrait, 1 landscape
//   4 copies         2 bytes: 1 to 9999
//   5 collate        1 byte: 0 or 1
//   6 duplex         1 byte: 0 none, 1 long edge, 2 short edge
//   7 resolution     2 bytes: pixels per inch, 72 to 4800
// A block with any other magic, version, a field that runs past the end, a
// field of a known tag with another length or a value out of range, a tag
// given twice, or bytes after the last field is damaged.

enum TModeTag : uint16_t { mtPrinter = 1, mtPaper, mtOrientation, mtCopies, mtCollate, mtDuplex, mtResolution };

// Each field stays empty when the block lacks it, and Select then keeps the printer's default for
// it.
struct TStoredMode {
  std::optional<std::string> Printer, Paper;
  std::optional<TPrinterOrientation> Orientation;
  std::optional<int> Copies;
  std::optional<bool> Collate;
  std::optional<TPrinterDuplex> Duplex;
  std::optional<int> PixelsPerInch;
};

// Writes the low byte first; for example, 600 (0x258) is written as 0x58 then 0x02.
void PutU16(std::string& S, unsigned V) {
  S += static_cast<char>(V & 0xFF);
  S += static_cast<char>((V >> 8) & 0xFF);
}

// The length must fit in 16 bits; the callers cut texts to 255 and 64 bytes and every other value
// is one or two bytes.
void PutField(std::string& S, TModeTag Tag, const std::string& Value) {
  PutU16(S, Tag);
  PutU16(S, static_cast<unsigned>(Value.size()));
  S += Value;
}

std::string U16Value(unsigned V) {
  std::string S;
  PutU16(S, V);
  return S;
}

// Always writes all seven fields in tag order, so the count is a fixed 7. Enum values go out as
// their single byte, and copies and resolution as two bytes.
std::string EncodeMode(const TPrinterSettings& M) {
  std::string S = "VXDM";
  PutU16(S, 1);
  PutU16(S, 7);
  PutField(S, mtPrinter, M.Printer.substr(0, 255));
  PutField(S, mtPaper, M.Paper.substr(0, 64));
  PutField(S, mtOrientation, std::string(1, static_cast<char>(M.Orientation)));
  PutField(S, mtCopies, U16Value(static_cast<unsigned>(M.Copies)));
  PutField(S, mtCollate, std::string(1, static_cast<char>(M.Collate ? 1 : 0)));
  PutField(S, mtDuplex, std::string(1, static_cast<char>(M.Duplex)));
  PutField(S, mtResolution, U16Value(static_cast<unsigned>(M.PixelsPerInch)));
  return S;
}

// Every decoding failure ends here before anything is assigned, so a damaged block leaves the
// current selection as it was.
[[noreturn]] void Damaged(const std::string& What) {
  throw EPrinter("The stored printer set-up is damaged (" + What + "); the set-up was not restored");
}

TStoredMode DecodeMode(std::string_view B) {
  // Reads two bytes at At; the callers check first that both bytes lie inside B.
  auto U16 = [&](size_t At) {
    return static_cast<unsigned>(static_cast<uint8_t>(B[At])) | (static_cast<unsigned>(static_cast<uint8_t>(B[At + 1])) << 8);
  };
  // The head takes 8 bytes: the 4-byte magic, the version and the field count.
  if (B.size() < 8) Damaged("shorter than its head");
  if (B.substr(0, 4) != "VXDM") Damaged("not a printer set-up");
  if (U16(4) != 1) Damaged("format version " + std::to_string(U16(4)) + " is not known");
  unsigned Count = U16(6);
  TStoredMode M;
  std::vector<unsigned> Seen;
  size_t At = 8;
  for (unsigned i = 0; i < Count; ++i) {
    // Written as B.size() - At so it cannot overflow; At never passes B.size(), because each
    // advance is checked first.
    if (B.size() - At < 4) Damaged("field " + std::to_string(i + 1) + " runs past the end");
    unsigned Tag = U16(At), Length = U16(At + 2);
    At += 4;
    if (B.size() - At < Length) Damaged("field " + std::to_string(i + 1) + " runs past the end");
    std::string_view V = B.substr(At, Length);
    At += Length;
    // The duplicate check also covers unknown tags, so a tag given twice is damage even when it is
    // otherwise passed over.
    if (std::find(Seen.begin(), Seen.end(), Tag) != Seen.end()) Damaged("field " + std::to_string(Tag) + " given twice");
    Seen.push_back(Tag);
    auto Text = [&](size_t Max, const char* Name) {
      if (V.empty() || V.size() > Max || V.find('\0') != std::string_view::npos) Damaged(std::string("bad ") + Name);
      return std::string(V);
    };
    auto Number = [&](size_t Size, unsigned Min, unsigned Max, const char* Name) {
      if (V.size() != Size) Damaged(std::string("bad ") + Name);
      // At has already moved past the value, so At - Length is its start. For example, a copies
      // field at offset 8 has its tag at 8, its length at 10 and its value at 12; At is then 14
      // and At - Length is 12.
      unsigned N = Size == 1 ? static_cast<uint8_t>(V[0]) : U16(At - Length);
      if (N < Min || N > Max) Damaged(std::string("bad ") + Name);
      return static_cast<int>(N);
    };
    switch (Tag) {
      case mtPrinter: M.Printer = Text(255, "printer name"); break;
      case mtPaper: M.Paper = Text(64, "paper"); break;
      case mtOrientation: M.Orientation = static_cast<TPrinterOrientation>(Number(1, 0, 1, "orientation")); break;
      case mtCopies: M.Copies = Number(2, 1, MaxCopies, "copies"); break;
      case mtCollate: M.Collate = Number(1, 0, 1, "collation") != 0; break;
      case mtDuplex: M.Duplex = static_cast<TPrinterDuplex>(Number(1, 0, 2, "two-sided printing")); break;
      case mtResolution: M.PixelsPerInch = Number(2, MinPixelsPerInch, MaxPixelsPerInch, "resolution"); break;
      // An unknown tag's value has already been bounds-checked and skipped.
      default: break;
    }
  }
  // Also catches a count smaller than the number of fields actually present.
  if (At != B.size()) Damaged("bytes after its last field");
  return M;
}

// --- Paper ------------------------------------------------------------------------------------------------

// The papers of the PDF and recording targets.
const QPageSize::PageSizeId TargetPapers[] = {QPageSize::A3,     QPageSize::A4,    QPageSize::A5,
                                              QPageSize::B5,     QPageSize::Letter, QPageSize::Legal,
                                              QPageSize::Executive};

// Compares the exact Qt key, such as "A4"; a key outside the target list gives nullopt.
std::optional<QPageSize> TargetPaper(const std::string& Key) {
  for (QPageSize::PageSizeId Id : TargetPapers)
    if (QPageSize(Id).key() == ToQString(Key)) return QPageSize(Id);
  return std::nullopt;
}

// A printer description's unprintable edges in the orientation of the page: landscape is the sheet
// turned a quarter anticlockwise (its top edge becomes the left edge).
QMarginsF SpecMargins(const TPrinterSpec& Spec, TPrinterOrientation Orientation) {
  // Example: edges left 5, top 10, right 5, bottom 15 become left 10, top 5, right 15, bottom 5 in
  // landscape.
  if (Orientation == poLandscape)
    return QMarginsF(Spec.MarginTop, Spec.MarginRight, Spec.MarginBottom, Spec.MarginLeft);
  return QMarginsF(Spec.MarginLeft, Spec.MarginTop, Spec.MarginRight, Spec.MarginBottom);
}

// A paper outside the target list falls back to A4; the spec's edges are taken as millimetres.
QPageLayout SpecLayout(const TPrinterSpec& Spec, const TPrinterSettings& M) {
  QPageSize Size = TargetPaper(M.Paper).value_or(QPageSize(QPageSize::A4));
  QPageLayout::Orientation O = M.Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
  return QPageLayout(Size, O, SpecMargins(Spec, M.Orientation), QPageLayout::Millimeter);
}

}  // namespace

// --- Drivers ------------------------------------------------------------------------------------------------

// Where the printer object's printers and pages come from and go to.
class TPrinterDriver {
 public:
  virtual ~TPrinterDriver() = default;
  // The printers' names and which of them is the default (-1: none).
  virtual std::vector<std::string> List() = 0;
  // Answers -1 when there are no printers.
  virtual int DefaultIndex(const std::vector<std::string>& Names) = 0;
  virtual std::string DriverName() const = 0;
  virtual std::string Port() const = 0;
  virtual std::vector<std::string> Papers(const std::string& Printer) = 0;
  virtual TPrinterSettings DefaultSettings(const std::string& Printer) = 0;
  // The page geometry that the settings would give, without starting a job; the canvas sizes come
  // from it.
  virtual TPageGeometry Geometry(const TPrinterSettings& M) = 0;
  // A job: the painter of its first page, of each next page; EndJob hands
  // the job over. Failures raise EPrinter.
  virtual QPainter* BeginJob(const TPrinterSettings& M, const std::string& Title) = 0;
  virtual QPainter* NewPage() = 0;
  virtual void EndJob() = 0;
  // Drops the job; never raises.
  virtual void AbortJob() = 0;
  // Whether the printers' server answers (asked when it lists none).
  virtual bool Reachable() { return true; }
  // The recorder of the page being drawn, for the recording target.
  virtual TCanvasRecorder* PageRecorder() { return nullptr; }
};

namespace {

// Printers behind a QPrinter: the CUPS queues, and the PDF target.
class TQtPrinterDriver : public TPrinterDriver {
 public:
  // A throwaway QPrinter, prepared exactly as BeginJob prepares one, so the canvas's sizes match
  // those of a later job.
  TPageGeometry Geometry(const TPrinterSettings& M) override {
    QPrinter P(QPrinter::HighResolution);
    Prepare(P, M);
    return GeometryOf(P.pageLayout(), P.resolution());
  }

  QPainter* BeginJob(const TPrinterSettings& M, const std::string& Title) override {
    FJob = std::make_unique<QPrinter>(QPrinter::HighResolution);
    Prepare(*FJob, M);
    FJob->setDocName(ToQString(Title));
    // Lets the driver redirect the output, for CUPS into a temporary PDF, before painting begins.
    StartOutput(*FJob, M, Title);
    // On failure, the printer and the driver's output are dropped and EPrinter is raised with the
    // driver's own text.
    if (!FPainter.begin(FJob.get())) {
      FJob.reset();
      std::string Why = FailureText();
      OutputDropped();
      throw EPrinter(Why);
    }
    return &FPainter;
  }

  QPainter* NewPage() override {
    if (!FJob->newPage()) throw EPrinter("The printer could not start a new page");
    return &FPainter;
  }

  void EndJob() override {
    // The job fails when end() fails or the printer reports an error. FJob is reset either way, so
    // the driver is ready for the next job.
    bool Ended = FPainter.end();
    bool Failed = !Ended || FJob->printerState() == QPrinter::Error;
    FJob.reset();
    if (Failed) {
      OutputDropped();
      throw EPrinter(FailureText());
    }
    // For CUPS this is the point where the file is submitted, and it may raise EPrintSystem
    // itself.
    OutputDone();
  }

  void AbortJob() override {
    FJob->abort();
    // The painter may not be active, so it is ended only when it is.
    if (FPainter.isActive()) FPainter.end();
    FJob.reset();
    OutputDropped();
  }

 protected:
  // Points the printer at its target (a queue, a file).
  virtual void Target(QPrinter& P, const TPrinterSettings& M) = 0;
  // Sets the unprintable edges of the page set up in P as its margins.
  virtual void SetMargins(QPrinter& P, const TPrinterSettings& M) = 0;
  virtual void StartOutput(QPrinter&, const TPrinterSettings&, const std::string&) {}
  virtual void OutputDone() {}
  virtual void OutputDropped() {}
  // Why the job's output could not be made.
  virtual std::string FailureText() = 0;
  virtual std::optional<QPageSize> Paper(const std::string& Printer, const std::string& Key) = 0;

 private:
  // Target runs first because, for CUPS, the queue decides the papers and minimum edges.
  // SetMargins runs last because it reads the layout that the page size and orientation just set.
  // An unknown paper leaves the printer's current size.
  void Prepare(QPrinter& P, const TPrinterSettings& M) {
    Target(P, M);
    P.setResolution(M.PixelsPerInch);
    if (std::optional<QPageSize> Size = Paper(M.Printer, M.Paper)) P.setPageSize(*Size);
    P.setPageOrientation(M.Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Not full page: the painter's origin sits at the printable area's corner.
    P.setFullPage(false);
    SetMargins(P, M);
    P.setCopyCount(M.Copies);
    P.setCollateCopies(M.Collate);
    P.setDuplex(M.Duplex == pdLongEdge    ? QPrinter::DuplexLongSide
                : M.Duplex == pdShortEdge ? QPrinter::DuplexShortSide
                                          : QPrinter::DuplexNone);
  }

  std::unique_ptr<QPrinter> FJob;
  QPainter FPainter;
};

// The CUPS queues, with the edges their devices cannot print on.
//
// A job is drawn into a PDF file of our own and handed to CUPS only at its
// end, so that a dropped job never reaches the printer (Qt's own CUPS output
// cannot be called back) and a refusal is reported.
class TCupsDriver : public TQtPrinterDriver {
 public:
  std::vector<std::string> List() override {
    EnsureQtApplication();
    std::vector<std::string> Names;
    for (const QString& N : QPrinterInfo::availablePrinterNames()) Names.push_back(FromQString(N));
    return Names;
  }

  int DefaultIndex(const std::vector<std::string>& Names) override {
    std::string Default = FromQString(QPrinterInfo::defaultPrinterName());
    auto It = std::find(Names.begin(), Names.end(), Default);
    if (It != Names.end()) return static_cast<int>(It - Names.begin());
    return Names.empty() ? -1 : 0;  // no default set: the first queue
  }

  std::string DriverName() const override { return "CUPS"; }
  std::string Port() const override { return "CUPS:"; }

  bool Reachable() override {
    // A blocking probe of the configured CUPS server with a 5000 ms timeout; the connection is
    // closed at once.
    http_t* Http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!Http) return false;
    httpClose(Http);
    return true;
  }

  // The queue's supported sizes as Qt page-size keys; an unknown queue gives an empty list.
  std::vector<std::string> Papers(const std::string& Printer) override {
    std::vector<std::string> Keys;
    for (const QPageSize& S : QPrinterInfo::printerInfo(ToQString(Printer)).supportedPageSizes())
      Keys.push_back(FromQString(S.key()));
    return Keys;
  }

  // Only the name, paper and duplex mode come from the queue; the other fields stay as
  // TPrinterSettings constructs them.
  TPrinterSettings DefaultSettings(const std::string& Printer) override {
    QPrinterInfo Info = QPrinterInfo::printerInfo(ToQString(Printer));
    TPrinterSettings M;
    M.Printer = Printer;
    M.Paper = FromQString(Info.defaultPageSize().key());
    if (M.Paper.empty()) M.Paper = "A4";
    switch (Info.defaultDuplexMode()) {
      case QPrinter::DuplexLongSide: M.Duplex = pdLongEdge; break;
      case QPrinter::DuplexShortSide: M.Duplex = pdShortEdge; break;
      default: M.Duplex = pdNone; break;
    }
    return M;
  }

 protected:
  void Target(QPrinter& P, const TPrinterSettings& M) override { P.setPrinterName(ToQString(M.Printer)); }
  void SetMargins(QPrinter& P, const TPrinterSettings&) override {
    // The device's minimum edges, in the layout's own units.
    P.setPageMargins(P.pageLayout().minimumMargins(), P.pageLayout().units());
  }
  std::optional<QPageSize> Paper(const std::string& Printer, const std::string& Key) override {
    for (const QPageSize& S : QPrinterInfo::printerInfo(ToQString(Printer)).supportedPageSizes())
      if (S.key() == ToQString(Key)) return S;
    return std::nullopt;
  }

  // The layout and resolution are read before the output format is switched and put back after, so
  // the PDF page keeps the queue's size, edges and resolution.
  void StartOutput(QPrinter& P, const TPrinterSettings& M, const std::string& Title) override {
    // The queue's page as it was set up, drawn into a private file.
    QPageLayout Layout = P.pageLayout();
    int Resolution = P.resolution();
    // Opening creates the file with the Xs replaced and fixes its name; it is closed again so that
    // QPrinter can write it. The file is deleted when FFile lets it go.
    FFile = std::make_unique<QTemporaryFile>(QDir::tempPath() + "/vx-print-XXXXXX.pdf");
    if (!FFile->open()) throw EPrinter("The print job could not be started: " + FromQString(FFile->errorString()));
    FFile->close();
    P.setOutputFormat(QPrinter::PdfFormat);
    P.setOutputFileName(FFile->fileName());
    P.setResolution(Resolution);
    P.setPageLayout(Layout);
    // Kept for OutputDone, which submits the file after the painter has ended.
    FMode = M;
    FTitle = Title;
  }

  void OutputDone() override {
    // Moved into a local so the temporary file goes away when this returns or throws, and FFile is
    // empty for the next job.
    std::unique_ptr<QTemporaryFile> File = std::move(FFile);
    cups_option_t* Options = nullptr;
    int Count = 0;
    // Each cupsAddOption returns the grown count, which the next call needs.
    Count = cupsAddOption("copies", std::to_string(FMode.Copies).c_str(), Count, &Options);
    Count = cupsAddOption("collate", FMode.Collate ? "true" : "false", Count, &Options);
    Count = cupsAddOption("sides",
                          FMode.Duplex == pdLongEdge    ? "two-sided-long-edge"
                          : FMode.Duplex == pdShortEdge ? "two-sided-short-edge"
                                                        : "one-sided",
                          Count, &Options);
    // Paper, printer and title are converted to UTF-8 for CUPS.
    Count = cupsAddOption("media", AnsiToUtf8(FMode.Paper).c_str(), Count, &Options);
    int Job = cupsPrintFile(AnsiToUtf8(FMode.Printer).c_str(), File->fileName().toLocal8Bit().constData(),
                            AnsiToUtf8(FTitle).c_str(), Count, Options);
    cupsFreeOptions(Count, Options);
    // cupsPrintFile answers the new job's id, 0 when it failed.
    if (Job != 0) return;
    // Which way, as the server stands now (libcups's status does not tell
    // a server or queue that went from other failures).
    const std::string Why = Utf8ToAnsi(cupsLastErrorString());
    // The fault is pfUnreachable unless the server answers. It is then pfQueueMissing when the
    // queue is no longer listed, and otherwise pfRefused.
    TPrintSystemFault Fault = pfUnreachable;
    if (Reachable()) {
      const std::vector<std::string> Queues = List();
      Fault = std::find(Queues.begin(), Queues.end(), FMode.Printer) == Queues.end() ? pfQueueMissing : pfRefused;
    }
    throw EPrintSystem(Fault, FMode.Printer, Why,
                       "The printer " + FMode.Printer + " did not take the print job: " + Why);
  }

  void OutputDropped() override { FFile.reset(); }
  std::string FailureText() override { return "The print job for the printer " + FMode.Printer + " could not be made"; }

 private:
  std::unique_ptr<QTemporaryFile> FFile;
  TPrinterSettings FMode;
  std::string FTitle;
};

// The printers of the PDF and recording targets, described by specs.
class TSpecPrinters {
 public:
  // Never empty, so Spec always has a first spec to fall back on.
  explicit TSpecPrinters(std::vector<TPrinterSpec> Specs) : FSpecs(std::move(Specs)) {
    if (FSpecs.empty()) FSpecs.emplace_back();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> N;
    for (const TPrinterSpec& S : FSpecs) N.push_back(S.Name);
    return N;
  }
  // An unknown name gets the first spec.
  const TPrinterSpec& Spec(const std::string& Name) const {
    for (const TPrinterSpec& S : FSpecs)
      if (S.Name == Name) return S;
    return FSpecs.front();
  }
  static std::vector<std::string> Papers() {
    std::vector<std::string> Keys;
    for (QPageSize::PageSizeId Id : TargetPapers) Keys.push_back(FromQString(QPageSize(Id).key()));
    return Keys;
  }
  TPrinterSettings DefaultSettings(const std::string& Printer) const {
    const TPrinterSpec& S = Spec(Printer);
    TPrinterSettings M;
    M.Printer = S.Name;
    // A spec's paper outside the target list becomes A4.
    M.Paper = TargetPaper(S.Paper) ? S.Paper : "A4";
    // Example: a spec of 10000 ppi becomes 4800, one of 50 becomes 72.
    M.PixelsPerInch = std::clamp(S.PixelsPerInch, MinPixelsPerInch, MaxPixelsPerInch);
    return M;
  }

 private:
  std::vector<TPrinterSpec> FSpecs;
};

class TPdfDriver : public TQtPrinterDriver {
 public:
  TPdfDriver(std::string Folder, std::vector<TPrinterSpec> Specs) : FFolder(std::move(Folder)), FSpecs(std::move(Specs)) {}

  std::vector<std::string> List() override { return FSpecs.Names(); }
  int DefaultIndex(const std::vector<std::string>& Names) override { return Names.empty() ? -1 : 0; }
  std::string DriverName() const override { return "PDF"; }
  std::string Port() const override { return "FILE:"; }
  std::vector<std::string> Papers(const std::string&) override { return TSpecPrinters::Papers(); }
  TPrinterSettings DefaultSettings(const std::string& Printer) override { return FSpecs.DefaultSettings(Printer); }

  std::vector<std::string> Files;

 protected:
  // Only the format is set here; StartOutput names the file.
  void Target(QPrinter& P, const TPrinterSettings&) override { P.setOutputFormat(QPrinter::PdfFormat); }
  void SetMargins(QPrinter& P, const TPrinterSettings& M) override {
    P.setPageMargins(SpecMargins(FSpecs.Spec(M.Printer), M.Orientation), QPageLayout::Millimeter);
  }
  std::optional<QPageSize> Paper(const std::string&, const std::string& Key) override { return TargetPaper(Key); }
  void StartOutput(QPrinter& P, const TPrinterSettings&, const std::string&) override {
    // Numbered by finished files: the first job writes job1.pdf. A dropped job adds no file, so
    // the next job reuses its number.
    FCurrent = FFolder + "/job" + std::to_string(Files.size() + 1) + ".pdf";
    P.setOutputFileName(QString::fromStdString(FileNameToDisk(FCurrent)));
  }
  void OutputDone() override { Files.push_back(FCurrent); }
  // Removes whatever part of the dropped job's file was written.
  void OutputDropped() override { QFile::remove(QString::fromStdString(FileNameToDisk(FCurrent))); }
  std::string FailureText() override { return "The PDF file " + FCurrent + " could not be written"; }

 private:
  std::string FFolder;
  TSpecPrinters FSpecs;
  std::string FCurrent;
};

class TRecordingDriver : public TPrinterDriver {
 public:
  explicit TRecordingDriver(std::vector<TPrinterSpec> Specs) : FSpecs(std::move(Specs)) {}

  std::vector<std::string> List() override { return FSpecs.Names(); }
  int DefaultIndex(const std::vector<std::string>& Names) override { return Names.empty() ? -1 : 0; }
  std::string DriverName() const override { return "Recorder"; }
  std::string Port() const override { return "RECORD:"; }
  std::vector<std::string> Papers(const std::string&) override { return TSpecPrinters::Papers(); }
  TPrinterSettings DefaultSettings(const std::string& Printer) override { return FSpecs.DefaultSettings(Printer); }
  // Taken from the spec alone, with no QPrinter involved.
  TPageGeometry Geometry(const TPrinterSettings& M) override {
    return GeometryOf(SpecLayout(FSpecs.Spec(M.Printer), M), M.PixelsPerInch);
  }

  QPainter* BeginJob(const TPrinterSettings& M, const std::string& Title) override {
    // A deque, so references to earlier jobs and their pages stay valid as jobs are added.
    TRecordingPrinter::TJob& J = Jobs.emplace_back();
    // Copies the settings into the job's TPrinterSettings part.
    static_cast<TPrinterSettings&>(J) = M;
    J.Title = Title;
    TPageGeometry G = Geometry(M);
    J.Sheet = G.Sheet;
    J.Printable = G.Printable;
    StartPage();
    return &FPainter;
  }

  QPainter* NewPage() override {
    // Ends the previous page's picture before a new one is begun.
    FPainter.end();
    StartPage();
    return &FPainter;
  }

  void EndJob() override {
    FPainter.end();
    Jobs.back().Ended = true;
  }

  void AbortJob() override {
    FPainter.end();
    Jobs.back().Aborted = true;
  }

  // The last page of the last job, which is the one being drawn; it is valid only while a job is
  // started.
  TCanvasRecorder* PageRecorder() override { return &Jobs.back().Pages.back().Calls; }

  std::deque<TRecordingPrinter::TJob> Jobs;

 private:
  void StartPage() {
    TRecordingPrinter::TJob& J = Jobs.back();
    TRecordingPrinter::TPage& Page = J.Pages.emplace_back();
    Page.Picture = std::make_shared<QPicture>();
    // The picture covers the printable area, with its origin at the area's corner; PageBitmap
    // shifts it by Printable.Left and Top onto the sheet.
    Page.Picture->setBoundingRect(QRect(0, 0, J.Printable.Width(), J.Printable.Height()));
    FPainter.begin(Page.Picture.get());
  }

  TSpecPrinters FSpecs;
  QPainter FPainter;
};

}  // namespace

// --- The printer's canvas -------------------------------------------------------------------------------

class TPrinterCanvas : public TCanvas {
  VX_CLASS(TPrinterCanvas, TCanvas)

 public:
  // The font starts at 8 points at 600 ppi.
  TPrinterCanvas() {
    Font()->SetPixelsPerInch(DefaultPixelsPerInch);
    Font()->SetSize(8);
  }

  void SetGeometry(const TPageGeometry& G) {
    // The font is touched only when the resolution actually changes.
    if (G.PixelsPerInch != FGeometry.PixelsPerInch) {
      // The font keeps its size in points at the new resolution.
      int Size = Font()->Size();
      Font()->SetPixelsPerInch(G.PixelsPerInch);
      Font()->SetSize(Size);
    }
    FGeometry = G;
  }

  int PixelsPerInchX() const override { return FGeometry.PixelsPerInch; }
  int PixelsPerInchY() const override { return FGeometry.PixelsPerInch; }
  // The device size is the printable area, the physical size is the whole sheet, and the offset is
  // the printable area's corner on it.
  TSize DeviceSize() const override { return {FGeometry.Printable.Width(), FGeometry.Printable.Height()}; }
  TSize PhysicalSize() const override { return FGeometry.Sheet; }
  TPoint PhysicalOffset() const override { return {FGeometry.Printable.Left, FGeometry.Printable.Top}; }

 private:
  TPageGeometry FGeometry;
};

VX_CLASS_IMPL(TPrinterCanvas) {}

// --- TPrinter ------------------------------------------------------------------------------------------------

VX_CLASS_IMPL(TPrinter) {}

// The default driver prints to the CUPS queues.
TPrinter::TPrinter() : TPrinter(std::make_unique<TCupsDriver>()) {}

TPrinter::TPrinter(std::unique_ptr<TPrinterDriver> Driver)
    : FDriver(std::move(Driver)), FPrinters(std::make_unique<TStringList>()), FCanvas(std::make_unique<TPrinterCanvas>()) {}

TPrinter::~TPrinter() {
  if (FPrinting) {
    // A job that was never ended is dropped, not printed half.
    FCanvas->SetPainter(nullptr);
    FCanvas->SetRecorder(nullptr);
    FDriver->AbortJob();
  }
}

// Lists the printers lazily, on the first call that needs them.
void TPrinter::NeedPrinters() {
  if (!FListed) Refresh();
}

std::vector<std::string> TPrinter::Names() const {
  std::vector<std::string> N;
  for (int i = 0; i < FPrinters->Count(); ++i) N.push_back(FPrinters->Strings(i));
  return N;
}

// Keeps the selection and its settings when the selected printer's name is still listed. Otherwise
// it selects the default with fresh settings, or nothing when there are no printers.
void TPrinter::Refresh() {
  CheckNotPrinting();
  std::vector<std::string> Names = FDriver->List();
  // Set only after List succeeds, so a throwing List leaves the printers unlisted and the next
  // call tries again.
  FListed = true;
  FPrinters->Clear();
  for (const std::string& N : Names) FPrinters->Add(N);
  if (FSettings) {
    auto It = std::find(Names.begin(), Names.end(), FSettings->Printer);
    if (It != Names.end()) {
      FIndex = static_cast<int>(It - Names.begin());
      return;
    }
  }
  FIndex = -1;
  FSettings.reset();
  int Default = FDriver->DefaultIndex(Names);
  if (Default >= 0) Select(Default, nullptr);
}

TStrings* TPrinter::Printers() {
  NeedPrinters();
  return FPrinters.get();
}

int TPrinter::PrinterIndex() {
  NeedPrinters();
  return FIndex;
}

// -1 asks for the default and raises EPrintSystem when there is none. Choosing the current index
// again keeps its settings.
void TPrinter::SetPrinterIndex(int Value) {
  CheckNotPrinting();
  NeedPrinters();
  if (Value == -1) {
    Value = FDriver->DefaultIndex(Names());
    if (Value < 0 || Value >= FPrinters->Count()) NoPrinter();
  }
  if (Value < 0 || Value >= FPrinters->Count()) throw EPrinter(SPrinterIndexError);
  if (Value != FIndex) Select(Value, nullptr);
}

// Starts from the driver's defaults and lays the stored fields over them; the block's printer name
// is not used here. A stored paper is taken only when the printer offers it, and the block is
// decoded before anything changes.
void TPrinter::Select(int Index, const std::string* DeviceMode) {
  std::string Name = FPrinters->Strings(Index);
  TPrinterSettings M = FDriver->DefaultSettings(Name);
  if (DeviceMode && !DeviceMode->empty()) {
    TStoredMode S = DecodeMode(*DeviceMode);
    if (S.Paper) {
      std::vector<std::string> Papers = FDriver->Papers(Name);
      if (std::find(Papers.begin(), Papers.end(), *S.Paper) != Papers.end()) M.Paper = *S.Paper;
    }
    if (S.Orientation) M.Orientation = *S.Orientation;
    if (S.Copies) M.Copies = *S.Copies;
    if (S.Collate) M.Collate = *S.Collate;
    if (S.Duplex) M.Duplex = *S.Duplex;
    if (S.PixelsPerInch) M.PixelsPerInch = *S.PixelsPerInch;
  }
  FSettings = std::move(M);
  FIndex = Index;
  // Resizes the canvas to the new settings.
  SettingsChanged();
}

TPrinterSettings& TPrinter::Selected() {
  NeedPrinters();
  if (FIndex < 0 || !FSettings) NoPrinter();
  return *FSettings;
}

void TPrinter::CheckNotPrinting() const {
  if (FPrinting) throw EPrinter(SPrinting);
}

void TPrinter::NoPrinter() const {
  // Tells a server that does not answer apart from one that simply has no printer.
  throw EPrintSystem(FDriver->Reachable() ? pfNoPrinter : pfUnreachable, "", "", SNoDefaultPrinter);
}

void TPrinter::SettingsChanged() { FCanvas->SetGeometry(FDriver->Geometry(*FSettings)); }

TPrinterOrientation TPrinter::Orientation() { return Selected().Orientation; }

void TPrinter::SetOrientation(TPrinterOrientation Value) {
  CheckNotPrinting();
  TPrinterSettings& M = Selected();
  if (M.Orientation == Value) return;
  M.Orientation = Value;
  SettingsChanged();
}

int TPrinter::Copies() { return Selected().Copies; }

void TPrinter::SetCopies(int Value) {
  CheckNotPrinting();
  TPrinterSettings& M = Selected();
  // The canvas is not resized, since copies do not change the page.
  if (Value < 1 || Value > MaxCopies)
    throw EPrinter("The number of copies must be between 1 and " + std::to_string(MaxCopies));
  M.Copies = Value;
}

bool TPrinter::Collate() { return Selected().Collate; }

void TPrinter::SetCollate(bool Value) {
  CheckNotPrinting();
  Selected().Collate = Value;
}

TPrinterDuplex TPrinter::Duplex() { return Selected().Duplex; }

void TPrinter::SetDuplex(TPrinterDuplex Value) {
  CheckNotPrinting();
  Selected().Duplex = Value;
}

std::string TPrinter::PaperName() { return Selected().Paper; }

std::vector<std::string> TPrinter::PaperNames() {
  // Called for its check, which raises when no printer is selected.
  Selected();
  return FDriver->Papers(FSettings->Printer);
}

void TPrinter::SetPaperName(const std::string& Value) {
  CheckNotPrinting();
  std::vector<std::string> Papers = PaperNames();
  if (std::find(Papers.begin(), Papers.end(), Value) == Papers.end())
    throw EPrinter("The printer " + FSettings->Printer + " has no paper " + Value);
  FSettings->Paper = Value;
  SettingsChanged();
}

void TPrinter::AttachPage(QPainter* Painter) {
  // Each page starts as the class library's does: origin at the printable
  // area's corner, nothing clipped.
  Painter->resetTransform();
  Painter->setClipping(false);
  FCanvas->SetPainter(Painter);
  // Pictures go onto the page as they are, never as JPEG (a PDF's choice
  // otherwise), so that painted controls print crisp.
  Painter->setRenderHint(QPainter::LosslessImageRendering, true);
  // Null for every driver except the recording one.
  FCanvas->SetRecorder(FDriver->PageRecorder());
}

void TPrinter::BeginDoc() {
  CheckNotPrinting();
  // When BeginJob raises, FPrinting stays false and nothing else changes.
  QPainter* P = FDriver->BeginJob(Selected(), FTitle);
  FPrinting = true;
  FAborted = false;
  FPageNumber = 1;
  AttachPage(P);
}

void TPrinter::NewPage() {
  if (!FPrinting) throw EPrinter(SNotPrinting);
  // Detaches the canvas before the driver switches painters or pictures, and reattaches it after.
  FCanvas->SetPainter(nullptr);
  QPainter* P = FDriver->NewPage();
  ++FPageNumber;
  AttachPage(P);
}

void TPrinter::EndDoc() {
  if (!FPrinting) throw EPrinter(SNotPrinting);
  FCanvas->SetPainter(nullptr);
  FCanvas->SetRecorder(nullptr);
  // Cleared before EndJob, so a failing EndJob still leaves the printer not printing.
  FPrinting = false;
  FDriver->EndJob();
}

void TPrinter::Abort() {
  if (!FPrinting) return;
  FCanvas->SetPainter(nullptr);
  FCanvas->SetRecorder(nullptr);
  FPrinting = false;
  FAborted = true;
  FDriver->AbortJob();
}

TCanvas* TPrinter::Canvas() {
  Selected();
  return FCanvas.get();
}

int TPrinter::PageWidth() { return Canvas()->DeviceSize().cx; }
int TPrinter::PageHeight() { return Canvas()->DeviceSize().cy; }

TStrings* TPrinter::Fonts() { return Screen()->Fonts(); }

// Device is cut to 32 characters, while DeviceMode holds the full name, so SetPrinter can find the
// printer again from the block.
void TPrinter::GetPrinter(std::string& Device, std::string& Driver, std::string& Port, std::string& DeviceMode) {
  TPrinterSettings& S = Selected();
  Device = S.Printer.substr(0, 32);
  Driver = FDriver->DriverName();
  Port = FDriver->Port();
  DeviceMode = EncodeMode(S);
}

void TPrinter::SetPrinter(const std::string& Device, const std::string&, const std::string&,
                          const std::string& DeviceMode) {
  CheckNotPrinting();
  NeedPrinters();
  std::string Name = Device;
  // The block's printer name overrides Device, and a damaged block raises before anything changes.
  if (!DeviceMode.empty()) {
    TStoredMode S = DecodeMode(DeviceMode);  // a damaged block stops here
    if (S.Printer) Name = *S.Printer;
  }
  int Index = FPrinters->IndexOf(Name);
  if (Index < 0) {
    // Queue names are compared without regard to case by CUPS.
    for (int i = 0; i < FPrinters->Count() && Index < 0; ++i)
      if (SameText(FPrinters->Strings(i), Name)) Index = i;
  }
  // A name that matches no printer, even ignoring case, falls back to the default.
  if (Index < 0) Index = FDriver->DefaultIndex(Names());
  if (Index < 0 || Index >= FPrinters->Count()) NoPrinter();
  // Select decodes the same block again and lays its fields over the defaults.
  Select(Index, &DeviceMode);
}

// --- The targets ------------------------------------------------------------------------------------------------

VX_CLASS_IMPL(TPdfPrinter) {}

TPdfPrinter::TPdfPrinter(const std::string& Folder, std::vector<TPrinterSpec> Specs)
    : TPrinter(std::make_unique<TPdfDriver>(Folder, std::move(Specs))) {}

// The cast holds because the constructor always installs a TPdfDriver.
const std::vector<std::string>& TPdfPrinter::Files() const { return static_cast<TPdfDriver*>(Driver())->Files; }

VX_CLASS_IMPL(TRecordingPrinter) {}

TRecordingPrinter::TRecordingPrinter(std::vector<TPrinterSpec> Specs)
    : TPrinter(std::make_unique<TRecordingDriver>(std::move(Specs))) {}

const std::deque<TRecordingPrinter::TJob>& TRecordingPrinter::Jobs() const {
  return static_cast<TRecordingDriver*>(Driver())->Jobs;
}

void TRecordingPrinter::Clear() {
  if (Printing()) throw EPrinter(SPrinting);
  static_cast<TRecordingDriver*>(Driver())->Jobs.clear();
}

// One line per job, then each page's recorded calls, then EndDoc or Abort; a job still being drawn
// has neither.
std::string TRecordingPrinter::Text() const {
  std::string S;
  for (const TJob& J : Jobs()) {
    S += "BeginDoc \"" + J.Title + "\" printer \"" + J.Printer + "\" " + J.Paper + " " +
         EnumTypeOf(J.Orientation).ValueName(J.Orientation) + " copies " + std::to_string(J.Copies) +
         (J.Collate ? " collated " : " uncollated ") + EnumTypeOf(J.Duplex).ValueName(J.Duplex) + " " +
         std::to_string(J.PixelsPerInch) + " dpi\n";
    for (size_t i = 0; i < J.Pages.size(); ++i) {
      S += "Page " + std::to_string(i + 1) + "\n";
      S += J.Pages[i].Calls.Text();
    }
    if (J.Ended) S += "EndDoc\n";
    if (J.Aborted) S += "Abort\n";
  }
  return S;
}

std::unique_ptr<TBitmap> TRecordingPrinter::PageBitmap(size_t Job, size_t Page, int PixelsPerInch) const {
  const auto& All = Jobs();
  if (Job >= All.size() || Page >= All[Job].Pages.size())
    throw EPrinter("No page " + std::to_string(Page) + " of job " + std::to_string(Job) + " was recorded");
  const TJob& J = All[Job];
  // Example: recorded at 600 ppi and asked for at 150 ppi, Scale is 0.25, so a 4800-pixel sheet
  // becomes 1200 pixels wide.
  double Scale = static_cast<double>(PixelsPerInch) / J.PixelsPerInch;
  auto B = std::make_unique<TBitmap>();
  B->SetSize(static_cast<int>(std::lround(J.Sheet.cx * Scale)), static_cast<int>(std::lround(J.Sheet.cy * Scale)));
  QPainter* P = B->Canvas()->Painter();
  P->save();
  P->scale(Scale, Scale);
  // Translates in recorded pixels, because the scale is already set.
  P->translate(J.Printable.Left, J.Printable.Top);
  P->drawPicture(0, 0, *J.Pages[Page].Picture);
  P->restore();
  return B;
}

// --- The global printer ---------------------------------------------------------------------------------------

namespace {

TPrinter* GPrinter = nullptr;

void FreeGlobalPrinter() {
  delete GPrinter;
  GPrinter = nullptr;
}

void WatchGlobalPrinter() {
  // The printer's Qt objects must go before the Qt application does.
  static bool Watched = false;
  if (Watched) return;
  Watched = true;
  EnsureQtApplication();
  // Qt runs this routine when the application object is destroyed.
  qAddPostRoutine(FreeGlobalPrinter);
}

}  // namespace

// Creates the global printer lazily, on the first call.
TPrinter* Printer() {
  if (!GPrinter) {
    WatchGlobalPrinter();
    GPrinter = new TPrinter();
  }
  return GPrinter;
}

// The old printer is not deleted; the caller gets it back and owns it. The new one is freed at Qt
// shutdown.
TPrinter* SetPrinter(TPrinter* NewPrinter) {
  WatchGlobalPrinter();
  TPrinter* Old = GPrinter;
  GPrinter = NewPrinter;
  return Old;
}

}  // namespace vx
