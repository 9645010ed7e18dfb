/*
 * Carries out TVxFileOperator's copy, move, rename and delete with the run-time's file functions.
 * Execute splits Source and Destination into lists and builds a TFileRun for the call. It expands
 * each source's wildcard and hands every path to TFileRun's Transfer or Remove. TFileRun holds the
 * options, the first error and whether the user declined or cancelled; Execute turns these into
 * Aborted, an error box and its result. Folders are copied and removed recursively, and a move
 * that cannot rename becomes a copy followed by removal of the source. ShellCopyMoveFile wraps one
 * such operation and raises EAbort when it does not go through.
 */
#include "arkiva/FileOperator.h"

#include <vector>

#include "arkiva/FileOperations.h"
#include "core/MessageTable.h"
#include "core/PathUtil.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/FindFiles.h"
#include "rtl/Format.h"
#include "rtl/OSErrors.h"
#include "rtl/Prompt.h"

namespace vx {

namespace {

// The questions and errors the shell would show, in the program's language.
const char* const NotFoundText = "A(z) %s nem található.";
const char* const CreateFolderText = "A(z) %s mappa nem létezik. Létrehozza?";
const char* const DeleteText = "Valóban törli: %s ?";
const char* const FailedText = "%s: %s";
const char* const CopySuffix = " - másolat";

// Either separator ends an item and empty items are dropped; the appended ";" flushes the last
// one, so "a;;b|c" gives a, b, c and "" gives no items.
std::vector<std::string> SplitList(const std::string& List) {
  std::vector<std::string> items;
  std::string item;
  for (char c : List + ";") {
    if (c == ';' || c == '|') {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  return items;
}

bool Exists(const std::string& Path) { return FileExists(Path) || DirectoryExists(Path); }

// One Execute of the operation: its settings, the first error and whether
// the user declined something.
class TFileRun {
 public:
  TFileRun(TFileOperFlags Options) : FOptions(Options) {}

  bool Has(TFileOperFlag Flag) const { return FOptions.Contains(Flag); }
  bool Failed() const { return !FError.empty(); }
  const std::string& Error() const { return FError; }
  bool Declined() const { return FDeclined; }
  bool Cancelled() const { return FCancelled; }

  // Only the first failure is kept as "<path>: <system message>"; later failures leave FError as
  // it is, so the box names the first path that went wrong.
  void Fail(const std::string& Path, int Code) {
    if (FError.empty()) FError = Format(FailedText, {Path, SysErrorMessage(Code)});
  }
  void FailText(const std::string& Text) {
    if (FError.empty()) FError = Text;
  }

  // The paths a source names: the path itself, or what its wildcard matches.
  std::vector<std::string> Expand(const std::string& Source) {
    std::vector<std::string> paths;
    const std::string name = ExtractFileName(Source);
    // Only the name part is tested for wildcards, so a folder part holding * or ? is taken
    // literally. A plain path that is missing records the not-found error and yields nothing.
    if (name.find_first_of("*?") == std::string::npos) {
      if (Exists(Source))
        paths.push_back(Source);
      else
        FailText(Format(NotFoundText, {Source}));
      return paths;
    }
    TSearchRec found;
    // flFilesOnly searches with faHidden|faSysFile in place of faAnyFile. A pattern that matches
    // nothing yields no paths and records no error.
    const int attr = Has(flFilesOnly) ? faHidden | faSysFile : faAnyFile;
    // found.Name is a bare name, so each match is joined to the pattern's own folder.
    for (int rc = FindFirst(Source, attr, found); rc == 0; rc = FindNext(found))
      paths.push_back(JoinPath(ExtractFileDir(Source), found.Name));
    FindClose(found);
    return paths;
  }

  // Asks Text with Yes, No and Cancel unless the flags say not to ask; No
  // declines this one, Cancel the rest as well.
  bool Confirm(const std::string& Text, bool Ask) {
    if (!Ask || Has(flNoConfirmation)) return true;
    const TModalResult answer = PromptUser(Text, mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel});
    if (answer == mrYes) return true;
    // Any answer other than Yes declines this item. Only Cancel also sets FCancelled, which
    // Execute checks before each further path and source.
    FDeclined = true;
    if (answer == mrCancel) FCancelled = true;
    return false;
  }

  // A folder that a copy or move goes into, created when missing.
  bool EnsureFolder(const std::string& Folder) {
    if (DirectoryExists(Folder)) return true;
    // With flNoConfirmMkDir, which is on by default, the folder is created without asking. A
    // declined question skips the source and records no error.
    if (!Has(flNoConfirmMkDir) && !Confirm(Format(CreateFolderText, {Folder}), true)) return false;
    if (ForceDirectories(Folder)) return true;
    Fail(Folder, GetLastOSError());
    return false;
  }

  bool Remove(const std::string& Path) {
    // With flAllowUndo, which is on by default, the path goes to the Trash whole; otherwise it is
    // deleted for good, a folder recursively.
    if (Has(flAllowUndo)) {
      if (MoveToTrash(Path)) return true;
      Fail(Path, GetLastOSError());
      return false;
    }
    return RemoveTree(Path);
  }

  bool RemoveTree(const std::string& Path) {
    if (!DirectoryExists(Path)) {
      if (DeleteFile(Path)) return true;
      Fail(Path, GetLastOSError());
      return false;
    }
    bool ok = true;
    // The recursive call comes before the && so that every child is tried even after one fails.
    // The folder itself is removed only when all its children went, and a child's failure is
    // already recorded.
    for (const std::string& child : Children(Path)) ok = RemoveTree(child) && ok;
    if (ok && !RemoveDir(Path)) {
      Fail(Path, GetLastOSError());
      return false;
    }
    return ok;
  }

  bool CopyTree(const std::string& From, const std::string& To) {
    if (!DirectoryExists(From)) {
      try {
        // A file is copied with OverwriteReadOnly and no progress component; the exception's
        // message becomes the run's error rather than leaving Execute.
        CopyFileProgress(From, To, true, false, nullptr);
        return true;
      } catch (const Exception& E) {
        FailText(E.Message());
        return false;
      }
    }
    // An existing target folder is merged into: its contents stay and the children are copied over
    // them.
    if (!DirectoryExists(To) && !CreateDir(To)) {
      Fail(To, GetLastOSError());
      return false;
    }
    bool ok = true;
    // As in RemoveTree, each child is copied even after another one fails.
    for (const std::string& child : Children(From)) ok = CopyTree(child, JoinPath(To, ExtractFileName(child))) && ok;
    return ok;
  }

  // Copies or moves one path onto Target, settling a target that exists.
  void Transfer(const std::string& From, std::string Target, bool Move) {
    if (SameDiskPath(From, Target)) {
      // Onto itself: a move has nothing to do, a copy gets a name of its own.
      if (Move) return;
      Target = FreeName(Target);
    } else if (Exists(Target)) {
      // With flRenameOnCollision the existing target is kept and a free name is used. Otherwise
      // the user must agree to replace it, and it is removed first (to the Trash with
      // flAllowUndo). A declined question or a failed removal leaves this path alone.
      if (Has(flRenameOnCollision)) {
        Target = FreeName(Target);
      } else {
        if (!Confirm(FormatMessageText(413, {Target}), true)) return;
        if (!Remove(Target)) return;
      }
    }
    if (Move) {
      if (RenameFile(From, Target)) return;
      // Another file system: copy, then remove the original.
      if (CopyTree(From, Target)) RemoveTree(From);
      return;
    }
    CopyTree(From, Target);
  }

 private:
  static std::vector<std::string> Children(const std::string& Folder) {
    std::vector<std::string> children;
    TSearchRec found;
    for (int rc = FindFirst(JoinPath(Folder, "*"), faAnyFile, found); rc == 0; rc = FindNext(found))
      children.push_back(JoinPath(Folder, found.Name));
    FindClose(found);
    return children;
  }

  // "<name> - másolat<ext>", then with " (2)", " (3)" ... until it is free.
  static std::string FreeName(const std::string& Target) {
    // A folder has no extension split off. As a folder, "D:\x\Data.old" becomes "D:\x\Data.old -
    // másolat"; as a file, it becomes "D:\x\Data - másolat.old".
    const std::string ext = DirectoryExists(Target) ? std::string() : ExtractFileExt(Target);
    const std::string stem = Target.substr(0, Target.size() - ext.size()) + CopySuffix;
    std::string name = stem + ext;
    // The counter starts at 2: when "doc - másolat.txt" is taken, the next try is "doc - másolat
    // (2).txt".
    for (int n = 2; Exists(name); ++n) name = stem + " (" + std::to_string(n) + ")" + ext;
    return name;
  }

  TFileOperFlags FOptions;
  std::string FError;
  bool FDeclined = false;
  bool FCancelled = false;
};

}  // namespace

// The Operation and Options defaults given here equal the fields' initial values: foCopy, and
// flAllowUndo with flNoConfirmMkDir.
VX_CLASS_IMPL(TVxFileOperator) {
  P.Prop("Source", &TVxFileOperator::Source, &TVxFileOperator::SetSource);
  P.Prop("Destination", &TVxFileOperator::Destination, &TVxFileOperator::SetDestination);
  P.Prop("Operation", &TVxFileOperator::Operation, &TVxFileOperator::SetOperation).Default(foCopy);
  P.Prop("Options", &TVxFileOperator::Options, &TVxFileOperator::SetOptions)
      .Default(TFileOperFlags{flAllowUndo, flNoConfirmMkDir});
  P.Prop("ProgressTitle", &TVxFileOperator::ProgressTitle, &TVxFileOperator::SetProgressTitle);
}

bool TVxFileOperator::Execute() {
  // Aborted is reset so that it tells only of this call; every other piece of run state lives in
  // op.
  FAborted = false;
  TFileRun op(FOptions);
  const std::vector<std::string> sources = SplitList(FSource);
  const std::vector<std::string> targets = SplitList(FDestination);

  if (FOperation == foDelete) {
    std::vector<std::string> paths;
    for (const std::string& source : sources)
      for (const std::string& path : op.Expand(source)) paths.push_back(path);
    // All sources are expanded first so that one question covers the whole delete. The question
    // names the single path, or the raw Source text when there are several. When nothing expands,
    // nothing is asked and only the not-found errors stand.
    if (!paths.empty() && op.Confirm(Format(DeleteText, {paths.size() == 1 ? paths[0] : FSource}), true))
      for (const std::string& path : paths) op.Remove(path);
  } else if (targets.empty()) {
    // A Destination that yields no items is a failure naming the Destination text as given.
    op.FailText(Format(NotFoundText, {FDestination}));
  } else {
    const bool multi = FOptions.Contains(flMultiDest);
    for (std::size_t i = 0; i < sources.size() && !op.Cancelled(); ++i) {
      const std::vector<std::string> paths = op.Expand(sources[i]);
      // With flMultiDest, source i goes to destination i, and sources past the end of the list
      // fall back to the first destination.
      const std::string& dest = multi && i < targets.size() ? targets[i] : targets[0];
      const bool wildcard = ExtractFileName(sources[i]).find_first_of("*?") != std::string::npos;
      // The destination is a folder to go into unless it names the one
      // target of one source.
      const bool intoFolder =
          FOperation != foRename && (DirectoryExists(dest) || (!multi && (sources.size() > 1 || wildcard)));
      // For example, "a.txt" copied to an existing folder goes into it. "a.txt;b.txt" or "*.txt"
      // copied to a missing "out" treats "out" as a folder and creates it, while "a.txt" copied to
      // a missing "b.txt" makes b.txt. When the folder cannot be had, the whole source is skipped.
      if (intoFolder && !op.EnsureFolder(dest)) continue;
      for (const std::string& path : paths) {
        if (op.Cancelled()) break;
        const std::string target = intoFolder ? JoinPath(dest, ExtractFileName(path)) : dest;
        // foMove and foRename both take the move path; they differ only in intoFolder.
        op.Transfer(path, target, FOperation != foCopy);
      }
    }
  }
  // Aborted and the result are independent. A declined overwrite with no failure gives Aborted
  // with True, and a failure after a declined item gives Aborted with False.
  FAborted = op.Declined();
  // The box shows only the first error, and the result is False even when flNoErrorUI suppresses
  // the box.
  if (op.Failed() && !FOptions.Contains(flNoErrorUI)) PromptUser(op.Error(), mtError, TMsgDlgButtons{mbOK});
  return !op.Failed();
}

void ShellCopyMoveFile(const std::string& Source, const std::string& Dest, bool Confirm, bool AllowUndo, bool Move) {
  TVxFileOperator op(nullptr);
  op.SetSource(Source);
  op.SetDestination(Dest);
  if (Move)
    op.SetOperation(AnsiSameText(ExtractFilePath(Source), ExtractFilePath(Dest)) ? foRename : foMove);
  else
    op.SetOperation(foCopy);
  // The options start from the component's defaults, so flNoConfirmMkDir stays on and flNoErrorUI
  // stays off: a failure shows its box before EAbort is raised.
  TFileOperFlags options = op.Options();
  if (!AllowUndo) options.Exclude(flAllowUndo);
  if (!Confirm) options.Include(flNoConfirmation);
  op.SetOptions(options);
  // A failure and a declined question both end in the silent EAbort.
  if (!op.Execute() || op.Aborted()) throw EAbort();
}

}  // namespace vx
