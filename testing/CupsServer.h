// A private CUPS server for the tests that print, and helpers that read the
// PDF files its queues write.
//
// The server is Debian's cupsd (packages cups, printer-driver-cups-pdf and
// poppler-utils; scripts/setup installs them) with a configuration folder,
// spool, logs and socket of its own in a fresh temporary folder; it listens
// only on that socket (no network port) and runs in the foreground as a child
// of the test program, which stops it at the end. Clients reach it through
// CUPS_SERVER. Its queues are cups-pdf queues: each writes the PDF of a job,
// named "job_<id>-<title>.pdf", into a folder that the test names.
//
// Nothing of the machine's own CUPS is read or changed. cups-pdf reads its
// settings from the fixed folder /etc/cups, so the server runs in a mount
// namespace of its own in which the private configuration folder stands at
// /etc/cups; the program files it runs are copies or links in the private
// folder, so that no security profile of the system's cupsd applies to them.
// cups-pdf runs only as root, so the server needs root (as CI and the
// development machines have); without it, or without the packages, the
// server does not start and says why.
//
// What the queues write: a job goes through CUPS's page handling (copies,
// page ranges, orientation), then to cups-pdf and Ghostscript as the PDF it
// is, so that its text stays extractable, also the Hungarian letters ő and ű
// that a PostScript round trip loses. The sheets are A4 portrait: a landscape
// page comes back as a portrait sheet with its content turned, as a printer
// prints it.
//
// Not safe for concurrent use: one thread of the test program uses it.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx::testing {

// The server could not start, or a queue, a job or a wait failed. The message
// says why and holds the end of the server's logs.
class CupsServerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CupsServer {
 public:
  struct Options {
    // The scheduler that is started (a copy of it, see above).
    std::filesystem::path Cupsd = "/usr/sbin/cupsd";
    // How long the start may take before it counts as failed.
    std::chrono::milliseconds StartTimeout{10000};
  };

  // The server shared by every test of this test program: started at the
  // first call, stopped when the program ends. It sets CUPS_SERVER in this
  // process, so that every client started after (lp, Qt's print support)
  // reaches it. Raises CupsServerError when it cannot start, at this call
  // and at every later one.
  static CupsServer& Shared();

  // Starts a server of its own; raises CupsServerError when it cannot.
  CupsServer();
  explicit CupsServer(const Options& Options);
  // Stops the server and removes its folder.
  ~CupsServer();
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  // The value for CUPS_SERVER: the path of the server's socket.
  std::string ServerName() const;

  // Stops the scheduler as an outage does: clients reach no server. Its
  // folder and queues stay, and Start brings it back on the same socket.
  void Stop();
  // Starts a stopped server again; raises CupsServerError when it cannot.
  void Start();
  // Runs a CUPS administration command on this server (lpadmin -x NAME,
  // cupsreject NAME ...); raises CupsServerError when it fails.
  void Admin(const std::vector<std::string>& Argv);

  // Adds (or redirects) the cups-pdf queue Name, whose jobs are written as PDF
  // files into Folder (created when missing). Name: letters, digits, "_" and
  // "-". Raises CupsServerError when lpadmin refuses.
  void AddPdfQueue(const std::string& Name, const std::filesystem::path& Folder);

  // Prints a file with lp on Queue, with lp's "-o" options (such as
  // "landscape"), and gives the job's id. Raises CupsServerError when lp
  // refuses.
  int PrintFile(const std::string& Queue, const std::filesystem::path& File,
                const std::vector<std::string>& Options = {}, int Copies = 1);

  // Waits until Folder holds Count finished PDF files (written and closed)
  // and gives them in the order of their job ids. Waits on file-system events
  // for as long as the server works on jobs (a job of many pages on a busy
  // machine takes minutes), and Timeout beyond that: when for Timeout no PDF
  // came and the server held no unfinished job (or after half an hour in
  // all), it raises CupsServerError naming what is there and the end of the
  // logs. Tests give each queue a folder of its own.
  std::vector<std::filesystem::path> WaitForPdfs(const std::filesystem::path& Folder, size_t Count,
                                                 std::chrono::milliseconds Timeout = std::chrono::seconds(60));
  std::filesystem::path WaitForPdf(const std::filesystem::path& Folder,
                                   std::chrono::milliseconds Timeout = std::chrono::seconds(60));
  // The PDF of one job.
  std::filesystem::path WaitForJobPdf(const std::filesystem::path& Folder, int JobId,
                                      std::chrono::milliseconds Timeout = std::chrono::seconds(60));

  // The last lines of the scheduler's log and of cups-pdf's logs.
  std::string LogTail() const;

 private:
  struct State;
  std::unique_ptr<State> FState;
};

// While it lives, this process's CUPS clients (lp started from it, Qt's print
// support through libcups) reach the server named: a CupsServer's socket, or
// any other name (a socket that is not there gives no printers at all).
// CUPS_SERVER names it, and libcups, which keeps the server and connection it
// found at its first use, looks again. At its end CUPS_SERVER is as before
// and libcups looks again once more, so that no test reaches a server that an
// earlier test used. Uses libcups's state of the calling thread: the thread
// that asks for printers holds it.
class CupsClientScope {
 public:
  explicit CupsClientScope(const std::string& Server);
  explicit CupsClientScope(const CupsServer& Server) : CupsClientScope(Server.ServerName()) {}
  ~CupsClientScope();
  CupsClientScope(const CupsClientScope&) = delete;
  CupsClientScope& operator=(const CupsClientScope&) = delete;

 private:
  std::optional<std::string> FOld;
};

// Sizes in points (1/72 inch) as the page's media box gives them, and the
// page's rotation in degrees.
struct PdfPageInfo {
  double Width = 0;
  double Height = 0;
  int Rotation = 0;
};

struct PdfInfo {
  int Pages = 0;
  std::vector<PdfPageInfo> PageSizes;  // one per page
};

// pdfinfo's account of a PDF file. Raises CupsServerError when it cannot be read.
PdfInfo ReadPdfInfo(const std::filesystem::path& Pdf);

// The text of a PDF file (pdftotext, UTF-8), in its page layout; FirstPage and
// LastPage (1-based, 0: from the first, to the last) choose pages. Pages end
// with a form feed.
std::string PdfText(const std::filesystem::path& Pdf, int FirstPage = 0, int LastPage = 0);

// The text's lines with trailing blanks removed and blank lines dropped: what
// a test compares with the lines it printed.
std::vector<std::string> PdfTextLines(const std::filesystem::path& Pdf, int FirstPage = 0, int LastPage = 0);

// Renders one page (1-based) to a PNG file at Dpi dots per inch (pdftoppm)
// and gives the file's path (PngFile).
std::filesystem::path RenderPdfPage(const std::filesystem::path& Pdf, int Page, int Dpi,
                                    const std::filesystem::path& PngFile);

// The pictures a PDF file embeds (pdfimages): their page, size in pixels,
// whether the file asks viewers to smooth them, and each extracted as it is
// stored (PNG, lossless) into Folder.
struct PdfImage {
  int Page = 0;
  int Width = 0;
  int Height = 0;
  bool Interpolate = false;
  std::filesystem::path File;
};
std::vector<PdfImage> ExtractPdfImages(const std::filesystem::path& Pdf, const std::filesystem::path& Folder);

}  // namespace vx::testing
