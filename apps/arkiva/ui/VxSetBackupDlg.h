// TVxSetBackupDlg: the main window's keeper of the backup-set list. It owns
// the settings tree of the sets file and adds, renames, deletes, lists,
// copies and pastes sets, writing the file after each change; Execute opens
// the set editor (TVxSetBackupForm) on the set named by Select.
//
// The dialog works on the XML tree by element and attribute names: the set
// list is the root's element "Saving", a set is one of its elements with the
// set's name in the attribute "Name". The list's rules and edits (names
// found without regard to case, from the last set to the first; free names;
// the run lock of a set that is gone) are the sets file's (TSetsFile): the
// dialog shows what they did and asks the user. Without a file name the
// operations do nothing and answer -1, nullptr or an empty list; with a file
// that cannot be read, a change to the list raises why.
//
// Other Arkiva programs may change the same sets file: the dialog's tree is
// this program's copy of it, kept by the sets file's protocol (TSetsFile),
// and the dialog tells the user what that did. The operations that look up
// names (adding, renaming, deleting, pasting, opening the editor) read the
// file again first (Refresh). A change whose save fails (the folder cannot
// be written, another program holds the file's lock longer than LockWait) is
// undone, so that the list, the editor and the file agree; the user is told
// why in Hungarian, naming the file. An editor whose set another program
// renamed or deleted says which, and closes.
//
// Pasted text is outside input: a pasted set may carry actions that run
// programs, so the paste lists what it would add and asks before anything
// is added or saved.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "arkiva/SetsFile.h"
#include "rtl/Set.h"
#include "ui/Dialogs.h"

namespace vx {

class TStrings;
class TVxTreeData;
class TVxTreeDataNode;
class TVxSetBackupForm;

VX_ENUM(TBackupOption, bdShowTiming, bdShowService, bdShowFiles);
using TBackupOptions = Set<TBackupOption>;

class TVxSetBackupDlg : public TCommonDialog {
  VX_CLASS(TVxSetBackupDlg, TCommonDialog)

 public:
  explicit TVxSetBackupDlg(TComponent* AOwner);
  ~TVxSetBackupDlg() override;

  // Opens the editor on Select, modally; always true.
  bool Execute() override;

  TBackupOptions Options() const { return FOptions; }
  void SetOptions(TBackupOptions Value);
  bool AutoSave() const { return FAutoSave; }
  void SetAutoSave(bool Value) { FAutoSave = Value; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  // Setting a name loads that file ("Nem létező file <name>" when missing).
  // A file that cannot be read raises why and stays named, unread: each
  // change to the list reads it again, and raises why it cannot.
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& Value);
  // The set the editor shows; a non-empty value must name a set.
  const std::string& Select() const { return FSelect; }
  void SetSelect(const std::string& Value);

  int IndexOfSet(const std::string& Name);
  TVxTreeDataNode* FindSetNode(const std::string& Name);
  // Raises "Nem létező mentés (<Name>)" when there is no such set.
  TVxTreeDataNode* GetSetNode(const std::string& Name);
  void GetSetNames(TStrings* List);
  // Raise "Már létező mentés (<Name>)" when the name is taken, and "A mentés
  // neve nem lehet üres" for an empty or blank name.
  TVxTreeDataNode* AddSet(const std::string& Name);
  void RenameSet(const std::string& OldName, const std::string& NewName);
  void DeleteSet(const std::string& Name);
  std::string UniqueSetName(const std::string& Name);
  // The named sets, whole, as the XML text of a "Saving" document on the
  // clipboard, in the reverse order of Names.
  void CopySetsToClipboard(TStrings* Names);
  // Adds the sets of the clipboard's XML text under free names, after the
  // user has seen what they are and agreed.
  void PasteSetsFromClipboard();
  // The same for a given text (the clipboard's, without its final zero byte).
  void PasteSetsFromText(const std::string& Text);
  // Writes the tree to FileName over the file's latest version (with a file
  // loaded, AutoSave on and the tree outside an update bracket), as
  // TSetsFile::Save does, waiting at most LockWait for the file's lock:
  // where both programs changed one set the other's version stays and the
  // user is told. When the file cannot be written, the file stays as it
  // was, this program's changes since it last wrote the file are undone in
  // the tree, and EVxSetError says why (or the tree's error, for a damaged
  // file).
  void AutoSaveFile();
  // The same without writing: brings in what other programs changed in the
  // file (with a file loaded and outside an update bracket). A file named
  // but unread is read first (ReadIfUnread).
  void Refresh();
  // Raised when AutoSaveFile or Refresh brought in another program's
  // changes (the set names may have changed). The open editor reloads by
  // itself when its set was changed.
  TNotifyEvent OnFileChanged;

  // How long a save waits while another program holds the sets file's lock.
  std::chrono::milliseconds LockWait() const { return FLockWait; }
  void SetLockWait(std::chrono::milliseconds Value) { FLockWait = Value; }

  bool Loaded() const;
  TVxTreeData* Tree() const { return FTree; }
  // The set list element "Saving" (added when missing); nullptr without a file.
  TVxTreeDataNode* SetList();
  TVxSetBackupForm* Form() const { return FForm; }

 private:
  friend class TVxSetBackupForm;
  TBackupOptions FOptions{bdShowTiming, bdShowService, bdShowFiles};
  bool FAutoSave = true;
  bool FReadOnly = false;
  std::string FFileName;
  std::string FSelect;
  std::chrono::milliseconds FLockWait{5000};
  // Tells of what a synchronization with the file did: reloads the editor
  // whose set changed, raises OnFileChanged, names the conflicts and the
  // editor's set that is gone (closing the editor), and raises the failure.
  void Tell(const TSetsFileSync& Sync);
  // Reads a file that is named but could not be read when it was named;
  // raises why when it still cannot.
  void ReadIfUnread();
  TVxTreeData* FTree;
  std::unique_ptr<TSetsFile> FFile;  // with a file name
  TVxTreeData* FScratch;
  TVxSetBackupForm* FForm = nullptr;
};

void RegisterSetBackupClasses();

}  // namespace vx
