// TVxFileOperator: the shell's file operation (copy, move, rename, delete of
// files and folders, with wildcards, several sources at once, "allow undo")
// done by our own code on the run-time's file functions. Deleting with
// flAllowUndo moves to the desktop's Trash (the freedesktop.org one).
// Questions the shell would ask (overwrite, create a folder, delete) and its
// error boxes go through the prompt interface (rtl/Prompt.h); there is no
// progress window, so flSilent, flSimpleProgress and ProgressTitle are kept only.
//
// Used by one thread at a time; no state is kept between Execute calls.
#pragma once

#include <string>

#include "rtl/Component.h"
#include "rtl/EnumType.h"
#include "rtl/Set.h"

namespace vx {

VX_ENUM(TFileOperation, foCopy, foDelete, foMove, foRename);
VX_ENUM(TFileOperFlag, flAllowUndo, flConfirmMouse, flFilesOnly, flMultiDest, flNoConfirmation, flNoConfirmMkDir,
        flRenameOnCollision, flSilent, flSimpleProgress, flNoErrorUI);
using TFileOperFlags = Set<TFileOperFlag>;

class TVxFileOperator : public TComponent {
  VX_CLASS(TVxFileOperator, TComponent)

 public:
  explicit TVxFileOperator(TComponent* AOwner) : TComponent(AOwner) {}

  // One or more paths separated by ";" or "|"; a source's name may be a wildcard.
  const std::string& Source() const { return FSource; }
  void SetSource(const std::string& Value) { FSource = Value; }
  // One or more destinations (one per source with flMultiDest), same separators.
  const std::string& Destination() const { return FDestination; }
  void SetDestination(const std::string& Value) { FDestination = Value; }
  TFileOperation Operation() const { return FOperation; }
  void SetOperation(TFileOperation Value) { FOperation = Value; }
  TFileOperFlags Options() const { return FOptions; }
  void SetOptions(TFileOperFlags Value) { FOptions = Value; }
  const std::string& ProgressTitle() const { return FProgressTitle; }
  void SetProgressTitle(const std::string& Value) { FProgressTitle = Value; }
  // Set by Execute: the user declined at least one of the operations.
  bool Aborted() const { return FAborted; }

  // Runs the operation; True when no part of it failed (what the user
  // declined is told by Aborted). A failure is shown as an error box unless
  // flNoErrorUI.
  virtual bool Execute();

 private:
  std::string FSource;
  std::string FDestination;
  TFileOperation FOperation = foCopy;
  TFileOperFlags FOptions{flAllowUndo, flNoConfirmMkDir};
  std::string FProgressTitle;
  bool FAborted = false;
};

// Copies, moves (Move) or, when Move and both folders are the same,
// renames one file or folder through a TVxFileOperator; asks before
// overwriting with Confirm; a file it replaces goes to the Trash with
// AllowUndo. Raises the silent EAbort when the operation fails or is declined.
void ShellCopyMoveFile(const std::string& Source, const std::string& Dest, bool Confirm, bool AllowUndo, bool Move);

// Moves a file or folder to the Trash of the user's data folder
// ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash) with its information
// file, so that the desktop can put it back. False (errno set) when it fails.
bool MoveToTrash(const std::string& Path);

}  // namespace vx
