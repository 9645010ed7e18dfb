/*
 * Keeps the list of backup sets from a sets file in a settings tree and edits it by set name,
 * leaving the lookups and edits to TSetsFile. Changing operations follow one order: Refresh brings
 * in other programs' changes, the edit is made, and AutoSaveFile writes. Tell then turns the
 * resulting TSetsFileSync into editor reloads, warnings, closing the editor and a rethrown
 * failure. A second tree, FScratch, holds the XML of copy and paste only, and is emptied and
 * deactivated after each use. While Execute shows the editor, FForm points at it, so the setters
 * and Tell can update it.
 */
#include "arkiva/ui/VxSetBackupDlg.h"

#include <exception>

#include "arkiva/VxTreeData.h"
#include "arkiva/ui/VxSetBackupForm.h"
#include "arkiva/ui/VxUtilVcl.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Files.h"
#include "rtl/Finally.h"
#include "rtl/MemoryStream.h"
#include "rtl/StringStream.h"
#include "rtl/StringList.h"
#include "ui/Forms.h"

namespace vx {

// FileName and Select are registered with their setters, so loading and name checks go through the
// same code.
VX_CLASS_IMPL(TVxSetBackupDlg) {
  P.Prop("Options", &TVxSetBackupDlg::Options, &TVxSetBackupDlg::SetOptions)
      .Default(TBackupOptions{bdShowTiming, bdShowService, bdShowFiles});
  P.Prop("AutoSave", &TVxSetBackupDlg::AutoSave, &TVxSetBackupDlg::SetAutoSave).Default(true);
  P.Prop("ReadOnly", &TVxSetBackupDlg::ReadOnly, &TVxSetBackupDlg::SetReadOnly).Default(false);
  P.Prop("FileName", &TVxSetBackupDlg::FileName, &TVxSetBackupDlg::SetFileName);
  P.Prop("Select", &TVxSetBackupDlg::Select, &TVxSetBackupDlg::SetSelect);
}

namespace {

// Empty when the set has no Name attribute.
std::string NameOf(TVxTreeDataNode* Set) {
  TVxTreeValue* A = Set->Attributes()->Find("Name");
  return A ? A->Value() : std::string();
}

// A set that both programs changed: the other's version stays.
std::string ConflictText(const std::string& Name) {
  return "A(z) " + Name +
         " mentést közben egy másik program is megváltoztatta: annak változata maradt meg, az itteni változtatás "
         "nem került a fájlba.";
}

// The editor's set that another program renamed (to NewName) or deleted.
std::string GoneSetText(const std::string& Name, const std::string& NewName) {
  return "A(z) " + Name + " mentést közben egy másik program " +
         (NewName.empty() ? "törölte" : "átnevezte (új neve: " + NewName + ")") + ", ezért az ablaka bezárul.";
}

}  // namespace

TVxSetBackupDlg::TVxSetBackupDlg(TComponent* AOwner)
    : TCommonDialog(AOwner),
      FTree(new TVxTreeData(this)),
      FScratch(new TVxTreeData(this)) {
  for (TVxTreeData* T : {FTree, FScratch}) {
    T->SetAutoAttribute(true);
    T->SetAutoNode(true);
  }
}

TVxSetBackupDlg::~TVxSetBackupDlg() = default;

// An unreadable file leaves the tree inactive, so every lookup below answers as if no file were
// named until ReadIfUnread succeeds.
bool TVxSetBackupDlg::Loaded() const { return !FFileName.empty() && FTree->Active(); }

TVxTreeDataNode* TVxSetBackupDlg::SetList() {
  if (!Loaded()) return nullptr;
  return FTree->Root()->Node("Saving");
}

void TVxSetBackupDlg::SetOptions(TBackupOptions Value) {
  FOptions = Value;
  if (FForm) FForm->ApplyOptions();
}

void TVxSetBackupDlg::SetReadOnly(bool Value) {
  FReadOnly = Value;
  if (FForm) FForm->UpdateActions();
}

// A missing file throws before anything changes. Otherwise the name and TSetsFile are set before
// reading, so a read that throws leaves the file named but unread for ReadIfUnread to retry.
void TVxSetBackupDlg::SetFileName(const std::string& Value) {
  if (Value == FFileName) return;
  if (!Value.empty() && !FileExists(Value)) throw EVxSetError("Nem létező file " + Value);
  FSelect.clear();
  FTree->SetFileName(Value);
  FFileName = Value;
  FFile = Value.empty() ? nullptr : std::make_unique<TSetsFile>(Value, FTree);
  // With a file, the tree stays inactive until Load succeeds; with no name it is active, but
  // Loaded is still false because FFileName is empty.
  FTree->SetActive(!FFile);
  ReadIfUnread();
  if (FForm) FForm->LoadAll();
}

// A throwing Load leaves the tree inactive, so the next call tries again.
void TVxSetBackupDlg::ReadIfUnread() {
  if (!FFile || FTree->Active()) return;
  FFile->Load();
  FTree->SetActive(true);
}

void TVxSetBackupDlg::SetSelect(const std::string& Value) {
  if (Value == FSelect) return;
  // GetSetNode throws for an unknown name before FSelect changes, so a bad value keeps the old
  // selection; an empty value clears it.
  if (!Value.empty()) GetSetNode(Value);
  FSelect = Value;
  if (FForm) FForm->LoadAll();
}

int TVxSetBackupDlg::IndexOfSet(const std::string& Name) { return Loaded() ? FFile->IndexOfSet(Name) : -1; }

TVxTreeDataNode* TVxSetBackupDlg::FindSetNode(const std::string& Name) {
  return Loaded() ? FFile->FindSet(Name) : nullptr;
}

TVxTreeDataNode* TVxSetBackupDlg::GetSetNode(const std::string& Name) {
  if (!Loaded()) throw NoSuchSet(Name);
  return FFile->GetSet(Name);
}

void TVxSetBackupDlg::GetSetNames(TStrings* List) {
  List->Clear();
  if (Loaded())
    for (const std::string& Name : FFile->SetNames()) List->Add(Name);
}

TVxTreeDataNode* TVxSetBackupDlg::AddSet(const std::string& Name) {
  // The name is checked before the file is read again, so an invalid name throws without touching
  // the file or the tree.
  TSetsFile::CheckSetName(Name);
  Refresh();
  if (!Loaded()) return nullptr;
  TVxTreeDataNode* Node = FFile->AddSet(Name);
  AutoSaveFile();
  return Node;
}

void TVxSetBackupDlg::RenameSet(const std::string& OldName, const std::string& NewName) {
  TSetsFile::CheckSetName(NewName);
  Refresh();
  if (!Loaded()) return;
  FFile->RenameSet(OldName, NewName);
  // A rename that cannot be saved is undone: the editor keeps the old name.
  AutoSaveFile();
  // If the save throws, this line is never reached, and FSelect keeps the old name together with
  // the undone rename.
  if (FSelect == OldName) FSelect = NewName;
  if (FForm) FForm->LoadAll();
}

void TVxSetBackupDlg::DeleteSet(const std::string& Name) {
  Refresh();
  if (Loaded()) FFile->DeleteSet(Name);
  // AutoSaveFile does nothing without a loaded file; the editor reloads only when its own set was
  // deleted.
  AutoSaveFile();
  if (Name == FSelect) {
    FSelect.clear();
    if (FForm) FForm->LoadAll();
  }
}

std::string TVxSetBackupDlg::UniqueSetName(const std::string& Name) {
  return Loaded() ? FFile->UniqueSetName(Name) : Name;
}

// An unknown name throws from GetSetNode, and the cleanup still empties and deactivates FScratch.
void TVxSetBackupDlg::CopySetsToClipboard(TStrings* Names) {
  TFinally Cleanup([this] {
    FScratch->Empty();
    FScratch->SetActive(false);
  });
  FScratch->SetActive(true);
  FScratch->Empty();
  TVxTreeDataNode* Out = FScratch->Root()->AddNode("Saving");
  // Names are taken from the last to the first, so the copies appear in the reverse order of
  // Names.
  for (int I = Names->Count() - 1; I >= 0; --I) Out->AddNodeCopy(GetSetNode(Names->Strings(I)));
  TStringStream Text;
  FScratch->SaveToStream(&Text);
  Text.WriteString(std::string(1, '\0'));  // CF_TEXT ends with its zero byte
  ClipboardSetStringStream(CF_TEXT, &Text);
}

void TVxSetBackupDlg::PasteSetsFromClipboard() {
  std::string Text = ClipboardGetText();
  // The text's terminating zero byte (a text without one loses nothing).
  if (!Text.empty() && Text.back() == '\0') Text.pop_back();
  PasteSetsFromText(Text);
}

namespace {

// What a pasted set would bring in, for the user to judge: its name and
// every action that runs a program or controls a service or the machine.
std::string DescribeSet(TVxTreeDataNode* Set) {
  // Empty action names, and names starting with "PAUSE;" in any case, are left out of the list.
  std::string Text = "- " + NameOf(Set);
  for (const char* ListName : {"BeginFuncList", "EndFuncList"}) {
    TVxTreeDataNode* List = Set->FindNode(ListName);
    if (!List) continue;
    for (int I = 0; I < List->Nodes()->Count(); ++I) {
      TVxTreeValue* Action = List->Nodes()->Items(I)->Attributes()->Find("Name");
      if (Action && !Action->Value().empty() && !AnsiSameText(Action->Value().substr(0, 6), "PAUSE;"))
        Text += "\n      " + Action->Value();
    }
  }
  return Text;
}

}  // namespace

void TVxSetBackupDlg::PasteSetsFromText(const std::string& Text) {
  bool Bracket = false;
  // Runs on every exit, including the early returns and a declined question. EndUpdate comes
  // before AutoSaveFile because a save only happens while the tree is idle.
  TFinally Cleanup([this, &Bracket] {
    FScratch->Empty();
    FScratch->SetActive(false);
    if (Bracket) FTree->EndUpdate();
    AutoSaveFile();
  });
  FScratch->SetActive(true);
  FScratch->Empty();
  TMemoryStream Stream;
  Stream.Write(Text.data(), static_cast<int>(Text.size()));
  Stream.SetPosition(0);
  FScratch->LoadFromStream(&Stream);
  TVxTreeDataNode* Pasted = FScratch->Root()->FindNode("Saving");
  // Text without a "Saving" element, or with an empty one, pastes nothing and asks nothing.
  if (!Pasted || Pasted->Nodes()->Count() == 0) return;
  // The list must be loaded before the user is asked, since nothing can be pasted into an unloaded
  // list.
  ReadIfUnread();
  if (!Loaded()) return;
  std::string Question = "A vágólapról ezek a mentések kerülnek be, a programjaikkal együtt:\n";
  for (int I = 0; I < Pasted->Nodes()->Count(); ++I) {
    Question += '\n';
    Question += DescribeSet(Pasted->Nodes()->Items(I));
  }
  Question += "\n\nBeilleszti őket?";
  if (MessageDlg(Question, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) != mrYes) return;
  // Reading again after the answer brings in changes made while the question was open, before
  // AddSetCopies adds the sets.
  Refresh();
  // One save at the end, not one per pasted set.
  FTree->BeginUpdate();
  Bracket = true;
  FFile->AddSetCopies(Pasted);
}

void TVxSetBackupDlg::AutoSaveFile() {
  // Tell reports what the save did and rethrows any failure.
  if (Loaded() && FAutoSave && FTree->Idle()) Tell(FFile->Save(FLockWait));
}

void TVxSetBackupDlg::Refresh() {
  ReadIfUnread();
  if (Loaded() && FTree->Idle()) Tell(FFile->Refresh());
}

// The gone check comes first, so a set that is both gone and in conflict gets only the gone
// message. The names are compared without regard to case. All effects on the window happen before
// the failure is rethrown.
void TVxSetBackupDlg::Tell(const TSetsFileSync& Sync) {
  std::string GoneSet, GoneTold;  // the editor's set that another program took away, and what the user is told
  if (FForm && !FSelect.empty())
    for (const TGoneSet& Gone : Sync.Gone)
      if (AnsiSameText(Gone.Name, FSelect)) {
        GoneSet = FSelect;
        GoneTold = GoneSetText(FSelect, Gone.NewName);
      }
  if (!Sync.Taken.empty()) {
    const bool EditorsSet = Sync.Took(FSelect);
    // The selection is dropped only when the editor's set is no longer in the list.
    if (EditorsSet && IndexOfSet(FSelect) < 0) FSelect.clear();
    if (EditorsSet && FForm) FForm->LoadAll();
    if (OnFileChanged) OnFileChanged(this);
    std::string Text;
    for (const std::string& Name : Sync.Conflicts)
      if (Name != GoneSet) Text += ConflictText(Name) + "\n";
    Text += GoneTold;
    if (!Text.empty()) MessageDlg(TrimRight(Text), mtWarning, TMsgDlgButtons{mbOK}, 0);
    // The editor of a set that is gone closes instead of showing nothing.
    if (!GoneTold.empty() && FForm) FForm->Close();
  }
  if (Sync.Failure) std::rethrow_exception(Sync.Failure);
}

bool TVxSetBackupDlg::Execute() {
  // Reading first makes the editor open on the file's current version.
  Refresh();
  // The form has no owner; the cleanup below deletes it and clears FForm, even when ShowModal
  // throws.
  auto* Form = new TVxSetBackupForm(nullptr);
  Form->AfterConstruction();
  FForm = Form;
  TFinally Forget([&] {
    FForm = nullptr;
    delete Form;
  });
  Form->SetDialog(this);
  Form->LoadAll();
  Form->ApplyOptions();
  Form->ShowModal();
  return true;
}

void RegisterSetBackupClasses() { RegisterClasses({TVxSetBackupDlg::StaticClass()}); }

}  // namespace vx
