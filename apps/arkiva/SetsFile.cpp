#include "arkiva/SetsFile.h"

#include <cerrno>
#include <optional>

#include "arkiva/SetListMerge.h"
#include "core/PathUtil.h"
#include "rtl/AnsiStrings.h"
#include "rtl/DiskFiles.h"
#include "rtl/FileHandles.h"
#include "rtl/Files.h"
#include "rtl/OSErrors.h"
#include "rtl/PathMapper.h"
#include "rtl/SingleInstance.h"
#include "rtl/StringStream.h"

namespace vx {

namespace {

// Why the system refused a file, as the user is told it (after "mert").
std::string ReasonOf(int Error) {
  return Error == ENOENT || Error == ENOTDIR ? "a mappája nem létezik" : FileErrorReason(Error);
}

// Said after every save that failed: the change is undone.
const char* const ChangeUndone = "\nA változtatás nem került a fájlba, ezért a program visszavonta.";

// The sets file into Tree. A file that cannot be read raises its reason in
// Hungarian; a damaged one raises the tree's error.
void ReadSetsFile(const std::string& FileName, TVxTreeData& Tree) {
  const int Handle = FileOpen(FileName, fmOpenRead | fmShareDenyNone);
  if (Handle < 0)
    throw EVxSetError("A(z) " + FileName + " fájl nem olvasható, mert " + ReasonOf(GetLastOSError()) + ".");
  FileClose(Handle);
  Tree.LoadFromFile(FileName);
}

// Why the sets file's lock could not be taken.
std::string LockFailureText(const std::string& FileName, int Error) {
  if (Error == EWOULDBLOCK)
    return "A(z) " + FileName + " fájlt egy másik program tartja lefoglalva, ezért semmi sem került mentésre.";
  return "A(z) " + FileName + " fájl nem menthető, mert a zárolófájlja (" + FileName + ".lock) nem hozható létre: " +
         ReasonOf(Error) + ".";
}

bool Holds(const std::vector<std::string>& Names, const std::string& Name) {
  for (const std::string& N : Names)
    if (AnsiSameText(N, Name)) return true;
  return false;
}

bool HoldsSet(TVxTreeDataNode* List, const std::string& Name) {
  for (int I = 0; I < List->Nodes()->Count(); ++I) {
    const TVxTreeValue* Named = List->Nodes()->Items(I)->Attributes()->Find("Name");
    if (AnsiSameText(Named ? Named->Value() : std::string(), Name)) return true;
  }
  return false;
}

}  // namespace

void WriteSetsFile(const std::string& FileName, TVxTreeData& Tree) {
  // A read-only file is not replaced, as Windows would not write it.
  const int Attrs = FileGetAttr(FileName);
  if (Attrs != -1 && (Attrs & faReadOnly))
    throw EVxSetError("A(z) " + FileName + " fájl nem menthető, mert csak olvasható.");
  TStringStream Text;
  Tree.SaveToStream(&Text);
  TAtomicDiskFile File(MapPath(FileName), SharedFileMode);
  if (!File.Create() || !File.Write(Text.DataString()) || !File.Commit()) {
    const int Error = errno;
    throw EVxSetError("A(z) " + FileName + " fájl nem menthető, mert " + ReasonOf(Error) + ".");
  }
}

bool TSetsFileSync::Took(const std::string& Name) const { return Holds(Taken, Name); }

TSetsFile::TSetsFile(std::string FileName, TVxTreeData* Tree) : FFileName(std::move(FileName)), FTree(Tree) {}

TVxTreeDataNode* TSetsFile::SetList() {
  TVxTreeDataNode* List = FTree->Root()->FindNode("Saving");
  return List ? List : FTree->Root()->AddNode("Saving");
}

void TSetsFile::Load() {
  ReadSetsFile(FFileName, *FTree);
  FBase.Root()->Assign(FTree->Root());
}

TSetsFileSync TSetsFile::Refresh() { return Synchronize(false, {}); }

TSetsFileSync TSetsFile::Save(std::chrono::milliseconds LockWait) { return Synchronize(true, LockWait); }

TSetsFileSync TSetsFile::Synchronize(bool Write, std::chrono::milliseconds LockWait) {
  TSetsFileSync Sync;
  {
    // Writers take turns; a reader needs no lock, as the file is replaced in
    // one step.
    std::optional<TLockFileHolder> Lock;
    if (Write && !Lock.emplace(MapPath(FFileName + ".lock"), LockWait, SharedFileMode).Acquired())
      Sync.Failure = std::make_exception_ptr(EVxSetError(LockFailureText(FFileName, Lock->Error()) + ChangeUndone));
    try {
      // Read also without the lock: a change undone gives way to what the
      // file holds.
      if (FileExists(FFileName)) {
        TVxTreeData File(nullptr);
        ReadSetsFile(FFileName, File);
        TVxTreeDataNode* Base = FBase.Root()->FindNode("Saving");
        TVxTreeDataNode* Theirs = File.Root()->FindNode("Saving");
        TSetListMerge Merge = MergeSetLists(Base, SetList(), Theirs);
        for (const std::string& Name : Merge.Taken)
          if (!HoldsSet(SetList(), Name)) Sync.Gone.push_back({Name, RenamedTo(Base, Theirs, Name)});
        Sync.Taken = std::move(Merge.Taken);
        Sync.Conflicts = std::move(Merge.Conflicts);
        FBase.Root()->Assign(File.Root());
      }
      if (Write && !Sync.Failure) {
        WriteSetsFile(FFileName, *FTree);
        FBase.Root()->Assign(FTree->Root());
      }
    } catch (const EVxSetError& E) {
      if (!Sync.Failure) Sync.Failure = std::make_exception_ptr(EVxSetError(E.Message() + (Write ? ChangeUndone : "")));
    } catch (...) {
      if (!Sync.Failure) Sync.Failure = std::current_exception();
    }
  }
  // A change that could not be written is undone: the copy holds what the
  // file holds, and the next change starts from there.
  if (Sync.Failure && Write)
    for (const std::string& Name : RevertSetList(SetList(), FBase.Root()->FindNode("Saving")))
      if (!Sync.Took(Name)) Sync.Taken.push_back(Name);
  return Sync;
}

void TSetsFile::CreateEmpty(const std::string& FileName) {
  TVxTreeData Tree(nullptr);
  Tree.Root()->AddNode("Saving");
  WriteSetsFile(FileName, Tree);
}

}  // namespace vx
