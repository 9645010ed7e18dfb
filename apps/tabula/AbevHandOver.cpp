#include "tabula/AbevHandOver.h"

#include <vector>

#include "rtl/Environment.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/Process.h"
#include "rtl/TextConv.h"
#include "tabula/TabulaTables.h"

namespace vx {

namespace {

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
  const TCommandProgram Abev = FindCommandProgram(AbevPath);
  std::vector<std::string> Words;
  if (Abev.Kind == TProgramKind::pkLinux) {
    Words.push_back(Abev.Program);
  } else {
    Words = SplitArguments(GetEnvironmentVariable("VX_WINDOWS_RUNNER"));
    if (Words.empty()) {
      throw TCreateProcessError("The Windows program " + Abev.Program +
                                " cannot be started: set the environment variable VX_WINDOWS_RUNNER");
    }
    Words.push_back(FileNameFromDisk(Abev.Disk));
  }
  for (const std::string& Word : SplitArguments(Abev.Tail)) Words.push_back(Word);
  Words.push_back("-i@" + DiskPathText(ListFile));
  StartDetached(JoinArguments(Words));
}

void StartAbevJava(const std::string& JavaPath, const std::string& ListFile) {
  // Said before java starts in the file's folder, which would fail unclearly.
  if (!FileExists(JavaPath)) throw TCreateProcessError(JavaPath + " nem létezik.");
  StartDetached(JoinArguments({"java", "-jar", DiskPathText(JavaPath), "cmd:file.import " + DiskPathText(ListFile)}),
                ExtractFilePath(JavaPath));
}

}  // namespace vx
