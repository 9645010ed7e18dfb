#include "pagell/PrintFilePoller.h"

#include <algorithm>
#include <exception>

#include "core/PathUtil.h"
#include "pagell/PagellSettings.h"
#include "rtl/AnsiStrings.h"
#include "rtl/FilePaths.h"
#include "rtl/FileWriters.h"
#include "rtl/Files.h"
#include "rtl/FindFiles.h"
#include "rtl/OSErrors.h"

namespace vx {

namespace {

const char* const kFailedSuffix = ".failed";

bool EndsWithFailed(const std::string& Name) {
  const size_t N = std::char_traits<char>::length(kFailedSuffix);
  return Name.size() >= N && AnsiCompareText(Name.substr(Name.size() - N), kFailedSuffix) == 0;
}

// "x.lst.failed", else "x.lst.2.failed", "x.lst.3.failed", ...: a kept file
// never replaces another.
std::string FailedName(const std::string& FileName) {
  std::string Name = FileName + kFailedSuffix;
  for (int N = 2; FileExists(Name) || DirectoryExists(Name); ++N)
    Name = FileName + "." + std::to_string(N) + kFailedSuffix;
  return Name;
}

}  // namespace

bool TPrintFilePoller::TakeStamp(const std::string& FileName, TStamp& Stamp) {
  Stamp.Size = FileSizeOf(FileName);
  return Stamp.Size >= 0 && FileAge(FileName, Stamp.Time);
}

std::vector<std::string> TPrintFilePoller::SlotFiles(int SlotIndex) {
  const std::string Pattern = SlotInputPattern(SlotIndex);
  if (Pattern.empty()) return {};
  const std::string Problem = CheckInputPattern(Pattern);
  std::string& Reported = FBadPatterns[SlotKeyName(SlotIndex)];
  if (!Problem.empty()) {
    // Refused by the settings window; one stored by other means is reported once.
    if (Reported != Pattern) Log(std::to_string(SlotIndex + 1) + ".nyomtató: " + Problem);
    Reported = Pattern;
    return {};
  }
  Reported.clear();
  std::vector<std::string> Names;
  TSearchRec F;
  if (FindFirst(Pattern, faAnyFile, F) == 0) {
    do {
      if (!(F.Attr & faDirectory) && !EndsWithFailed(F.Name)) Names.push_back(F.Name);
    } while (FindNext(F) == 0);
    FindClose(F);
  }
  std::stable_sort(Names.begin(), Names.end(),
                   [](const std::string& A, const std::string& B) { return AnsiCompareText(A, B) < 0; });
  const std::string Folder = ExtractFilePath(Pattern);
  for (std::string& Name : Names) Name = JoinPath(Folder, Name);
  return Names;
}

TPollOutcome TPrintFilePoller::Tick() {
  if (FPaused) return poPaused;
  try {
    if (const auto Refresh = ReadRefresh()) FInterval = *Refresh;
    const int Count = PollingSlotCount();
    std::map<std::string, TStamp> Seen;
    bool Waiting = false;
    for (int Slot = 0; Slot < Count; ++Slot) {
      for (const std::string& FileName : SlotFiles(Slot)) {
        TStamp Stamp;
        if (!TakeStamp(FileName, Stamp)) continue;  // gone meanwhile
        Seen[FileName] = Stamp;
        if (auto Kept = FPassOver.find(FileName); Kept != FPassOver.end()) {
          if (Kept->second == Stamp) continue;
          FPassOver.erase(Kept);  // changed since: a new job
        }
        const auto Before = FSeen.find(FileName);
        const bool Complete = Before != FSeen.end() && Before->second == Stamp && !FileOpenForWriting(FileName);
        if (!Complete) {
          FSeen[FileName] = Stamp;
          Waiting = true;
          continue;
        }
        FSeen.erase(Before);
        return RunJob(Slot, FileName, Stamp);
      }
    }
    // Only what this round saw counts at the next one.
    FSeen = std::move(Seen);
    std::erase_if(FPassOver, [&](const auto& Kept) { return !FSeen.count(Kept.first); });
    return Waiting ? poWaiting : poNothing;
  } catch (const std::exception& E) {
    ShowError(E.what());
    return poFailed;
  }
}

TPollOutcome TPrintFilePoller::RunJob(int SlotIndex, const std::string& FileName, const TStamp& Stamp) {
  if (!FileExists(FileName)) return poNothing;
  try {
    OnPrint(SlotIndex, FileName);
  } catch (const std::exception& E) {
    return JobFailed(FileName, Stamp, E.what());
  }
  if (!DeleteFile(FileName)) {
    // Printed, so it must not print again while it stays as it is.
    FPassOver[FileName] = Stamp;
    ShowError("A kinyomtatott file nem törölhető: " + FileName + " (" + SysErrorMessage(GetLastOSError()) + ")");
    return poPrinted;
  }
  Log(std::to_string(SlotIndex + 1) + ".nyomtató: kinyomtatva: " + FileName);
  return poPrinted;
}

TPollOutcome TPrintFilePoller::JobFailed(const std::string& FileName, const TStamp& Stamp, const std::string& Why) {
  const std::string Kept = FailedName(FileName);
  std::string Where;
  if (RenameFile(FileName, Kept)) {
    Where = "A file új neve: " + Kept;
  } else {
    FPassOver[FileName] = Stamp;
    Where = "A file a helyén maradt (átnevezése nem sikerült: " + SysErrorMessage(GetLastOSError()) + ")";
  }
  ShowError("Nem sikerült kinyomtatni: " + FileName + "\n" + Why + "\n" + Where);
  return poFailed;
}

void TPrintFilePoller::Log(const std::string& Line) {
  if (OnLog) OnLog(Line);
}

void TPrintFilePoller::ShowError(const std::string& Message) {
  Log(Message);
  if (!OnError) return;
  FPaused = true;
  OnError(Message);
}

}  // namespace vx
