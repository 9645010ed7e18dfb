// The BLOB editor: a modal window that shows one BLOB field of a dataset,
// as text in a memo or (for ftBlob and ftGraphic fields) as a picture with
// buttons to load, save, copy, paste and clear it, and writes it back.
// The window is built on the first Execute and kept for the later runs;
// its button captions come from the message table.
//
// Main thread only.
#pragma once

#include <memory>

#include "ui/Dialogs.h"

namespace vx {

class TButton;
class TField;
class TForm;
class TImage;
class TMemo;
class TPanel;

class TVxBlobEditorDlg : public TCommonDialog {
  VX_CLASS(TVxBlobEditorDlg, TCommonDialog)

 public:
  explicit TVxBlobEditorDlg(TComponent* AOwner);
  ~TVxBlobEditorDlg() override;

  // Shows Field (its name as the caption) modally; true when closed with OK.
  // With AutoSave, OK writes the content back unless the field or the
  // dialog is read-only. OK is enabled only when neither is, as they stand
  // at this run.
  bool Execute() override;
  // Writes the content back: the dataset goes into edit state unless it is
  // editing or inserting; then, with AutoPost, it posts.
  void SaveToField();

  TField* Field() const { return FField; }
  void SetField(TField* Value);
  bool AutoSave() const { return FAutoSave; }
  void SetAutoSave(bool Value) { FAutoSave = Value; }
  bool AutoPost() const { return FAutoPost; }
  void SetAutoPost(bool Value) { FAutoPost = Value; }
  bool Readonly() const { return FReadonly; }
  void SetReadonly(bool Value) { FReadonly = Value; }

  // The window (nullptr before the first run) and its parts.
  TForm* Window() const { return FForm.get(); }
  TButton* OkButton() const { return FOk; }
  TMemo* Memo() const { return FMemo; }
  TPanel* PicturePanel() const { return FPanel; }
  TImage* Image() const { return FImage; }
  // The picture buttons: load, save, copy, paste, clear.
  TButton* PictureButton(int Index) const { return FPicButtons[Index]; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void BuildWindow();
  void LayoutWindow();
  bool IsPicture() const;
  void LoadClick();
  void SaveClick();
  void CopyClick();
  void PasteClick();
  void ClearClick();

  TField* FField = nullptr;
  bool FAutoSave = false;
  bool FAutoPost = true;
  bool FReadonly = false;
  std::unique_ptr<TForm> FForm;
  TButton* FOk = nullptr;
  TButton* FCancel = nullptr;
  TMemo* FMemo = nullptr;
  TPanel* FPanel = nullptr;
  TImage* FImage = nullptr;
  TButton* FPicButtons[5] = {};
};

// Registers TVxBlobEditorDlg by name, for form files.
void RegisterVxDbCtrlsClasses();

}  // namespace vx
