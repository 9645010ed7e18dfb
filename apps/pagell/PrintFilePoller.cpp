#include "pagell/PrintFilePoller.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <exception>
#include <iterator>
#include <utility>

#include "core/PathUtil.h"
#include "pagell/PagellSettings.h"
#include "rtl/AnsiStrings.h"
#include "rtl/DiskFiles.h"
#include "rtl/FilePaths.h"
#include "rtl/FileWriters.h"
#include "rtl/Files.h"
#include "rtl/FindFiles.h"
#include "rtl/OSErrors.h"
#include "rtl/PathMapper.h"

namespace vx {

namespace {

const char* const kFailedSuffix = ".failed";

// How long a tick waits at most for the look at a file's writers, which
// runs on a thread of its own (FileOpenForWritingWithin).
constexpr std::chrono::seconds WriterLookBound(1);

bool EndsWithFailed(const std::string& Name) {
  const size_t N = std::char_traits<char>::length(kFailedSuffix);
  return Name.size() >= N && AnsiCompareText(Name.substr(Name.size() - N), kFailedSuffix) == 0;
}

// "x.lst.failed", else "x.lst.2.failed", "x.lst.3.failed", ...: a kept file
// never replaces another. The disk path and the name shown, with the same suffix.
TPrintFile FailedName(const TPrintFile& File) {
  auto Exists = [](const std::string& DiskPath) {
    int Attr, Time;
    int64_t Size;
    return DiskFileInfo(DiskPath, Attr, Size, Time);
  };
  std::string Suffix = kFailedSuffix;
  for (int N = 2; Exists(File.DiskPath + Suffix); ++N) Suffix = '.' + std::to_string(N).append(kFailedSuffix);
  return TPrintFile::OnDisk(File.DiskPath + Suffix, File.Name + Suffix);
}

// What a failure of the print system says; First is the file that prints
// first once it is over.
std::string DownMessage(const std::string& Why, const TPrintFile& First) {
  return "Most nem lehet nyomtatni: " + Why + "\nA file-ok a helyükön várnak (elsőként " + First.Name +
         "), és sorrendben kinyomtatódnak, amint a nyomtatás újra lehetséges.";
}

}  // namespace

bool TPrintFilePoller::TakeStamp(const TPrintFile& File, TStamp& Stamp) {
  Stamp = FileStampOnDisk(File.DiskPath);
  return Stamp.Kind == fkFile;
}

bool TPrintFilePoller::ChangedSince(const TPrintFile& File, const TStamp& Stamp) {
  TStamp Now;
  return TakeStamp(File, Now) && !(Now == Stamp);
}

std::vector<TPrintFile> TPrintFilePoller::SlotFiles(int SlotIndex) {
  const std::string Pattern = SlotInputPattern(SlotIndex);
  if (Pattern.empty()) return {};
  // A pattern that the settings window refuses (one stored by other means)
  // and a folder that cannot be listed find nothing; each such problem is
  // logged once, until it changes.
  std::string& Reported = FReported[SlotKeyName(SlotIndex)];
  auto Problem = [&](const std::string& Text) {
    if (Reported != Text) Log(std::to_string(SlotIndex + 1) + ".nyomtató: " + Text);
    Reported = Text;
    return std::vector<TPrintFile>{};
  };
  if (const std::string Refused = CheckInputPattern(Pattern); !Refused.empty()) return Problem(Refused);
  // The folder is found through the path mapper, its entries by the names
  // the disk holds.
  const std::string Folder = ExtractFilePath(Pattern);
  std::string DiskFolder;
  if (!TryMapPath(Folder.empty() ? "." : Folder, DiskFolder))
    return Problem("az input file könyvtára nem érhető el: " + Pattern);
  struct TEntry {
    std::string Name, DiskName;
  };
  std::vector<TEntry> Entries;
  TSearchRec F;
  const int Found = FindFirstOnDisk(DiskFolder, ExtractFileName(Pattern), faAnyFile, F);
  if (Found == ENOTDIR) return Problem("az input file könyvtára nem létezik: " + Pattern);
  if (Found != 0 && Found != ENOENT)
    return Problem("az input file könyvtára nem olvasható: " + Pattern + " (" + SysErrorMessage(Found) + ")");
  Reported.clear();
  for (int More = Found; More == 0; More = FindNext(F))
    if (!(F.Attr & faDirectory) && !EndsWithFailed(F.Name)) Entries.push_back({F.Name, F.DiskName});
  FindClose(F);
  std::stable_sort(Entries.begin(), Entries.end(),
                   [](const TEntry& A, const TEntry& B) { return AnsiCompareText(A.Name, B.Name) < 0; });
  std::vector<TPrintFile> Files;
  for (const TEntry& E : Entries)
    Files.push_back(
        TPrintFile::OnDisk(JoinDiskPath(DiskFolder, E.DiskName), JoinPath(Folder, PrintFileShownName(E.DiskName))));
  return Files;
}

TPollOutcome TPrintFilePoller::Tick() {
  TPollOutcome Outcome;
  try {
    Outcome = Poll();
  } catch (const std::exception& E) {
    if (FSettingsError != E.what()) ShowError(E.what());
    FSettingsError = E.what();
    return poFailed;
  }
  FSettingsError.clear();
  return Outcome;
}

TPollOutcome TPrintFilePoller::Poll() {
  if (const auto Refresh = ReadRefresh()) FInterval = *Refresh;
  const int Count = PollingSlotCount();
  std::map<std::string, TStamp> Seen;
  bool Waiting = false, Held = false;
  for (int Slot = 0; Slot < Count; ++Slot) {
    const std::vector<TPrintFile> Files = SlotFiles(Slot);
    bool SlotHeld = false;
    const TPrintFile* First = nullptr;  // the slot's first file that waits to print
    for (const TPrintFile& File : Files) {
      TStamp Stamp;
      if (!TakeStamp(File, Stamp)) continue;  // gone meanwhile
      Seen[File.DiskPath] = Stamp;
      if (auto Kept = FPassOver.find(File.DiskPath); Kept != FPassOver.end()) {
        if (Kept->second == Stamp) continue;
        FPassOver.erase(Kept);  // changed since: a new job
      }
      if (!First) First = &File;
      const auto Before = FSeen.find(File.DiskPath);
      const bool Complete =
          Before != FSeen.end() && Before->second == Stamp &&
          FileOpenForWritingWithin(File.DiskPath, WriterLookBound) == false;
      if (!Complete) {
        FSeen[File.DiskPath] = Stamp;
        Waiting = true;
        continue;
      }
      if (SlotHeld) continue;  // behind the file that waits for the print system
      FSeen.erase(Before);
      if (const TPollOutcome Outcome = RunJob(Slot, File, Stamp, *First); Outcome != poHeld) return Outcome;
      // Not the file's fault: it stays complete for the next tick, and the
      // slots after this one go on.
      FSeen[File.DiskPath] = Stamp;
      SlotHeld = Held = true;
    }
    SlotWaits(Slot, First);
  }
  // Only what this round saw counts at the next one.
  FSeen = std::move(Seen);
  std::erase_if(FPassOver, [&](const auto& Kept) { return !FSeen.count(Kept.first); });
  return Held ? poHeld : Waiting ? poWaiting : poNothing;
}

TPollOutcome TPrintFilePoller::RunJob(int SlotIndex, const TPrintFile& File, const TStamp& Stamp,
                                      const TPrintFile& First) {
  TJobKind Done;
  try {
    Done = OnPrint(SlotIndex, File);
  } catch (const EPrintSystemDown& E) {
    PrintSystemDown(SlotIndex, First, E.Message());
    return poHeld;
  } catch (const std::exception& E) {
    SlotWaits(SlotIndex, nullptr);
    return JobFailed(File, Stamp, E.what());
  }
  if (Done == jkPrinted) PrintSystemBack(SlotIndex);
  else SlotWaits(SlotIndex, nullptr);
  const std::string Line = std::to_string(SlotIndex + 1) + ".nyomtató: " +
                           (Done == jkPreviewed ? "előnézetben megtekintve" : "kinyomtatva") + ": " + File.Name;
  if (ChangedSince(File, Stamp)) {
    // What is there now was not what the job read: it is kept for the next
    // ticks, which take it as a new job.
    Log(Line + " (a file azóta megváltozott: a helyén marad, új munkaként kerül sorra)");
    return poPrinted;
  }
  if (!DeleteFileOnDisk(File.DiskPath)) {
    const int Error = GetLastOSError();
    if (Error == ENOENT) {
      // Someone else deleted it meanwhile: it is gone, as it should be.
      Log(Line + " (a file-t közben más törölte)");
      return poPrinted;
    }
    // Done, so it must not be done again while it stays as it is.
    FPassOver[File.DiskPath] = Stamp;
    ShowError(std::string(Done == jkPreviewed ? "A megtekintett" : "A kinyomtatott") +
              " file nem törölhető: " + File.Name + " (" + SysErrorMessage(Error) + ")");
    return poPrinted;
  }
  Log(Line);
  return poPrinted;
}

TPollOutcome TPrintFilePoller::JobFailed(const TPrintFile& File, const TStamp& Stamp, const std::string& Why) {
  const TPrintFile Kept = FailedName(File);
  std::string Where;
  if (ChangedSince(File, Stamp)) {
    Where = "A file azóta megváltozott: a helyén marad, új munkaként kerül sorra";
  } else if (RenameFileOnDisk(File.DiskPath, Kept.DiskPath)) {
    Where = "A file új neve: " + Kept.Name;
  } else if (const int Error = GetLastOSError(); Error == ENOENT) {
    Where = "A file-t közben más törölte";
  } else {
    FPassOver[File.DiskPath] = Stamp;
    Where = "A file a helyén maradt (átnevezése nem sikerült: " + SysErrorMessage(Error) + ")";
  }
  ShowError("Nem sikerült kinyomtatni: " + File.Name + "\n" + Why + "\n" + Where);
  return poFailed;
}

// Told once while it lasts, whichever slots wait for it. First is the
// slot's file that prints first once the print system is back.
void TPrintFilePoller::PrintSystemDown(int SlotIndex, const TPrintFile& First, const std::string& Why) {
  const auto Down = std::find_if(FDown.begin(), FDown.end(), [&](const TDown& D) { return D.Why == Why; });
  if (Down == FDown.end()) {
    ShowError(FDown.emplace_back(TDown{Why, DownMessage(Why, First), {{SlotIndex, First}}}).Told);
    return;
  }
  Down->Waiting.insert_or_assign(SlotIndex, First);
  Retell(*Down);
}

void TPrintFilePoller::SlotWaits(int SlotIndex, const TPrintFile* First) {
  for (TDown& Down : FDown) {
    const auto Held = Down.Waiting.find(SlotIndex);
    if (Held == Down.Waiting.end()) continue;
    if (First) Held->second = *First;
    else Down.Waiting.erase(Held);
    Retell(Down);
  }
  // A failure that holds no slot is not known to be over: its message stays as it is.
  std::erase_if(FDown, [](const TDown& Down) { return Down.Waiting.empty(); });
}

void TPrintFilePoller::Retell(TDown& Down) {
  if (Down.Waiting.empty()) return;
  std::string Now = DownMessage(Down.Why, Down.Waiting.begin()->second);
  if (Now == Down.Told) return;
  const std::string Was = std::exchange(Down.Told, std::move(Now));
  if (OnErrorChanged) OnErrorChanged(Was, Down.Told);
}

// A job of the slot printed: every failure it waited for is over, for every
// slot that waited for it too.
void TPrintFilePoller::PrintSystemBack(int SlotIndex) {
  const auto Held = std::stable_partition(FDown.begin(), FDown.end(),
                                          [&](const TDown& Down) { return !Down.Waiting.count(SlotIndex); });
  const std::vector<TDown> Over(std::make_move_iterator(Held), std::make_move_iterator(FDown.end()));
  FDown.erase(Held, FDown.end());
  for (const TDown& Down : Over) {
    Log("A nyomtatás újra lehetséges, megszűnt a hiba: " + Down.Why);
    if (OnErrorOver) OnErrorOver(Down.Told, "Ez a hiba megszűnt, a nyomtatás újra lehetséges.");
  }
}

void TPrintFilePoller::Log(const std::string& Line) {
  if (OnLog) OnLog(Line);
}

void TPrintFilePoller::ShowError(const std::string& Message) {
  Log(Message);
  if (OnError) OnError(Message);
}

}  // namespace vx
