// Choosing a folder: the folder chooser component TVxBrowseFolderDlg and
// BrowseForFolder, which the folder edits and the programs use. The dialog
// is the visual layer's folder chooser (ui/Dialogs.h, so tests answer it
// from a TDialogScript); paths go in and come back in the program's form.
//
// The network's computers (bfComputers) cannot be browsed here: Execute
// raises EOSError for them, as the system does when the network's root
// cannot be had. No help system exists, so HelpContext adds no help button.
//
// Main thread only.
#pragma once

#include <string>

#include "rtl/Component.h"
#include "rtl/EnumType.h"
#include "rtl/Event.h"

namespace vx {

VX_ENUM(TBrowseKind, bfFolders, bfComputers);
VX_ENUM(TDialogPosition, dpDefault, dpScreenCenter);

class TVxBrowseFolderDlg : public TComponent {
  VX_CLASS(TVxBrowseFolderDlg, TComponent)

 public:
  explicit TVxBrowseFolderDlg(TComponent* AOwner) : TComponent(AOwner) {}

  // Shows the chooser with FolderName preselected when it is an existing
  // folder. True when the user chose one: FolderName and Selection are then
  // the folder, without a trailing "\". False when cancelled (FolderName kept).
  bool Execute();

  TBrowseKind BrowseKind() const { return FBrowseKind; }
  void SetBrowseKind(TBrowseKind Value) { FBrowseKind = Value; }
  // The tree's root: the desktop, or the computer's drives; the chooser
  // reaches every folder either way.
  bool DesktopRoot() const { return FDesktopRoot; }
  void SetDesktopRoot(bool Value) { FDesktopRoot = Value; }
  const std::string& DialogText() const { return FDialogText; }
  void SetDialogText(const std::string& Value) { FDialogText = Value; }
  const std::string& FolderName() const { return FFolderName; }
  void SetFolderName(const std::string& Value) { FFolderName = Value; }
  int HelpContext() const { return FHelpContext; }
  void SetHelpContext(int Value) { FHelpContext = Value; }
  TDialogPosition Position() const { return FPosition; }
  void SetPosition(TDialogPosition Value) { FPosition = Value; }
  // The folder selected in the open dialog (after a confirmed Execute, FolderName).
  const std::string& Selection() const { return FSelection; }

  TNotifyEvent OnInitialized;  // the dialog has opened
  TNotifyEvent OnSelChanged;   // another folder was selected (Selection)

 private:
  TBrowseKind FBrowseKind = bfFolders;
  bool FDesktopRoot = true;
  std::string FDialogText;
  std::string FFolderName;
  int FHelpContext = 0;
  TDialogPosition FPosition = dpScreenCenter;
  std::string FSelection;
};

// Shows the chooser (owned by the application while it shows) with Title
// above the tree and Folder preselected; true and Folder the chosen folder
// when the user confirms, false and Folder unchanged otherwise.
bool BrowseForFolder(std::string& Folder, const std::string& Title, int HelpContext);

// Registers TVxBrowseFolderDlg by name, for form files.
void RegisterBrowseFolderClasses();

}  // namespace vx
