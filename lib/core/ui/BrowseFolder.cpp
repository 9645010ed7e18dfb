/*
 * The folder chooser component and a one-call wrapper around it. Execute copies the component's
 * settings into a TFolderRequest for the visual layer's folder dialog. While that dialog is open,
 * the request's callbacks keep Selection current and raise the component's events. On
 * confirmation, Execute stores the chosen folder in FolderName. BrowseForFolder builds a temporary
 * component, runs it, and hands back the path.
 */
#include "core/ui/BrowseFolder.h"

#include <memory>

#include "core/PathUtil.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Exceptions.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"

namespace vx {

VX_CLASS_IMPL(TVxBrowseFolderDlg) {
  P.Prop("BrowseKind", &TVxBrowseFolderDlg::BrowseKind, &TVxBrowseFolderDlg::SetBrowseKind).Default(bfFolders);
  P.Prop("DesktopRoot", &TVxBrowseFolderDlg::DesktopRoot, &TVxBrowseFolderDlg::SetDesktopRoot).Default(true);
  P.Prop("DialogText", &TVxBrowseFolderDlg::DialogText, &TVxBrowseFolderDlg::SetDialogText);
  P.Prop("FolderName", &TVxBrowseFolderDlg::FolderName, &TVxBrowseFolderDlg::SetFolderName);
  P.Prop("HelpContext", &TVxBrowseFolderDlg::HelpContext, &TVxBrowseFolderDlg::SetHelpContext).Default(0);
  P.Prop("Position", &TVxBrowseFolderDlg::Position, &TVxBrowseFolderDlg::SetPosition).Default(dpScreenCenter);
  P.Prop("OnInitialized", &TVxBrowseFolderDlg::OnInitialized);
  P.Prop("OnSelChanged", &TVxBrowseFolderDlg::OnSelChanged);
}

bool TVxBrowseFolderDlg::Execute() {
  // Thrown before any request is built, so no dialog appears.
  if (FBrowseKind == bfComputers) throw EOSError("The computers of the network cannot be browsed on this system");
  TFolderRequest Request;
  Request.Caption = FDialogText;
  // A name that is not an existing folder is not passed on, and the dialog starts at its own
  // default.
  if (FolderExists(FFolderName)) Request.Directory = FFolderName;
  Request.CenterOnScreen = FPosition == dpScreenCenter;
  Request.Shown = [this] {
    if (OnInitialized) OnInitialized(this);
  };
  // Selection is updated before OnSelChanged runs, so a handler reading Selection sees the newly
  // selected folder.
  Request.SelectionChanged = [this](const std::string& Folder) {
    FSelection = Folder;
    if (OnSelChanged) OnSelChanged(this);
  };
  // On cancel FolderName is kept, but Selection may still hold the last folder highlighted during
  // the dialog.
  if (!DialogFactory()->FolderDialog(Request)) return false;
  FFolderName = RemoveTrailingBackslash(Request.Directory);
  FSelection = FFolderName;
  return true;
}

bool BrowseForFolder(std::string& Folder, const std::string& Title, int HelpContext) {
  // The unique_ptr deletes the component when the function returns, also when Execute throws.
  auto Dialog = std::make_unique<TVxBrowseFolderDlg>(Application());
  Dialog->SetDialogText(Title);
  Dialog->SetFolderName(Folder);
  Dialog->SetHelpContext(HelpContext);
  if (!Dialog->Execute()) return false;
  Folder = Dialog->FolderName();
  return true;
}

void RegisterBrowseFolderClasses() { RegisterClasses({TVxBrowseFolderDlg::StaticClass()}); }

}  // namespace vx
