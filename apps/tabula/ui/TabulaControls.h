// The controls of Tabula's windows that the library does not offer yet, in
// a plain form over the visual layer: the split popup button of the main
// window's toolbar, and the folder edit, file-name edit and spin edit of
// the settings dialog. Each keeps the small part of its interface that the
// windows use, so that the library's own control takes its place without
// changing the windows.
//
// Main thread only.
#pragma once

#include <string>

#include "ui/Buttons.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace vx {

class TPopupMenu;

// A flat button with a caption that drops its menu down under itself when
// clicked (the menu style of the split popup button).
class TTabulaPopupButton : public TSpeedButton {
  VX_CLASS(TTabulaPopupButton, TSpeedButton)

 public:
  explicit TTabulaPopupButton(TComponent* AOwner);
  TPopupMenu* DropDownMenu() const { return FDropDownMenu; }
  void SetDropDownMenu(TPopupMenu* Value);
  void Click() override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TPopupMenu* FDropDownMenu = nullptr;
};

// An edit with a button on its right that asks for a folder (Folder) or a
// file through the dialogs, starting at the edit's text; the one chosen
// becomes the text.
class TTabulaPathEdit : public TCustomPanel {
  VX_CLASS(TTabulaPathEdit, TCustomPanel)

 public:
  TTabulaPathEdit(TComponent* AOwner, bool Folder);
  std::string Text() const;
  void SetText(const std::string& Value);
  // For a file: the open dialog's settings.
  std::string DefaultExt, Filter, InitialDir;
  TOpenOptions Options;
  // Asks as the button does; true when something was chosen.
  bool Choose();
  TEdit* Edit() const { return FEdit; }
  TSpeedButton* Button() const { return FButton; }

 private:
  bool FFolder;
  TEdit* FEdit;
  TSpeedButton* FButton;
};

// An edit of a whole number between MinValue and MaxValue. A text that is
// no number, or is out of range, reads as the nearest bound.
class TTabulaSpinEdit : public TEdit {
  VX_CLASS(TTabulaSpinEdit, TEdit)

 public:
  explicit TTabulaSpinEdit(TComponent* AOwner);
  int MinValue = 0, MaxValue = 0;
  int Value() const;
  void SetValue(int Value);
};

}  // namespace vx
