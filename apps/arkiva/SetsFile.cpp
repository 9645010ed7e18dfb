#include "arkiva/SetsFile.h"

#include <cerrno>
#include <optional>

#include "arkiva/SetListMerge.h"
#include "arkiva/VxThreadSave.h"
#include "core/PathUtil.h"
#include "rtl/AnsiStrings.h"
#include "rtl/DiskFiles.h"
#include "rtl/FileHandles.h"
#include "rtl/FilePaths.h"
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

std::string NameOf(TVxTreeDataNode* Set) {
  const TVxTreeValue* Named = Set->Attributes()->Find("Name");
  return Named ? Named->Value() : std::string();
}

void SetNameOf(TVxTreeDataNode* Set, const std::string& Name) {
  TVxTreeValue* Named = Set->Attributes()->Find("Name");
  (Named ? Named : Set->Attributes()->Add("Name"))->SetValue(Name);
}

// The index of the last set of List named Name; -1 when none.
int IndexIn(TVxTreeDataNode* List, const std::string& Name) {
  for (int I = List->Nodes()->Count() - 1; I >= 0; --I)
    if (AnsiSameText(NameOf(List->Nodes()->Items(I)), Name)) return I;
  return -1;
}

bool HoldsSet(TVxTreeDataNode* List, const std::string& Name) { return IndexIn(List, Name) >= 0; }

std::string TakenText(const std::string& Name) { return "Már létező mentés (" + Name + ")"; }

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

EVxSetError NoSuchSet(const std::string& Name) { return EVxSetError("Nem létező mentés (" + Name + ")"); }

bool TSetsFileSync::Took(const std::string& Name) const { return Holds(Taken, Name); }

TSetsFile::TSetsFile(std::string FileName, TVxTreeData* Tree) : FFileName(std::move(FileName)), FTree(Tree) {}

TVxTreeDataNode* TSetsFile::SetList() {
  TVxTreeDataNode* List = FTree->Root()->FindNode("Saving");
  return List ? List : FTree->Root()->AddNode("Saving");
}

int TSetsFile::IndexOfSet(const std::string& Name) { return IndexIn(SetList(), Name); }

TVxTreeDataNode* TSetsFile::FindSet(const std::string& Name) {
  const int I = IndexOfSet(Name);
  return I < 0 ? nullptr : SetList()->Nodes()->Items(I);
}

TVxTreeDataNode* TSetsFile::GetSet(const std::string& Name) {
  TVxTreeDataNode* Set = FindSet(Name);
  if (!Set) throw NoSuchSet(Name);
  return Set;
}

std::vector<std::string> TSetsFile::SetNames() {
  TVxTreeDataNode* List = SetList();
  std::vector<std::string> Names;
  for (int I = 0; I < List->Nodes()->Count(); ++I) Names.push_back(NameOf(List->Nodes()->Items(I)));
  return Names;
}

std::string TSetsFile::UniqueSetName(const std::string& Name) {
  if (IndexOfSet(Name) < 0) return Name;
  std::string Base = Name;
  const size_t Open = Base.rfind(" (");
  if (Open != std::string::npos && Base.back() == ')') Base.resize(Open);
  for (int N = 1;; ++N) {
    std::string Candidate = Base + " (" + std::to_string(N) + ")";
    if (IndexOfSet(Candidate) < 0) return Candidate;
  }
}

void TSetsFile::CheckSetName(const std::string& Name) {
  if (Trim(Name).empty()) throw EVxSetError("A mentés neve nem lehet üres");
}

TVxTreeDataNode* TSetsFile::AddSet(const std::string& Name) {
  CheckSetName(Name);
  if (IndexOfSet(Name) >= 0) throw EVxSetError(TakenText(Name));
  TVxTreeDataNode* Set = SetList()->AddNode("item");
  SetNameOf(Set, Name);
  return Set;
}

void TSetsFile::RenameSet(const std::string& OldName, const std::string& NewName) {
  CheckSetName(NewName);
  const int Other = IndexOfSet(NewName);
  if (Other >= 0 && Other != IndexOfSet(OldName)) throw EVxSetError(TakenText(NewName));
  SetNameOf(GetSet(OldName), NewName);
}

void TSetsFile::DeleteSet(const std::string& Name) { SetList()->DeleteNode(GetSet(Name)); }

void TSetsFile::AddSetCopies(TVxTreeDataNode* Sets) {
  for (int I = 0; I < Sets->Nodes()->Count(); ++I) {
    TVxTreeDataNode* Source = Sets->Nodes()->Items(I);
    const std::string Name = UniqueSetName(NameOf(Source));
    TVxTreeDataNode* Set = AddSet(Name);
    try {
      Set->Assign(Source);
      SetNameOf(Set, Name);
    } catch (...) {
      SetList()->DeleteNode(Set);
      throw;
    }
  }
}

void TSetsFile::Load() {
  ReadSetsFile(FFileName, *FTree);
  FBase.Root()->Assign(FTree->Root());
}

TSetsFileSync TSetsFile::Refresh() { return Synchronize(false, {}); }

TSetsFileSync TSetsFile::Save(std::chrono::milliseconds LockWait) { return Synchronize(true, LockWait); }

TSetsFileSync TSetsFile::Synchronize(bool Write, std::chrono::milliseconds LockWait) {
  TSetsFileSync Sync;
  std::vector<std::string> Dropped;  // sets that the write took out of the file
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
        if (TVxTreeDataNode* Before = FBase.Root()->FindNode("Saving"))
          for (int I = 0; I < Before->Nodes()->Count(); ++I)
            if (const std::string Name = NameOf(Before->Nodes()->Items(I)); !HoldsSet(SetList(), Name))
              Dropped.push_back(Name);
        FBase.Root()->Assign(FTree->Root());
      }
    } catch (const EVxSetError& E) {
      if (!Sync.Failure) Sync.Failure = std::make_exception_ptr(EVxSetError(E.Message() + (Write ? ChangeUndone : "")));
    } catch (...) {
      if (!Sync.Failure) Sync.Failure = std::current_exception();
    }
  }
  // The run lock of a set that is gone from the file goes too, once the
  // file's lock is free.
  for (const std::string& Name : Dropped) TVxThreadSave::RemoveSetLock(Name);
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
