#include "tabula/AbevHandOver.h"

#include <algorithm>
#include <vector>

#include "rtl/AnsiStrings.h"
#include "rtl/Environment.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/Process.h"
#include "rtl/StringList.h"
#include "rtl/TextConv.h"
#include "tabula/TabulaTables.h"

namespace vx {

namespace {

// A file's path as a Windows program under the Windows runner (wine) reads
// it: wine's drive Z: is the Linux root, so the disk path "/srv/x/a.lst"
// becomes "Z:\srv\x\a.lst", as winepath -w gives it.
std::string WindowsPathText(const std::string& DiskText) {
  std::string Path = "Z:" + DiskText;
  std::replace(Path.begin(), Path.end(), '/', '\\');
  return Path;
}

const char* const NoRunnerText =
    "a Windows program cannot be started without a Windows runner: set the environment variable VX_WINDOWS_RUNNER";

std::string JoinArguments(const std::vector<std::string>& Words) {
  std::string Line;
  for (const std::string& Word : Words) {
    if (!Line.empty()) Line += ' ';
    Line += QuoteArgument(Word);
  }
  return Line;
}

}  // namespace

void StartAbev(const std::string& AbevPath, const std::string& ListFile) {
  const std::vector<std::string> Runner = SplitArguments(GetEnvironmentVariable("VX_WINDOWS_RUNNER"));
  TCommandProgram Abev;
  try {
    Abev = FindCommandProgram(AbevPath);
  } catch (const TCreateProcessError& E) {
    // ABEV not installed: where no runner is set, that is said too.
    if (Runner.empty() && LowerCase(AbevPath).find(".exe") != std::string::npos)
      throw TCreateProcessError(E.Message() + " (" + NoRunnerText + ")");
    throw;
  }
  std::vector<std::string> Words;
  std::string List = DiskPathText(ListFile);
  if (Abev.Kind == TProgramKind::pkLinux) {
    Words.push_back(Abev.Program);
  } else {
    if (Runner.empty()) throw TCreateProcessError(Abev.Program + ": " + NoRunnerText);
    Words = Runner;
    Words.push_back(FileNameFromDisk(Abev.Disk));
    // The list and the files it names in the form the Windows program reads.
    TStringList Lines;
    Lines.LoadFromFile(ListFile);
    for (int i = 0; i < Lines.Count(); ++i)
      if (!Lines.Strings(i).empty()) Lines.SetStrings(i, WindowsPathText(Lines.Strings(i)));
    TExportFiles Written;
    Written.Add(ListFile, Lines.Text());
    Written.Commit();
    List = WindowsPathText(List);
  }
  for (const std::string& Word : SplitArguments(Abev.Tail)) Words.push_back(Word);
  Words.push_back("-i@" + List);
  StartDetached(JoinArguments(Words));
}

void StartAbevJava(const std::string& JavaPath, const std::string& ListFile) {
  // Said before java starts in the file's folder, which would fail unclearly.
  if (!FileExists(JavaPath)) throw TCreateProcessError(JavaPath + " nem létezik.");
  StartDetached(JoinArguments({"java", "-jar", DiskPathText(JavaPath), "cmd:file.import " + DiskPathText(ListFile)}),
                ExtractFilePath(JavaPath));
}

}  // namespace vx
