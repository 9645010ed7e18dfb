/*
 * Combo edits: a masked edit with a button in a child window on its right, which opens a popup
 * window, a file or folder dialog or a date dialog. A button click runs ButtonClick, then
 * EditButtonClick, which toggles the popup through OpenPopup and FinishPopup. The popup reports
 * its closing through OnCloseUp to FinishPopup, which fetches the value, hides the window,
 * refocuses the edit and applies the value through CanTakePopupValue and ApplyValue, hooks the
 * subclasses override. While the popup is open FPopupVisible turns Change into PopupValueChanged.
 * File and folder edits also take dropped files through WMDropFiles and ReceptFileDir, and the
 * date edit keeps its text in a mask built from the year digits and the blanks character.
 */
#include "controls/VxToolEdit.h"

#include <algorithm>
#include <exception>

#include "controls/VxPickDate.h"
#include "core/MessageTable.h"
#include "core/PathUtil.h"
#include "core/StrUtil.h"
#include "core/ui/BrowseFolder.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/CodePages.h"
#include "rtl/DateTime.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/Finally.h"
#include "rtl/FormatSettings.h"
#include "rtl/TypInfo.h"
#include "ui/DrawUtils.h"
#include "ui/Forms.h"
#include "ui/Resources.h"

namespace vx {

namespace {

// True while the component is being designed; used to skip the drop target and the popup calendar
// updates.
bool Designing(const TComponent* C) { return C->ComponentState().Contains(csDesigning); }

// Today (the run-time's Date; the edits have a Date of their own).
TDateTime SysUtilsDate() { return vx::Date(); }

// A named bitmap loaded into Slot on first use and kept for the process.
TBitmap* SharedBitmap(std::unique_ptr<TBitmap>& Slot, const char* ResName) {
  // Only the first call loads; later calls return the same bitmap, owned by the caller's static
  // slot, so whoever gets it must not free it.
  if (!Slot) {
    Slot = std::make_unique<TBitmap>();
    Slot->LoadFromResourceName(ResName);
  }
  return Slot.get();
}

// The text height of a font (the height of its character cell).
int FontTextHeight(TFont* Font) {
  // A throwaway bitmap only lends a canvas to measure with; "Wg" covers both the tallest and the
  // lowest glyph parts.
  TBitmap B;
  B.Canvas()->SetFont(Font);
  return B.Canvas()->TextHeight("Wg");
}

}  // namespace

// --- TVxEditButton ------------------------------------------------------------------------------

VX_CLASS_IMPL(TVxEditButton) {}

// ParentShowHint makes the button follow the hint setting of the control it sits in.
TVxEditButton::TVxEditButton(TComponent* AOwner) : TVxSpeedButton(AOwner) {
  FControlStyle.Include(csReplicatable);
  SetParentShowHint(true);
}

// The owner is the combo edit that created the button (the edit passes itself); any other owner
// gives null and the mouse handling below does nothing special.
TVxCustomComboEdit* TVxEditButton::Edit() const { return dynamic_cast<TVxCustomComboEdit*>(Owner()); }

void TVxEditButton::Paint() {
  inherited::Paint();
  // A pressed button keeps the inherited look; the extra lines are drawn only when it is up.
  if (State() == vbsDown) return;
  // A line between the text and the button (the face colour of the new
  // look), and the button's own light edge.
  TCanvas* C = Canvas();
  C->Pen()->SetColor(clBtnFace);
  C->MoveTo(0, 0);
  C->LineTo(0, Height());
  C->Pen()->SetColor(clBtnHighlight);
  C->MoveTo(1, 1);
  C->LineTo(1, Height() - 2);
}

void TVxEditButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A left press while the popup is open closes it with acceptance and sets FNoAction, so the
  // Click that follows the press is swallowed instead of reopening the popup.
  if (TVxCustomComboEdit* E = Edit(); E && Button == mbLeft) {
    if (E->IsPopupShown()) {
      E->FinishPopup(true);
      FNoAction = true;
    } else if (E->TabStop() && E->CanFocus() && !E->Focused()) {
      // Otherwise the edit takes the focus before the button acts, so the popup or dialog opens
      // for a focused edit.
      E->SetFocus();
    }
  }
  inherited::MouseDown(Button, Shift, X, Y);
}

void TVxEditButton::Click() {
  // FNoAction swallows exactly one Click and is cleared by it.
  if (FNoAction) {
    FNoAction = false;
    return;
  }
  inherited::Click();
}

// --- TVxPopupWindow ---------------------------------------------------------------------------

VX_CLASS_IMPL(TVxPopupWindow) {}

TVxPopupWindow::TVxPopupWindow(TComponent* AOwner) : TCustomPopupWindow(AOwner) {
  // Only a windowed owner becomes the editor and the parent; any other owner leaves the window
  // without either.
  FEditor = dynamic_cast<TWinControl*>(AOwner);
  if (FEditor) SetParent(FEditor);
}

// The base popup shows no text of its own.
std::string TVxPopupWindow::GetPopupText() { return {}; }

void TVxPopupWindow::CloseUp(bool Accept) {
  // Closing is only reported here; the combo edit routes OnCloseUp to FinishPopup, which hides the
  // window and handles the value.
  if (OnCloseUp) OnCloseUp(this, Accept);
}

void TVxPopupWindow::ClosePopup(TPopupCloseReason Reason) {
  // A close asked for by the framework is reported as a rejection first; FinishPopup normally
  // hides the window, so the inherited close runs only if it is still shown afterwards.
  if (!PopupShown()) return;
  CloseUp(false);
  if (PopupShown()) inherited::ClosePopup(Reason);
}

void TVxPopupWindow::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  // Releasing the left button inside the client area accepts; releasing outside it (X = -3, say)
  // cancels.
  if (Button == mbLeft) CloseUp(PtInRect(ClientRect(), TPoint{X, Y}));
}

// --- TVxCustomComboEdit --------------------------------------------------------------------------

VX_CLASS_IMPL(TVxCustomComboEdit) {}

// The default click key is Alt+Down. FCreating stays set until the end of the constructor, so
// SetButtonWidth skips its fit check and its csFixedWidth clearing while the button is built.
TVxCustomComboEdit::TVxCustomComboEdit(TComponent* AOwner)
    : TCustomMaskEdit(AOwner), FClickKey(ShortCut(VK_DOWN, TShiftState{ssAlt})) {
  FControlStyle.Include(csCaptureMouse);
  TControl::SetAutoSize(false);
  SetHeight(21);
  // The button sits in its own windowed host; the host's width is what SetEditRect keeps the text
  // away from.
  FBtnControl = new TWinControl(this);
  FBtnControl->SetControlStyle(FBtnControl->ControlStyle() + TControlStyle{csReplicatable});
  FBtnControl->SetBounds(0, 0, DefaultButtonWidth, 17);
  FBtnControl->SetParent(this);
  FButton = new TVxEditButton(this);
  FButton->SetBounds(0, 0, DefaultButtonWidth, 17);
  FButton->SetParent(FBtnControl);
  // The handler holds this; the destructor clears it.
  FButton->OnClick = [this](TObject* Sender) { ButtonClick(Sender); };
  UpdateButtonBounds();
  FCreating = false;
}

TVxCustomComboEdit::~TVxCustomComboEdit() {
  // Clearing the handler keeps a late click on the button from calling into an edit that is being
  // destroyed.
  if (FButton) FButton->OnClick = nullptr;
}

// --- Properties ---

std::string TVxCustomComboEdit::ButtonHint() const { return FButton->Hint(); }
void TVxCustomComboEdit::SetButtonHint(const std::string& Value) { FButton->SetHint(Value); }

int TVxCustomComboEdit::ButtonWidth() const { return FButton->Width(); }

void TVxCustomComboEdit::SetButtonWidth(int Value) {
  // Equal widths, and after construction any width that would not leave room for text, are
  // ignored: with ClientWidth 80, a width of 80 is refused.
  if (ButtonWidth() == Value || (!FCreating && Value >= ClientWidth())) return;
  // A width of 0 or 1 hides the whole button host.
  FBtnControl->SetVisible(Value > 1);
  FButton->SetWidth(Value);
  // A width set after construction is no longer fixed; gkDropDown marks it fixed again after
  // setting its own width.
  if (!FCreating) FButton->SetControlStyle(FButton->ControlStyle() - TControlStyle{csFixedWidth});
  UpdateButtonBounds();
  // The ellipsis glyph is drawn to the button's width, so it is rebuilt.
  RecreateGlyph();
}

// Streamed only when the width differs from what the glyph kind gives on its own.
bool TVxCustomComboEdit::IsButtonWidthStored() const { return ButtonWidth() != GlyphButtonWidth(); }

// The button's width that the glyph kind gives.
int TVxCustomComboEdit::GlyphButtonWidth() const {
  switch (FGlyphKind) {
    case gkDefault: {
      TBitmap* G = FButton->Glyph();
      // One image's width plus a 6-pixel margin, never less than the default: a 36-pixel glyph of
      // 2 images gives 18 + 6 = 24.
      if (G && !G->Empty()) return std::max(G->Width() / std::max(1, NumGlyphs()) + 6, DefaultButtonWidth);
      return DefaultButtonWidth;
    }
    case gkDropDown: return DropDownButtonWidth;
    default: return DefaultButtonWidth;
  }
}

// Without DirectInput the window is read-only even when ReadOnly is false; the text then changes
// only through the popup, a dialog or code.
void TVxCustomComboEdit::SetDirectInput(bool Value) {
  FDirectInput = Value;
  ApplyReadOnly();
}

void TVxCustomComboEdit::SetReadOnly(bool Value) {
  if (FReadOnly == Value) return;
  FReadOnly = Value;
  ApplyReadOnly();
}

// The window is read-only when either ReadOnly is set or direct input is off.
void TVxCustomComboEdit::ApplyReadOnly() { Perform(EM_SETREADONLY, FReadOnly || !FDirectInput ? 1 : 0); }

TBitmap* TVxCustomComboEdit::Glyph() const { return FButton->Glyph(); }

void TVxCustomComboEdit::SetGlyph(TBitmap* Value) {
  // Any glyph set explicitly turns the kind to gkCustom, so RecreateGlyph leaves it alone
  // afterwards.
  FButton->SetGlyph(Value);
  FGlyphKind = gkCustom;
}

TVxNumGlyphs TVxCustomComboEdit::NumGlyphs() const { return FButton->NumGlyphs(); }

void TVxCustomComboEdit::SetNumGlyphs(TVxNumGlyphs Value) {
  // The value is honoured only for custom glyphs; the built-in kinds force their own image counts.
  switch (FGlyphKind) {
    case gkDropDown:
    case gkEllipsis: FButton->SetNumGlyphs(1); break;
    case gkDefault: FButton->SetNumGlyphs(FDefNumGlyphs); break;
    default: FButton->SetNumGlyphs(Value); break;
  }
}

void TVxCustomComboEdit::SetGlyphKind(TGlyphKind Value) {
  if (FGlyphKind == Value) return;
  FGlyphKind = Value;
  // While the component is read, switching to gkCustom empties the button's current glyph.
  if (FGlyphKind == gkCustom && ComponentState().Contains(csReading)) FButton->Glyph()->Assign(nullptr);
  RecreateGlyph();
  // gkDefault widens the button to fit its glyph but never narrows it.
  if (FGlyphKind == gkDefault) {
    TBitmap* G = FButton->Glyph();
    if (G && !G->Empty()) SetButtonWidth(std::max(G->Width() / std::max(1, NumGlyphs()) + 6, ButtonWidth()));
  } else if (FGlyphKind == gkDropDown) {
    SetButtonWidth(DropDownButtonWidth);
    // Marked fixed after SetButtonWidth, which clears the mark, so the order of these two lines
    // matters.
    FButton->SetControlStyle(FButton->ControlStyle() + TControlStyle{csFixedWidth});
  }
}

void TVxCustomComboEdit::RecreateGlyph() {
  switch (FGlyphKind) {
    case gkDefault: {
      bool MustFree = false;
      TBitmap* G = DefaultButtonGlyph(MustFree);
      if (!G) break;
      // A glyph the subclass reports as its own to free is freed at the end of this case; a shared
      // glyph (MustFree false) is left alone.
      std::unique_ptr<TBitmap> Owned(MustFree ? G : nullptr);
      FButton->SetGlyph(G);
      FButton->SetNumGlyphs(FDefNumGlyphs);
      break;
    }
    case gkDropDown: {
      TBitmap B;
      // The system's combo box arrow bitmap.
      LoadSystemBitmap(&B, OBM_COMBO);
      FButton->SetGlyph(&B);
      FButton->SetNumGlyphs(1);
      break;
    }
    case gkEllipsis: {
      // Three 2 x 2 dots on a monochrome strip 4 pixels high.
      int W = std::max(1, ButtonWidth() - 6);
      TBitmap B;
      B.SetMonochrome(true);
      B.SetSize(W, 4);
      TCanvas* C = B.Canvas();
      C->Brush()->SetColor(clWhite);
      C->FillRect(Rect(0, 0, W, 4));
      // The gap between dots is kept to 1 .. 3 pixels. With ButtonWidth 20: W = 14, Gap = clamp(4,
      // 1, 3) = 3, X = (14 - 6 - 6) / 2 = 1, so dots start at 1, 6 and 11.
      int Gap = std::clamp((W - 6) / 2, 1, 3);
      int X = (W - 6 - 2 * Gap) / 2;
      C->Brush()->SetColor(clBlack);
      for (int I = 0; I < 3; ++I) C->FillRect(Bounds(X + I * (2 + Gap), 1, 2, 2));
      FButton->SetGlyph(&B);
      FButton->SetNumGlyphs(1);
      break;
    }
    default: break;
  }
}

void TVxCustomComboEdit::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  // The alignment is a window style, read only when the window is created, so the window is
  // rebuilt.
  RecreateWnd();
}

void TVxCustomComboEdit::SetPopup(TVxPopupWindow* Value) {
  FPopup = Value;
  // Every popup attached reports its closing to FinishPopup.
  if (FPopup) FPopup->OnCloseUp = [this](TObject*, bool Accept) { FinishPopup(Accept); };
}

// --- Layout ---

void TVxCustomComboEdit::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // WS_CLIPCHILDREN keeps the edit's own painting off the button host.
  Params.Style |= WS_CLIPCHILDREN;
  if (FAlignment == taRightJustify) Params.Style |= ES_RIGHT;
  else if (FAlignment == taCenter) Params.Style |= ES_CENTER;
}

void TVxCustomComboEdit::CreateWnd() {
  // The read-only state and the text rectangle belong to the window, so each new window gets them
  // again.
  inherited::CreateWnd();
  ApplyReadOnly();
  SetEditRect();
}

void TVxCustomComboEdit::UpdateWidgetState() {
  inherited::UpdateWidgetState();
  // The host is null only before the constructor has made it.
  if (FBtnControl) UpdateButtonBounds();
}

void TVxCustomComboEdit::UpdateButtonBounds() {
  int W = FButton->Width();
  TRect R;
  // Without a border the button fills the right edge; with a 3D border it sits 4 pixels in from
  // the right and is 4 shorter; flat, 2 in from the right and top. Width 100, button 21, Ctl3D:
  // Bounds(75, 0, 21, Height - 4).
  if (BorderStyle() == bsNone) R = Bounds(Width() - W, 0, W, Height());
  else if (Ctl3D()) R = Bounds(Width() - W - 4, 0, W, Height() - 4);
  else R = Bounds(Width() - W - 2, 2, W, Height() - 4);
  // Bounds are set only when they change, so repeated layout calls do not move anything.
  if (FBtnControl->BoundsRect() != R) FBtnControl->SetBoundsRect(R);
  if (FButton->Height() != R.Height()) FButton->SetHeight(R.Height());
  SetEditRect();
}

void TVxCustomComboEdit::SetEditRect() {
  // The text stops 2 pixels short of the button host so it never runs under the button.
  TRect R = Rect(0, 0, ClientWidth() - FBtnControl->Width() - 2, ClientHeight() + 1);
  Perform(EM_SETRECTNP, 0, reinterpret_cast<intptr_t>(&R));
}

int TVxCustomComboEdit::MinHeight() const {
  TFont ScreenFont;
  // The smaller of the screen font's and the edit font's heights, plus 5: heights 16 and 13 give
  // 18.
  return std::min(FontTextHeight(&ScreenFont), FontTextHeight(Font())) + 4 * 1 + 1;
}

void TVxCustomComboEdit::WMSize(TMessage& Message) {
  inherited::WMSize(Message);
  // Skipped while loading; afterwards a height below MinHeight is raised to it (15 becomes 18 in
  // the example above).
  if (ComponentState().Contains(csLoading)) return;
  int Min = MinHeight();
  if (Height() < Min) SetHeight(Min);
}

void TVxCustomComboEdit::CMFontChanged(TMessage& Message) {
  inherited::CMFontChanged(Message);
  if (FBtnControl) UpdateButtonBounds();
}

void TVxCustomComboEdit::CMEnabledChanged(TMessage& Message) {
  inherited::CMEnabledChanged(Message);
  // The button follows the edit's enabled state.
  if (FButton) FButton->SetEnabled(Enabled());
}

// --- The popup ---

bool TVxCustomComboEdit::IsPopupShown() const { return FPopup && FPopup->PopupShown(); }

void TVxCustomComboEdit::OpenPopup(bool DisableEdit) {
  // No popup, a read-only edit or a popup already open: nothing happens.
  if (!FPopup || GetReadOnly() || IsPopupShown()) return;
  TPoint P = Parent() ? Parent()->ClientToScreen({Left(), Top()}) : TPoint{Left(), Top()};
  int ScreenWidth = Screen()->Width(), ScreenHeight = Screen()->Height();
  int PW = FPopup->Width(), PH = FPopup->Height();
  int Y = P.Y + Height();
  // Below the edit in screen coordinates, unless the popup would pass the screen's bottom; then
  // above it.
  if (ScreenHeight < Y + PH) Y = P.Y - PH;
  int X;
  // Right alignment lines up the right edges and falls back to the left edge when that leaves the
  // screen; left alignment falls back to the right edges. Screen 1024, edit at X 900, width 100,
  // popup 200: 900 + 200 > 1024, so X = 900 + 100 - 200 = 800.
  if (FPopupAlign == epaRight) {
    X = P.X + Width() - PW;
    if (X < 0) X = P.X;
  } else {
    X = P.X;
    if (X + PW > ScreenWidth) X = P.X + Width() - PW;
  }
  // A final clamp keeps the popup inside the screen's width.
  if (X < 0) X = 0;
  else if (X + PW > ScreenWidth) X = ScreenWidth - PW;
  std::string T = Text();
  // An empty text reaches the popup as Null.
  PutPopupValue(T.empty() ? Null() : Variant(T));
  if (CanFocus()) SetFocus();
  ShowPopupWindow({X, Y});
  FPopupVisible = true;
  // With DisableEdit the edit is read-only while the popup is open; FinishPopup restores the state
  // through ApplyReadOnly.
  if (DisableEdit) Perform(EM_SETREADONLY, 1);
}

void TVxCustomComboEdit::FinishPopup(bool Accept) {
  // Returns at once when no popup is shown, so repeated calls (kill focus, cancel mode, Esc) do
  // nothing.
  if (!IsPopupShown()) return;
  // FPopupVisible is cleared whether or not anything below raises.
  TFinally Done([this] { FPopupVisible = false; });
  // A control holding the mouse capture is told to cancel, with this edit as the sender;
  // CMCancelMode below ignores its own notice.
  if (TControl* Capture = GetCaptureControl()) Capture->Perform(CM_CANCELMODE, 0, reinterpret_cast<intptr_t>(this));
  // The value is read before the window is hidden.
  Variant Value = FetchPopupValue();
  HidePopupWindow();
  // The popup closes whatever focusing does; a focusing error is raised
  // once the value has been handled.
  std::exception_ptr FocusError;
  try {
    if (CanFocus()) SetFocus();
  } catch (...) {
    FocusError = std::current_exception();
  }
  ApplyReadOnly();
  Invalidate();
  // The value is applied only when accepted, approved by CanTakePopupValue (which may change it)
  // and the edit can be modified.
  if (Accept && CanTakePopupValue(Value) && EditCanModify()) {
    ApplyValue(Value);
    if (Focused()) SelectAll();
  }
  if (FocusError) std::rethrow_exception(FocusError);
}

void TVxCustomComboEdit::ShowPopupWindow(const TPoint& Origin) { FPopup->ShowPopup(Origin.X, Origin.Y); }

void TVxCustomComboEdit::HidePopupWindow() { FPopup->HidePopup(); }

// The base accepts every value; the date edit lets OnAcceptDate change or refuse it.
bool TVxCustomComboEdit::CanTakePopupValue(Variant&) { return true; }

TBitmap* TVxCustomComboEdit::DefaultButtonGlyph(bool& MustFree) {
  // The base has no default glyph; gkDefault then keeps the button's glyph as it is.
  MustFree = false;
  return nullptr;
}

void TVxCustomComboEdit::ApplyValue(const Variant& Value) {
  std::string S = VarToStr(Value);
  // A value equal to the text changes nothing: no Modified, no change event.
  if (S == Text()) return;
  SetText(S);
  SetModified(true);
  FPopupVisible = IsPopupShown();
  // The inherited Change is called so OnChange fires and not PopupValueChanged.
  inherited::Change();
}

void TVxCustomComboEdit::PutPopupValue(const Variant& Value) {
  if (FPopup) FPopup->SetValue(Value);
}

// Without a popup the value is an empty string.
Variant TVxCustomComboEdit::FetchPopupValue() { return FPopup ? FPopup->GetValue() : Variant(std::string()); }

bool TVxCustomComboEdit::EditCanModify() { return !GetReadOnly(); }

void TVxCustomComboEdit::Change() {
  // Between opening and finishing the popup, changes go to PopupValueChanged instead of OnChange.
  if (FPopupVisible) PopupValueChanged();
  else inherited::Change();
}

void TVxCustomComboEdit::SelectAllIfDirect() {
  // With no direct input the read-only text is not selected.
  if (FDirectInput) SelectAll();
}

// --- The button and keys ---

void TVxCustomComboEdit::ButtonClick(TObject*) {
  // A read-only edit acts on the button only with AlwaysEnable; OpenPopup still refuses read-only
  // edits, so then only OnButtonClick and the subclasses' dialogs run.
  if (!GetReadOnly() || FAlwaysEnable) EditButtonClick();
}

void TVxCustomComboEdit::EditButtonClick() {
  // OnButtonClick fires before the popup toggles; edits without a popup return here and their
  // overrides carry on with their dialogs.
  if (OnButtonClick) OnButtonClick(this);
  if (!FPopup) return;
  if (IsPopupShown()) FinishPopup(true);
  else OpenPopup(true);
}

void TVxCustomComboEdit::WndProc(TMessage& Message) {
  // Enter and Esc come to the edit first (KeyPress hands them on to the form).
  if (Message.Msg == CM_WANTSPECIALKEY && (Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE)) {
    // A result of 1 claims Enter and Esc for the edit, so they reach KeyPress.
    Message.Result = 1;
    return;
  }
  inherited::WndProc(Message);
}

void TVxCustomComboEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  // Checked after the inherited handling, and only when there is a button width; the key is
  // consumed.
  if (Key != 0 && FClickKey == ShortCut(Key, Shift) && ButtonWidth() > 0) {
    ButtonClick(this);
    Key = 0;
  }
}

void TVxCustomComboEdit::KeyPress(char& Key) {
  if ((Key == '\r' || Key == '\x1b') && IsPopupShown()) {
    // With the popup open, Enter accepts and Esc cancels; the key goes no further.
    FinishPopup(Key == '\r');
    Key = 0;
    return;
  }
  if (Key == '\r' || Key == '\x1b') {
    // The form's default and cancel buttons answer as for any edit.
    if (TCustomForm* Form = GetParentForm(this)) Form->Perform(CM_DIALOGKEY, Key == '\r' ? VK_RETURN : VK_ESCAPE, 0);
    if (Key == '\r') {
      // Enter still passes through the inherited handler and is then consumed; Esc carries on
      // below with its value.
      inherited::KeyPress(Key);
      Key = 0;
      return;
    }
  }
  inherited::KeyPress(Key);
}

void TVxCustomComboEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && FPopup) {
    // A left press on an edit with a popup focuses it; if the focus still is not here, the press
    // is dropped altogether.
    if (CanFocus() && !Focused()) SetFocus();
    if (!Focused()) return;
    // Clicking the text while the popup is open closes it without accepting.
    if (IsPopupShown()) FinishPopup(false);
  }
  inherited::MouseDown(Button, Shift, X, Y);
}

// --- Focus and messages ---

void TVxCustomComboEdit::DoEnter() {
  // Without DirectInput the text is not selected on entering.
  bool Auto = AutoSelect();
  if (!FDirectInput) SetAutoSelect(false);
  // AutoSelect is restored even when the inherited DoEnter raises.
  TFinally Restore([this, Auto] { SetAutoSelect(Auto); });
  inherited::DoEnter();
}

void TVxCustomComboEdit::WMSetFocus(TMessage& Message) {
  // Set before the inherited handler, so code run while the focus arrives already sees it.
  FFocused = true;
  inherited::WMSetFocus(Message);
}

void TVxCustomComboEdit::WMKillFocus(TMessage& Message) {
  inherited::WMKillFocus(Message);
  FFocused = false;
  // Losing the focus closes the popup without accepting.
  FinishPopup(false);
}

void TVxCustomComboEdit::CMCancelMode(TMessage& Message) {
  inherited::CMCancelMode(Message);
  // The sender of the cancel is in LParam; the edit, its button, the host and the popup with its
  // controls keep the popup open, anything else closes it.
  auto* Sender = reinterpret_cast<TControl*>(Message.LParam);
  if (Sender == this || Sender == FButton || Sender == FBtnControl) return;
  if (FPopup && (Sender == FPopup || FPopup->ContainsControl(Sender))) return;
  FinishPopup(false);
}

void TVxCustomComboEdit::WMPaste(TMessage& Message) {
  // Paste and cut change the text only when typing is allowed; otherwise they are dropped.
  if (FDirectInput && !GetReadOnly()) inherited::WMPaste(Message);
}

void TVxCustomComboEdit::WMCut(TMessage& Message) {
  if (FDirectInput && !GetReadOnly()) inherited::WMCut(Message);
}

// --- TVxCustomFileDirEdit ------------------------------------------------------------------------

VX_CLASS_IMPL(TVxCustomFileDirEdit) {}

TVxCustomFileDirEdit::TVxCustomFileDirEdit(TComponent* AOwner) : TVxCustomComboEdit(AOwner) {
  // File and folder edits show their default glyph from the start.
  SetGlyphKind(gkDefault);
}

TBitmap* TVxCustomFileDirEdit::DefaultButtonGlyph(bool& MustFree) {
  // Loaded once, shared by every file and folder edit.
  static std::unique_ptr<TBitmap> Glyph;
  MustFree = false;
  // The bitmap is shared, so the button must not free it.
  return SharedBitmap(Glyph, "FEDITBMP");
}

void TVxCustomFileDirEdit::SetAcceptDropFiles(bool Value) {
  // The flag is kept even without a window; CreateWnd applies it when a window appears.
  if (FAcceptFiles == Value) return;
  FAcceptFiles = Value;
  UpdateDropTarget();
}

void TVxCustomFileDirEdit::UpdateDropTarget() {
  // Registered only for a window at run time.
  if (HandleAllocated() && !Designing(this)) DragAcceptFiles(this, FAcceptFiles);
}

void TVxCustomFileDirEdit::CreateWnd() {
  inherited::CreateWnd();
  if (FAcceptFiles) UpdateDropTarget();
}

void TVxCustomFileDirEdit::DestroyWnd() {
  // The window is unregistered before it goes.
  if (HandleAllocated() && FAcceptFiles) DragAcceptFiles(this, false);
  inherited::DestroyWnd();
}

void TVxCustomFileDirEdit::TypeText(const std::string& Value) {
  // The DOS programs must be able to open a typed name: what the DOS code
  // page cannot hold becomes its look-alike.
  inherited::TypeText(OemToChar(CharToOem(Value)));
}

void TVxCustomFileDirEdit::DoBeforeDropFile() {
  if (OnBeforeDropFile) OnBeforeDropFile(this);
}

void TVxCustomFileDirEdit::DoAfterDropFile() {
  if (OnAfterDropFile) OnAfterDropFile(this);
}

void TVxCustomFileDirEdit::DoDropFile(const std::string& FileName, int Index) {
  if (OnDropFile) OnDropFile(this, FileName, Index);
}

void TVxCustomFileDirEdit::DoBeforeDialog(std::string& Name, bool& Action) {
  if (OnBeforeDialog) OnBeforeDialog(this, Name, Action);
}

void TVxCustomFileDirEdit::DoAfterDialog(std::string& Name, bool& Action) {
  if (OnAfterDialog) OnAfterDialog(this, Name, Action);
}

void TVxCustomFileDirEdit::WMDropFiles(TMessage& Message) {
  // The message's first query asks for the number of files; with none, nothing happens.
  Message.Result = 0;
  auto Drop = reinterpret_cast<HDROP>(Message.WParam);
  unsigned Count = DragQueryFile(Drop, 0xFFFFFFFFu);
  if (Count == 0) return;
  // The file list is cleared before the events, so it holds only this drop.
  ClearFileList();
  DoBeforeDropFile();
  for (unsigned I = 0; I < Count; ++I) {
    // Each path whole, whatever its length.
    std::string Name;
    DragQueryFile(Drop, I, &Name);
    ReceptFileDir(Name);
    DoDropFile(Name, static_cast<int>(I));
    // Without multiple selection only the first file is taken.
    if (!FMultiple) break;
  }
  DoAfterDropFile();
}

namespace {

// A path with a blank goes into the text in double quotes (unless it is quoted already).
std::string QuotedIfBlank(const std::string& Name) {
  // "C:\My Files\a.txt" becomes "\"C:\My Files\a.txt\""; a name already starting with a quote, or
  // without a blank, is kept.
  if (Name.find(' ') != std::string::npos && (Name.empty() || Name[0] != '"')) return "\"" + Name + "\"";
  return Name;
}

// The program part of a command line (without quotes and parameters).
std::string ProgramOf(const std::string& CmdLine) {
  std::string Prog, Params;
  ParseCommandLine(CmdLine, Prog, Params);
  return Prog;
}

}  // namespace

// --- TVxFilenameEdit ----------------------------------------------------------------------------

// What every published combo edit publishes (Text and the glyph kind's
// default are each class's own).
template <class T>
void PublishComboEdit(TClassBuilder<T>& P) {
  // Defaults given here are not written to the stream when the property equals them.
  P.Prop("AutoSelect", &T::AutoSelect, &T::SetAutoSelect).Default(true);
  P.Prop("BorderStyle", &T::BorderStyle, &T::SetBorderStyle).Default(bsSingle);
  P.Prop("ButtonHint", &T::ButtonHint, &T::SetButtonHint);
  // ButtonWidth is streamed only when it differs from the glyph kind's own width.
  P.Prop("ButtonWidth", &T::ButtonWidth, &T::SetButtonWidth).Stored(&T::IsButtonWidthStored);
  P.Prop("CharCase", &T::CharCase, &T::SetCharCase).Default(ecNormal);
  P.Prop("ClickKey", &T::ClickKey, &T::SetClickKey).Default(TShortCut(32808));
  P.Prop("Color", &T::Color, &T::SetColor).Default(clWindow);
  P.Prop("Ctl3D", &T::Ctl3D, &T::SetCtl3D).Default(true);
  P.Prop("DirectInput", &T::DirectInput, &T::SetDirectInput).Default(true);
  P.Prop("GlyphKind", &T::GlyphKind, &T::SetGlyphKind).Default(gkDefault);
  P.Prop("Glyph", &T::Glyph, &T::SetGlyph).Stored(&T::IsGlyphStored);
  P.Prop("HideSelection", &T::HideSelection, &T::SetHideSelection).Default(true);
  P.Prop("NumGlyphs", &T::NumGlyphs, &T::SetNumGlyphs).Default(1);
  P.Prop("ParentColor", &T::ParentColor, &T::SetParentColor).Default(false);
  P.Prop("ParentCtl3D", &T::ParentCtl3D, &T::SetParentCtl3D).Default(true);
  P.Prop("ReadOnly", &T::ReadOnly, &T::SetReadOnly).Default(false);
  P.Prop("TabStop", &T::TabStop, &T::SetTabStop).Default(true);
  P.Prop("OnButtonClick", &T::OnButtonClick);
  P.Prop("OnChange", &T::OnChange);
}

template <class T>
void PublishFileDirEdit(TClassBuilder<T>& P) {
  PublishComboEdit(P);
  P.Prop("AcceptDropFiles", &T::AcceptDropFiles, &T::SetAcceptDropFiles).Default(false);
  P.Prop("AlwaysEnable", &T::AlwaysEnable, &T::SetAlwaysEnable).Default(false);
  P.Prop("EditMask", &T::EditMask, &T::SetEditMask);
  P.Prop("MaxLength", &T::MaxLength, &T::SetMaxLength).Default(0);
  P.Prop("Text", &T::Text, &T::SetText);
  P.Prop("OnBeforeDialog", &T::OnBeforeDialog);
  P.Prop("OnAfterDialog", &T::OnAfterDialog);
  P.Prop("OnBeforeDropFile", &T::OnBeforeDropFile);
  P.Prop("OnDropFile", &T::OnDropFile);
  P.Prop("OnAfterDropFile", &T::OnAfterDropFile);
}

VX_CLASS_IMPL(TVxFilenameEdit) {
  // The file edit's publishing.
  PublishFileDirEdit(P);
  P.Prop("DefaultExt", &TVxFilenameEdit::DefaultExt, &TVxFilenameEdit::SetDefaultExt);
  P.Prop("DialogKind", &TVxFilenameEdit::DialogKind, &TVxFilenameEdit::SetDialogKind).Default(dkOpen);
  P.Prop("DialogOptions", &TVxFilenameEdit::DialogOptions, &TVxFilenameEdit::SetDialogOptions)
      .Default(TOpenOptions{ofHideReadOnly});
  P.Prop("DialogTitle", &TVxFilenameEdit::DialogTitle, &TVxFilenameEdit::SetDialogTitle)
      .Stored(&TVxFilenameEdit::IsDialogTitleStored);
  P.Prop("FileEditStyle", &TVxFilenameEdit::FileEditStyle, &TVxFilenameEdit::SetFileEditStyle).Default(fsEdit);
  // FileName is not streamed: Text is, and FileName is read from it.
  P.Prop("FileName", &TVxFilenameEdit::FileName, &TVxFilenameEdit::SetFileName).Stored(false);
  P.Prop("Filter", &TVxFilenameEdit::Filter, &TVxFilenameEdit::SetFilter).Stored(&TVxFilenameEdit::IsFilterStored);
  P.Prop("FilterIndex", &TVxFilenameEdit::FilterIndex, &TVxFilenameEdit::SetFilterIndex).Default(1);
  P.Prop("HistoryList", &TVxFilenameEdit::HistoryList, &TVxFilenameEdit::SetHistoryList);
  P.Prop("InitialDir", &TVxFilenameEdit::InitialDir, &TVxFilenameEdit::SetInitialDir);
}

TVxFilenameEdit::TVxFilenameEdit(TComponent* AOwner)
    : TVxCustomFileDirEdit(AOwner), FDialog(std::make_unique<TOpenDialog>(nullptr)) {
  // The dialog has no owner; the unique pointer owns it. Title and filter come from the message
  // table, the same texts IsDialogTitleStored and IsFilterStored compare with.
  FDialog->SetTitle(GetMessageText(404));
  FDialog->SetFilter(GetMessageText(405));
  FDialog->SetOptions(TOpenOptions{ofHideReadOnly});
}

TVxFilenameEdit::~TVxFilenameEdit() = default;

void TVxFilenameEdit::SetDialogKind(TFileDialogKind Value) {
  if (FDialogKind == Value) return;
  // A dialog of the new kind replaces the old one and takes over all of its settings and file
  // list, so switching kinds keeps them.
  std::unique_ptr<TOpenDialog> D;
  switch (Value) {
    case dkSave: D = std::make_unique<TSaveDialog>(nullptr); break;
    case dkOpenPicture: D = std::make_unique<TOpenPictureDialog>(nullptr); break;
    case dkSavePicture: D = std::make_unique<TSavePictureDialog>(nullptr); break;
    default: D = std::make_unique<TOpenDialog>(nullptr); break;
  }
  D->SetDefaultExt(FDialog->DefaultExt());
  D->SetFileEditStyle(FDialog->FileEditStyle());
  D->SetFileName(FDialog->FileName());
  D->SetFilter(FDialog->Filter());
  D->SetFilterIndex(FDialog->FilterIndex());
  D->SetInitialDir(FDialog->InitialDir());
  D->SetHistoryList(FDialog->HistoryList());
  D->Files()->Assign(FDialog->Files());
  D->SetOptions(FDialog->Options());
  D->SetTitle(FDialog->Title());
  FDialog = std::move(D);
  FDialogKind = Value;
}

std::string TVxFilenameEdit::FileName() const {
  std::string T = Text();
  // An existing file is the text itself; otherwise the program part of a command line, so "\"C:\a
  // b\x.exe\" -v" gives C:\a b\x.exe.
  if (FileExists(T)) return T;
  return ProgramOf(T);
}

void TVxFilenameEdit::SetFileName(const std::string& Value) {
  // An empty value clears the text; otherwise the file name part of the program must be valid,
  // else EComboEditError raises with the value in message 406.
  if (!Value.empty() && !IsValidFileName(ExtractFileName(ProgramOf(Value))))
    throw EComboEditError(FormatMessageText(406, {Value}));
  SetText(QuotedIfBlank(Value));
  // A name set here replaces any multiple selection.
  ClearFileList();
}

TStrings* TVxFilenameEdit::FileList() const { return FDialog->Files(); }
std::string TVxFilenameEdit::DefaultExt() const { return FDialog->DefaultExt(); }
void TVxFilenameEdit::SetDefaultExt(const std::string& Value) { FDialog->SetDefaultExt(Value); }
TFileEditStyle TVxFilenameEdit::FileEditStyle() const { return FDialog->FileEditStyle(); }
void TVxFilenameEdit::SetFileEditStyle(TFileEditStyle Value) { FDialog->SetFileEditStyle(Value); }
std::string TVxFilenameEdit::Filter() const { return FDialog->Filter(); }
void TVxFilenameEdit::SetFilter(const std::string& Value) { FDialog->SetFilter(Value); }
int TVxFilenameEdit::FilterIndex() const { return FDialog->FilterIndex(); }
void TVxFilenameEdit::SetFilterIndex(int Value) { FDialog->SetFilterIndex(Value); }
std::string TVxFilenameEdit::InitialDir() const { return FDialog->InitialDir(); }
void TVxFilenameEdit::SetInitialDir(const std::string& Value) { FDialog->SetInitialDir(Value); }
TStrings* TVxFilenameEdit::HistoryList() const { return FDialog->HistoryList(); }
void TVxFilenameEdit::SetHistoryList(TStrings* Value) { FDialog->SetHistoryList(Value); }
TOpenOptions TVxFilenameEdit::DialogOptions() const { return FDialog->Options(); }
std::string TVxFilenameEdit::DialogTitle() const { return FDialog->Title(); }
void TVxFilenameEdit::SetDialogTitle(const std::string& Value) { FDialog->SetTitle(Value); }
bool TVxFilenameEdit::IsFilterStored() const { return Filter() != GetMessageText(405); }
bool TVxFilenameEdit::IsDialogTitleStored() const { return DialogTitle() != GetMessageText(404); }

void TVxFilenameEdit::SetDialogOptions(TOpenOptions Value) {
  FDialog->SetOptions(Value);
  // Multiple selection follows ofAllowMultiSelect; turning it off drops the collected list.
  FMultiple = Value.Contains(ofAllowMultiSelect);
  if (!FMultiple) ClearFileList();
}

std::string TVxFilenameEdit::GetLongName() { return LongFileNameOf(FileName()); }
std::string TVxFilenameEdit::GetShortName() { return ShortFileNameOf(FileName()); }

void TVxFilenameEdit::ReceptFileDir(const std::string& FileName) {
  // One file at a time replaces the text.
  if (!FMultiple) {
    SetFileName(FileName);
    return;
  }
  // With multiple files the first sets the text and every one joins the list (the drop cleared the
  // list).
  if (FileList()->Count() == 0) SetFileName(FileName);
  FileList()->Add(FileName);
}

void TVxFilenameEdit::ClearFileList() { FDialog->Files()->Clear(); }

void TVxFilenameEdit::EditButtonClick() {
  // Fires OnButtonClick; the dialog follows.
  inherited::EditButtonClick();
  std::string Name = FileName();
  bool Action = true;
  DoBeforeDialog(Name, Action);
  // OnBeforeDialog may change the name or stop the dialog.
  if (!Action) return;
  if (IsValidFileName(Name)) {
    std::string Folder = ExtractFilePath(Name);
    // An existing folder of the name becomes the dialog's start.
    if (FolderExists(Folder)) SetInitialDir(Folder);
    std::string File = ExtractFileName(Name);
    // A name without a valid file part is cleared, so the dialog opens with no file chosen.
    if (File.empty() || !IsValidFileName(File)) Name.clear();
    FDialog->SetFileName(Name);
  }
  // Linux shows no system error boxes for drives that are not ready, so
  // there is no error mode to set around the dialog.
  Action = FDialog->Execute();
  // On cancel Name stays what it was before the dialog.
  if (Action) Name = FDialog->FileName();
  if (CanFocus()) SetFocus();
  // OnAfterDialog may still change the name or cancel.
  DoAfterDialog(Name, Action);
  if (!Action) return;
  SetText(QuotedIfBlank(Name));
  // The next dialog starts where this file was chosen.
  SetInitialDir(ExtractFilePath(FDialog->FileName()));
}

// --- TVxFolderEdit --------------------------------------------------------------------------------

VX_CLASS_IMPL(TVxFolderEdit) {
  PublishFileDirEdit(P);
  // The folder edit's publishing.
  P.Prop("DialogKind", &TVxFolderEdit::DialogKind, &TVxFolderEdit::SetDialogKind).Default(dkVCL);
  P.Prop("DialogOptions", &TVxFolderEdit::DialogOptions, &TVxFolderEdit::SetDialogOptions)
      .Default(TSelectDirOpts{});
  P.Prop("DialogText", &TVxFolderEdit::DialogText, &TVxFolderEdit::SetDialogText);
  P.Prop("InitialDir", &TVxFolderEdit::InitialDir, &TVxFolderEdit::SetInitialDir);
  P.Prop("MultipleDirs", &TVxFolderEdit::MultipleDirs, &TVxFolderEdit::SetMultipleDirs).Default(false);
}

TVxFolderEdit::TVxFolderEdit(TComponent* AOwner) : TVxCustomFileDirEdit(AOwner) {}

namespace {

// Each ";"-separated item of a folder list converted, the non-empty results joined by ";".
template <class F>
std::string EachFolder(const std::string& List, bool Multiple, F Convert) {
  // One folder: the whole text is converted.
  if (!Multiple) return Convert(List);
  std::string Result;
  size_t Start = 0;
  // Start <= size lets a trailing ";" give a last empty item; empty results are dropped, so
  // "C:\x;;D:\y" gives the two converted folders joined by ";".
  while (Start <= List.size()) {
    size_t End = List.find(';', Start);
    if (End == std::string::npos) End = List.size();
    std::string Item = Convert(List.substr(Start, End - Start));
    if (!Item.empty()) Result += (Result.empty() ? "" : ";") + Item;
    Start = End + 1;
  }
  return Result;
}

// A path without the double quotes typed around it.
std::string Unquoted(const std::string& Path) {
  std::string T = Trim(Path);
  // " \"C:\a b\" " gives C:\a b; a path without both quotes is returned untrimmed.
  if (T.size() >= 2 && T.front() == '"' && T.back() == '"') return T.substr(1, T.size() - 2);
  return Path;
}

}  // namespace

std::string TVxFolderEdit::GetLongName() {
  // Each folder of the list is converted; failed conversions (empty) drop out.
  return EachFolder(Text(), FMultiple, [](const std::string& S) { return LongPathOf(S); });
}

std::string TVxFolderEdit::GetShortName() {
  return EachFolder(Text(), FMultiple, [](const std::string& S) { return ShortPathOf(S); });
}

void TVxFolderEdit::ReceptFileDir(const std::string& FileName) {
  // A dropped file gives its folder; a folder or other path is used as it is.
  std::string Folder = FileExists(FileName) ? ExtractFileDir(FileName) : FileName;
  std::string T = Text();
  // With MultipleDirs each drop is appended after ";"; otherwise it replaces the text.
  SetText(FMultiple && !T.empty() ? T + ";" + Folder : Folder);
}

void TVxFolderEdit::CMExit(TMessage& Message) {
  // On leaving, quotes are removed from each folder, only when the text holds one.
  if (std::string T = Text(); T.find('"') != std::string::npos) SetText(EachFolder(T, FMultiple, Unquoted));
  inherited::CMExit(Message);
}

void TVxFolderEdit::EditButtonClick() {
  inherited::EditButtonClick();
  // The dialog gets the text without its quotes.
  std::string Path = Unquoted(Text());
  bool Action = true;
  DoBeforeDialog(Path, Action);
  if (!Action) return;
  // An empty text starts at InitialDir; no folder at all, at the root.
  if (Path.empty()) Path = FInitialDir;
  // A folder that does not exist starts the dialog at the root.
  if (Path.empty() || !FolderExists(Path)) Path.assign(1, '\\');
  // dkWin32 uses the shell's folder browser with DialogText; any other kind uses SelectDirectory
  // with the dialog options.
  if (FDialogKind == dkWin32) Action = BrowseForFolder(Path, FDialogText, 0);
  else Action = SelectDirectory(Path, FOptions, 0);
  if (CanFocus()) SetFocus();
  DoAfterDialog(Path, Action);
  if (!Action) return;
  // The chosen folder replaces the selected text (with MultipleDirs it is
  // appended to what is left).
  std::string T = Text();
  // Start and length are clamped to the text. With MultipleDirs, "C:\a" and nothing selected
  // becomes "C:\a;" followed by the chosen folder.
  int Start = std::min<int>(SelStart(), static_cast<int>(T.size()));
  T.erase(Start, std::min<int>(SelLength(), static_cast<int>(T.size()) - Start));
  SetText(FMultiple && !T.empty() ? T + ";" + Path : Path);
  // Only an existing folder is remembered as the next start.
  if (!Path.empty() && FolderExists(Path)) FInitialDir = Path;
}

// --- TVxCustomDateEdit -----------------------------------------------------------------------------

TVxCustomDateEdit::TVxCustomDateEdit(TComponent* AOwner)
    : TVxCustomComboEdit(AOwner), FCalendarHints(std::make_unique<TStringList>()),
      FDialogTitle(GetMessageText(402)) {
  // The list reports its changes to HintsChanged; the destructor detaches it.
  FCalendarHints->OnChange = [this](TObject*) { HintsChanged(); };
  // Two images, set before the glyph kind so RecreateGlyph uses them.
  SetDefNumGlyphs(2);
  SetGlyphKind(gkDefault);
  FDateFormat = DateFormatFor(FourDigits());
  // A popup calendar is made at once.
  SetCalendarStyle(csPopup);
}

TVxCustomDateEdit::~TVxCustomDateEdit() { FCalendarHints->OnChange = nullptr; }

TBitmap* TVxCustomDateEdit::DefaultButtonGlyph(bool& MustFree) {
  // Loaded once, shared by every date edit: the picture and its disabled look.
  static std::unique_ptr<TBitmap> Glyph;
  MustFree = false;
  return SharedBitmap(Glyph, "DEDITBMP");
}

bool TVxCustomDateEdit::FourDigits() const {
  // dyDefault follows the process-wide FourDigitYearFormat setting.
  switch (FYearDigits) {
    case dyFour: return true;
    case dyTwo: return false;
    default: return FourDigitYearFormat;
  }
}

void TVxCustomDateEdit::SetBlanksChar(char Value) {
  // Control characters become a blank, and the mask is rebuilt for the new character.
  if (static_cast<unsigned char>(Value) < 32) Value = ' ';
  if (FBlanksChar == Value) return;
  FBlanksChar = Value;
  UpdateMask();
}

void TVxCustomDateEdit::SetYearDigits(TYearDigits Value) {
  if (FYearDigits == Value) return;
  FYearDigits = Value;
  UpdateMask();
}

TStrings* TVxCustomDateEdit::CalendarHints() const { return FCalendarHints.get(); }

void TVxCustomDateEdit::SetCalendarHints(TStrings* Value) { FCalendarHints->Assign(Value); }

void TVxCustomDateEdit::HintsChanged() {
  // More than 4 hints are cut back to 4 from the end (6 lines leave the first 4); the handler is
  // detached meanwhile so each deletion does not call back here, and restored even on a raise.
  if (FCalendarHints->Count() > 4) {
    auto Handler = std::move(FCalendarHints->OnChange);
    TFinally Restore([&] { FCalendarHints->OnChange = std::move(Handler); });
    while (FCalendarHints->Count() > 4) FCalendarHints->Delete(FCalendarHints->Count() - 1);
  }
  // The popup calendar is updated only at run time.
  if (!Designing(this)) UpdatePopup();
}

bool TVxCustomDateEdit::IsDialogTitleStored() const {
  // Streamed only when set and different from the message table's title.
  return !FDialogTitle.empty() && FDialogTitle != GetMessageText(402);
}

void TVxCustomDateEdit::SetStartOfWeek(TDayOfWeekName Value) {
  FStartOfWeek = Value;
  UpdatePopup();
}

void TVxCustomDateEdit::SetWeekends(TDaysOfWeek Value) {
  FWeekends = Value;
  UpdatePopup();
}

void TVxCustomDateEdit::SetWeekendColor(TColor Value) {
  FWeekendColor = Value;
  UpdatePopup();
}

void TVxCustomDateEdit::UpdatePopup() {
  // Pushes the week start, weekends, their colour and the hints into the calendar, when there is
  // one.
  if (Popup()) SetupPopupCalendar(Popup(), FStartOfWeek, FWeekends, FWeekendColor, FCalendarHints.get());
}

// Without a popup the colour is remembered; the next popup gets it.
TColor TVxCustomDateEdit::PopupColor() const { return Popup() ? Popup()->Color() : FPopupColor; }

void TVxCustomDateEdit::SetPopupColor(TColor Value) {
  FPopupColor = Value;
  if (Popup()) Popup()->SetColor(Value);
}

void TVxCustomDateEdit::SetCalendarStyle(TCalendarStyle Value) {
  if (Value == csDialog) {
    // The popup is detached before it is deleted, so the edit never holds a freed window.
    TVxPopupWindow* Old = Popup();
    SetPopup(nullptr);
    delete Old;
    return;
  }
  // A popup that exists is kept.
  if (Popup()) return;
  SetPopup(CreatePopupCalendar(this));
  Popup()->SetColor(FPopupColor);
  UpdatePopup();
}

TDateTime TVxCustomDateEdit::Date() const {
  // Parsed with the current format; an empty or unparsable text gives today with DefaultToday,
  // else EmptyDate.
  return TextToDateDef(FDateFormat, Text(), FDefaultToday ? SysUtilsDate() : EmptyDate);
}

void TVxCustomDateEdit::SetDate(TDateTime Value) {
  // An invalid or empty date becomes today with DefaultToday, else EmptyDate, which shows as an
  // empty text.
  if (!IsValidDateValue(Value) || Value == EmptyDate) Value = FDefaultToday ? SysUtilsDate() : EmptyDate;
  TDateTime Old = Date();
  SetText(Value == EmptyDate ? std::string() : FormatDateTime(FDateFormat, Value));
  // Modified tells whether the date read back differs; setting the date already shown clears it.
  SetModified(Date() != Old);
}

void TVxCustomDateEdit::PutDate(TDateTime Value) {
  SetDate(Value);
  SelectAllIfDirect();
}

bool TVxCustomDateEdit::TextStored() const {
  // Anything other than blanks, the blanks character and date separators counts as text, so an
  // empty mask is not streamed.
  for (char C : Text())
    if (C != ' ' && C != FBlanksChar && C != FormatSettings().DateSeparator) return true;
  return false;
}

std::string TVxCustomDateEdit::TypedText() const {
  // The run of characters typed in a row, while the text still is what the last keystroke left;
  // otherwise the whole text.
  return !FTyped.empty() && EditText() == FTypedLeft ? FTyped : Text();
}

void TVxCustomDateEdit::UpdateMask() {
  // The date is read with the old format, then written back with the new one, so it survives the
  // change of year digits.
  TDateTime Kept = Date();
  std::string OldFormat = FDateFormat;
  FDateFormat = DateFormatFor(FourDigits());
  std::string Mask = DateMaskFor(FBlanksChar, FourDigits());
  if (Mask != EditMask() || FDateFormat != OldFormat) {
    // Clearing first makes the mask be applied again even when only the format changed.
    SetEditMask("");
    SetEditMask(Mask);
  }
  UpdatePopup();
  SetDate(Kept);
}

void TVxCustomDateEdit::CreateWnd() {
  inherited::CreateWnd();
  // A mask already set is rebuilt for the new window.
  if (!EditMask().empty()) UpdateMask();
}

void TVxCustomDateEdit::Change() {
  // Quiet while CheckValidDate reformats the text.
  if (!FFormatting) inherited::Change();
}

// --- Checking on exit ---

void TVxCustomDateEdit::CheckValidDate() {
  // An empty mask is not checked.
  if (!TextStored()) return;
  FFormatting = true;
  TFinally Done([this] { FFormatting = false; });
  try {
    // A text that does not parse raises; one that does is rewritten in the edit's format, with
    // change events held back.
    SetDate(TextToDate(FDateFormat, Text()));
  } catch (...) {
    // Leaving, the form keeps the focus here when this raises.
    if (!FExiting && CanFocus() && !Focused()) SetFocus();
    throw;
  }
}

bool TVxCustomDateEdit::LeavingForCancel() const {
  TCustomForm* Form = GetParentForm(this);
  if (!Form) return false;
  // The check is skipped when the form closes with mrCancel, or the control taking the focus has a
  // ModalResult property of mrCancel, so the user can cancel past a bad date.
  if (Form->ModalResult() == mrCancel) return true;
  TWinControl* Next = Form->ActiveControl();
  if (!Next || Next == this) return false;
  const TPropInfo* Prop = GetPropInfo(Next, "ModalResult");
  return Prop && GetOrdProp(Next, Prop) == mrCancel;
}

void TVxCustomDateEdit::ExitCheck() {
  if (!FCheckOnExit || Designing(this) || LeavingForCancel()) return;
  FExiting = true;
  // FExiting marks the check as run on leaving; it is cleared even when the check raises.
  TFinally Done([this] { FExiting = false; });
  CheckValidDate();
}

void TVxCustomDateEdit::CMExit(TMessage& Message) {
  // Checked before the inherited exit handling, which a raise skips.
  ExitCheck();
  inherited::CMExit(Message);
}

// --- The popup and the dialog ---

TDateTime TVxCustomDateEdit::DateOf(const Variant& Value) const {
  // Null or empty gives EmptyDate; text is parsed with today or EmptyDate as fallback; other
  // values are converted as dates.
  if (VarIsNull(Value) || VarIsEmpty(Value)) return EmptyDate;
  if (VarIsStr(Value)) {
    TDateTime D;
    return TryTextToDate(FDateFormat, VarToStr(Value), D) ? D : FDefaultToday ? SysUtilsDate() : EmptyDate;
  }
  return VarToDateTime(Value);
}

void TVxCustomDateEdit::PutPopupValue(const Variant& Value) {
  // An empty or invalid text opens the calendar at today.
  TDateTime D = TextToDateDef(FDateFormat, VarIsNull(Value) ? std::string() : VarToStr(Value), SysUtilsDate());
  // The calendar never opens at EmptyDate.
  if (D == EmptyDate) D = SysUtilsDate();
  if (Popup()) Popup()->SetValue(VarFromDateTime(D));
}

bool TVxCustomDateEdit::CanTakePopupValue(Variant& Value) {
  // Without OnAcceptDate every value is taken as it is.
  if (!OnAcceptDate) return true;
  TDateTime D = DateOf(Value);
  bool Action = true;
  OnAcceptDate(this, D, Action);
  // A date changed by the handler replaces the value.
  if (Action) Value = VarFromDateTime(D);
  return Action;
}

void TVxCustomDateEdit::ApplyValue(const Variant& Value) {
  SetDate(DateOf(Value));
  UpdatePopupVisible();
  // OnChange fires only when SetDate found the date changed.
  if (Modified()) Change();
}

void TVxCustomDateEdit::EditButtonClick() {
  // With a popup the base toggles it; without, it fires OnButtonClick only and the date dialog
  // follows.
  if (Popup()) return inherited::EditButtonClick();
  inherited::EditButtonClick();  // OnButtonClick
  TDateTime D = Date();
  bool Ok = SelectDate(D, FDialogTitle, FStartOfWeek, FCalendarHints.get(), FWeekendColor, FWeekends);
  if (CanFocus()) SetFocus();
  if (!Ok) return;
  bool Action = true;
  // A date chosen in the dialog also goes through OnAcceptDate, which may change or refuse it.
  if (OnAcceptDate) OnAcceptDate(this, D, Action);
  if (!Action) return;
  SetDate(D);
  if (Focused()) SelectAllIfDirect();
}

// --- Keys ---

bool TVxCustomDateEdit::ForwardKeyDown(uint16_t& Key, TShiftState Shift) {
  auto* Calendar = dynamic_cast<TPopupCalendar*>(Popup());
  // Only while the calendar is shown; the navigation keys go to it and are consumed.
  if (!Calendar || !IsPopupShown()) return false;
  switch (Key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_ADD:
    case VK_SUBTRACT:
      Calendar->KeyDown(Key, Shift);
      Key = 0;
      return true;
    default: return false;
  }
}

bool TVxCustomDateEdit::ForwardKeyPress(char& Key) {
  auto* Calendar = dynamic_cast<TPopupCalendar*>(Popup());
  // Plus, minus and T go to the shown calendar; other characters stay with the edit.
  if (!Calendar || !IsPopupShown() || (Key != '+' && Key != '-' && Key != 'T' && Key != 't')) return false;
  Calendar->KeyPress(Key);
  Key = 0;
  return true;
}

void TVxCustomDateEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  // Numeric plus and minus without modifiers step the date by one day; an empty date starts from
  // now.
  if (!ForwardKeyDown(Key, Shift) && Shift.Empty() && DirectInput() && (Key == VK_ADD || Key == VK_SUBTRACT)) {
    TDateTime D = Date();
    if (D == EmptyDate) D = Now();
    PutDate(Key == VK_ADD ? D + 1 : D - 1);
    Key = 0;
  }
  // A consumed key (0) skips the inherited handling.
  if (Key != 0) inherited::KeyDown(Key, Shift);
}

void TVxCustomDateEdit::KeyPress(char& Key) {
  if (ForwardKeyPress(Key)) return;
  const char Typed = Key;
  // Afresh: the text is empty or wholly selected, so this character starts a new run.
  const bool Afresh = !TextStored() || (SelStart() == 0 && SelLength() >= static_cast<int>(EditText().size()));
  // GoesOn: the text and caret are where the last keystroke left them, with nothing selected, so
  // the run continues.
  const bool GoesOn = !FTyped.empty() && EditText() == FTypedLeft && SelStart() == FTypedAt && SelLength() == 0;
  bool Today = false;
  if (DirectInput()) {
    // Plus and minus stepped the date when they went down.
    if (Key == '+' || Key == '-') Key = 0;
    else if ((Today = Key == 'T' || Key == 't')) {
      PutDate(SysUtilsDate());
      Key = 0;
    }
  }
  if (Key != 0) inherited::KeyPress(Key);
  // Control characters leave the run as it is.
  if (static_cast<unsigned char>(Typed) < 32) return;
  // A character typed elsewhere, or into a text changed otherwise (today's
  // date put in), ends the run: what was typed is no longer the whole text.
  if (Today) FTyped.clear();
  else if (Afresh) FTyped.assign(1, Typed);
  else if (GoesOn) FTyped += Typed;
  else FTyped.clear();
  // Into an empty mask, '1' then '2' with the caret left after it gives the run "12".
  FTypedLeft = EditText();
  FTypedAt = SelStart();
}

// --- TVxDateEdit ---

VX_CLASS_IMPL(TVxCustomDateEdit) {}

VX_CLASS_IMPL(TVxDateEdit) {
  // The date edit's publishing.
  PublishComboEdit(P);
  P.Prop("BlanksChar", &TVxDateEdit::BlanksChar, &TVxDateEdit::SetBlanksChar).Default(' ');
  P.Prop("CalendarHints", &TVxDateEdit::CalendarHints, &TVxDateEdit::SetCalendarHints);
  P.Prop("CalendarStyle", &TVxDateEdit::CalendarStyle, &TVxDateEdit::SetCalendarStyle).Default(csPopup);
  P.Prop("CheckOnExit", &TVxDateEdit::CheckOnExit, &TVxDateEdit::SetCheckOnExit).Default(false);
  P.Prop("MaxLength", &TVxDateEdit::MaxLength, &TVxDateEdit::SetMaxLength).Stored(false);
  P.Prop("Date", &TVxDateEdit::Date, &TVxDateEdit::SetDate).AsDateTime();
  P.Prop("DefaultToday", &TVxDateEdit::DefaultToday, &TVxDateEdit::SetDefaultToday).Default(false);
  P.Prop("DialogTitle", &TVxDateEdit::DialogTitle, &TVxDateEdit::SetDialogTitle)
      .Stored(&TVxDateEdit::IsDialogTitleStored);
  P.Prop("PopupAlign", &TVxDateEdit::PopupAlign, &TVxDateEdit::SetPopupAlign).Default(epaRight);
  P.Prop("PopupColor", &TVxDateEdit::PopupColor, &TVxDateEdit::SetPopupColor).Default(clBtnFace);
  P.Prop("StartOfWeek", &TVxDateEdit::StartOfWeek, &TVxDateEdit::SetStartOfWeek).Default(Mon);
  P.Prop("Weekends", &TVxDateEdit::Weekends, &TVxDateEdit::SetWeekends).Default(TDaysOfWeek{Sun});
  P.Prop("WeekendColor", &TVxDateEdit::WeekendColor, &TVxDateEdit::SetWeekendColor).Default(clRed);
  P.Prop("YearDigits", &TVxDateEdit::YearDigits, &TVxDateEdit::SetYearDigits).Default(dyDefault);
  // Text is streamed only when it holds more than the empty mask.
  P.Prop("Text", &TVxDateEdit::Text, &TVxDateEdit::SetText).Stored(&TVxDateEdit::TextStored);
  P.Prop("OnAcceptDate", &TVxDateEdit::OnAcceptDate);
}

// The published class builds its mask at construction; the custom base builds one on window
// creation only if a mask is already set.
TVxDateEdit::TVxDateEdit(TComponent* AOwner) : TVxCustomDateEdit(AOwner) { UpdateMask(); }

void RegisterVxToolEditClasses() {
  // Registers the three published classes.
  RegisterClasses({TVxFilenameEdit::StaticClass(), TVxFolderEdit::StaticClass(), TVxDateEdit::StaticClass()});
}

}  // namespace vx
