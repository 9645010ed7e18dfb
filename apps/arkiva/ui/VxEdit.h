// TVxEdit: a single-line edit that can carry up to two small buttons inside
// its right edge. A button shows a stock or own glyph; pressing it (or F9 /
// Ctrl+Enter for button 1, F8 / Ctrl+Shift+Enter for button 2, also while
// the buttons are hidden) fires its click event and runs its dialog, whose
// published "Value" becomes the edit's text. The text never runs under a
// visible button. Button 2 shows only while button 1 is visible.
//
// TVxDataLink: a data link that forwards each notification to a handler.
#pragma once

#include <memory>
#include <string>

#include "data/DataLink.h"
#include "ui/Dialogs.h"
#include "ui/StdCtrls.h"

namespace vx {

class TVxCustomEdit;
class TVxEditBoxButton;

VX_ENUM(TVxBtnKind, vxBtnNone, vxBtnStandard, vxBtnBrowse, vxBtnCalc, vxBtnOpenFolder, vxBtnLookup);
VX_ENUM(TVxValidAction, vxOk, vxCancel, vxMessage, vxRetry);

using TVxDlgAfterEvent = Event<void(bool DlgResult, TVxCustomEdit* Sender, TCommonDialog* Dlg)>;
using TEditWhenEvent = Event<bool(TWinControl* Sender)>;
using TEditValidEvent = Event<void(TWinControl* Sender, std::string& ErrorStr, TVxValidAction& Action)>;

class TVxDataLink : public TDataLink {
 public:
  Event<void(TObject* Sender)> OnActiveChanged, OnDataSetChanged, OnEditingChanged, OnUpdateData;
  Event<void(TObject* Sender, TDataEvent Event, intptr_t Info)> OnDataEvent;
  Event<void(TObject* Sender, TField* Field)> OnRecordChanged;

 protected:
  void ActiveChanged() override;
  void DataEvent(TDataEvent Event, intptr_t Info) override;
  void DataSetChanged() override;
  void EditingChanged() override;
  void RecordChanged(TField* Field) override;
  void UpdateData() override;
};

class TVxCustomEdit : public TCustomEdit {
  VX_CLASS(TVxCustomEdit, TCustomEdit)

 public:
  explicit TVxCustomEdit(TComponent* AOwner);
  ~TVxCustomEdit() override;

  int BtnWidth() const { return FBtnWidth; }
  void SetBtnWidth(int Value);
  bool Btn1Visible() const { return FVisible[0]; }
  void SetBtn1Visible(bool Value) { SetBtnVisible(0, Value); }
  bool Btn2Visible() const { return FVisible[1]; }
  void SetBtn2Visible(bool Value) { SetBtnVisible(1, Value); }
  bool Btn1Enabled() const { return FEnabled[0]; }
  void SetBtn1Enabled(bool Value) { SetBtnEnabled(0, Value); }
  bool Btn2Enabled() const { return FEnabled[1]; }
  void SetBtn2Enabled(bool Value) { SetBtnEnabled(1, Value); }
  TVxBtnKind Btn1Kind() const { return FKind[0]; }
  void SetBtn1Kind(TVxBtnKind Value) { SetBtnKind(0, Value); }
  TVxBtnKind Btn2Kind() const { return FKind[1]; }
  void SetBtn2Kind(TVxBtnKind Value) { SetBtnKind(1, Value); }
  TBitmap* Btn1Glyph() const;
  void SetBtn1Glyph(TBitmap* Value) { SetBtnGlyph(0, Value); }
  TBitmap* Btn2Glyph() const;
  void SetBtn2Glyph(TBitmap* Value) { SetBtnGlyph(1, Value); }
  int Btn1NumGlyphs() const { return FNumGlyphs[0]; }
  void SetBtn1NumGlyphs(int Value) { FNumGlyphs[0] = std::clamp(Value, 1, 4); }
  int Btn2NumGlyphs() const { return FNumGlyphs[1]; }
  void SetBtn2NumGlyphs(int Value) { FNumGlyphs[1] = std::clamp(Value, 1, 4); }
  TCommonDialog* Btn1Dialog() const { return FDialog[0]; }
  void SetBtn1Dialog(TCommonDialog* Value) { FDialog[0] = Value; }
  TCommonDialog* Btn2Dialog() const { return FDialog[1]; }
  void SetBtn2Dialog(TCommonDialog* Value) { FDialog[1] = Value; }

  // An own glyph is written to a form file only when no stock kind is set.
  bool IsBtn1GlyphStored() const { return FKind[0] == vxBtnNone; }
  bool IsBtn2GlyphStored() const { return FKind[1] == vxBtnNone; }

  TNotifyEvent OnBtn1Click, OnBtn2Click;
  TVxDlgAfterEvent OnBtn1DlgAfter, OnBtn2DlgAfter;
  TEditWhenEvent OnWhen;
  TEditValidEvent OnValid;

  // Whether the button (1 or 2) shows now, and its place in the edit.
  bool ButtonShowing(int Button) const;
  TRect ButtonBounds(int Button) const;
  TVxDataLink* DataLink() const { return FDataLink.get(); }

  // What button 1 or 2 does when pressed.
  virtual void ButtonClick(int Button);

 protected:
  void CreateWnd() override;
  void WMSize(TMessage& Message) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void CMEnabledChanged(TMessage& Message) override;

 private:
  friend class TVxEditBoxButton;
  void SetBtnVisible(int I, bool Value);
  void SetBtnEnabled(int I, bool Value);
  void SetBtnKind(int I, TVxBtnKind Value);
  void SetBtnGlyph(int I, TBitmap* Value);
  void PlaceButtons();
  void UpdateEditRect();
  void UpdateButtonStates(TObject* Sender = nullptr);

  int FBtnWidth = 16;
  bool FVisible[2] = {false, false};
  bool FEnabled[2] = {true, true};
  TVxBtnKind FKind[2] = {vxBtnNone, vxBtnNone};
  int FNumGlyphs[2] = {1, 1};
  TCommonDialog* FDialog[2] = {nullptr, nullptr};
  TVxEditBoxButton* FButton[2];
  std::unique_ptr<TVxDataLink> FDataLink;
};

class TVxEdit : public TVxCustomEdit {
  VX_CLASS(TVxEdit, TVxCustomEdit)

 public:
  using TVxCustomEdit::TVxCustomEdit;
};

void RegisterVxEditClasses();

}  // namespace vx
