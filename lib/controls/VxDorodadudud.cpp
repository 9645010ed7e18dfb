/*
 * Tax-form controls. TNyPageControl owns one floating navigator (TNyBtnForm), which it moves onto
 * whichever TNyTabSheet is active. On its first activation a sheet fills its fields. It walks its
 * children and passes each TNyEdit and TNyGridEdit identifier to the page control's OnGetValue. An
 * identifier is the sheet's PageIdent and active copy number, then the block identifier, then the
 * field's own Id or Sorszam. Every TNyPage adds itself to a process-wide list that is searched by
 * caption. The navigator's place is kept in the current user's registry. The identifier switches
 * are process-wide, and each control fires the design hooks after its inherited operation.
 */
#include "controls/VxDorodadudud.h"

#include <algorithm>

#include "controls/VxDesignEvents.h"
#include "controls/VxDrawing.h"
#include "core/StrUtil.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/NumConv.h"
#include "rtl/Registry.h"
#include "rtl/Rounding.h"
#include "ui/DrawUtils.h"

namespace vx {

namespace {

// Switches for painting identifiers on screen and in print. They are shared by every page control
// in the process.
bool ShowIdentSwitch = false;
bool PrintIdentSwitch = false;

// Every live TNyPage, in construction order. A page adds itself in its constructor and erases
// itself in its destructor. Being a function-local static, the list exists before the first page
// is built.
std::vector<TNyPage*>& Pages() {
  static std::vector<TNyPage*> List;
  return List;
}

// Key under HKEY_CURRENT_USER holding the integer values ButtonsLeft and ButtonsTop.
const char* const NavigatorKey = "Software\\Vornel\\Dorodadudud";

// The navigator's place, read once a process.
struct TNavigatorPlace {
  // Set once the registry has been read or a place has been stored. After that, NavigatorPosition
  // returns At without touching the registry.
  bool Read = false;
  TPoint At;
};
TNavigatorPlace& NavigatorPlace() {
  static TNavigatorPlace Place;
  return Place;
}

// True while the component is being loaded or read from a form file. The setters use it to skip
// repaints and navigator work until loading ends.
bool Loading(const TComponent* C) {
  return C->ComponentState().Contains(csLoading) || C->ComponentState().Contains(csReading);
}

// Starts at Control's parent, so Control itself is never tested. Returns the first ancestor of
// type T, or nullptr when Control is null or no ancestor matches.
template <class T>
T* NearestParent(const TControl* Control) {
  for (TWinControl* P = Control != nullptr ? Control->Parent() : nullptr; P != nullptr; P = P->Parent())
    if (auto* Found = dynamic_cast<T*>(P)) return Found;
  return nullptr;
}

// The identifier of a block: the sheet identifier of its sheet + BlockIdent.
std::string BlockIdentOf(const TControl* Block, const std::string& BlockIdent) {
  // A block outside any sheet gets BlockIdent alone, with no sheet part in front.
  TNyTabSheet* Sheet = GetPageSheet(Block);
  return (Sheet != nullptr ? Sheet->GetSheetIdent() : std::string()) + BlockIdent;
}

// Every control inside Root, Root itself not.
void InvalidateInside(TWinControl* Root) {
  // Depth-first, so controls nested in panels and grids are repainted too. Their identifiers are
  // built from the sheet and block above them.
  for (int I = 0; I < Root->ControlCount(); ++I) {
    TControl* C = Root->Controls(I);
    C->Invalidate();
    if (auto* W = dynamic_cast<TWinControl*>(C)) InvalidateInside(W);
  }
}

}  // namespace

// --- Switches and page panels --------------------------------------------------------------------

bool IsShowIdent() { return ShowIdentSwitch; }
bool IsPrintIdent() { return PrintIdentSwitch; }
void SetShowIdentFlag(bool Value) { ShowIdentSwitch = Value; }
void SetPrintIdentFlag(bool Value) { PrintIdentSwitch = Value; }

// A control painting for print follows the print switch; every other control follows the screen
// switch.
bool IdentsShownFor(const TControl* Control) {
  return PaintsForPrint(Control) ? PrintIdentSwitch : ShowIdentSwitch;
}

const std::vector<TNyPage*>& NyPageList() { return Pages(); }

TNyTabSheet* GetPageSheet(const TControl* Control) { return NearestParent<TNyTabSheet>(Control); }

TNyPageControl* GetPagePageControl(const TControl* Control) { return NearestParent<TNyPageControl>(Control); }

// Strings is cleared first, so it ends up empty when nothing matches. A page is listed, with its
// sheet's caption and the page as object, in registration order. A page is skipped when it is
// outside a TNyPageControl or TNyTabSheet, on another page control than PageControl (when one is
// given), or on a sheet whose tab is hidden.
void ListFormPages(TStrings* Strings, TNyPageControl* PageControl) {
  Strings->Clear();
  for (TNyPage* Page : Pages()) {
    TNyPageControl* Control = GetPagePageControl(Page);
    TNyTabSheet* Sheet = GetPageSheet(Page);
    if (Control == nullptr || Sheet == nullptr) continue;
    if (PageControl != nullptr && Control != PageControl) continue;
    if (!Sheet->TabVisible()) continue;
    Strings->AddObject(Sheet->Caption(), Page);
  }
}

// Searches from the newest page backwards, so when two sheets share a caption the most recently
// created page is returned. Returns nullptr when no sheet caption matches.
TNyPage* FindFormPage(const std::string& Caption) {
  const auto& List = Pages();
  for (auto It = List.rbegin(); It != List.rend(); ++It)
    if (TNyTabSheet* Sheet = GetPageSheet(*It); Sheet != nullptr && SameText(Sheet->Caption(), Caption)) return *It;
  return nullptr;
}

// Returns Page only when it is a registered, still-live TNyPage. Any other or destroyed object
// gives nullptr, so a non-null result can be used as a TNyPage.
TNyPage* FindFormPage(const TObject* Page) {
  const auto& List = Pages();
  auto It = std::find(List.begin(), List.end(), Page);
  return It != List.end() ? *It : nullptr;
}

// A TNyEdit asks for its one value and a TNyGridEdit loads all its cells. The recursion still goes
// into a matched control, so fields nested inside a table block are filled as well.
void FillFieldValues(TWinControl* Root, const TNyGetValueEvent& Callback) {
  for (int I = 0; I < Root->ControlCount(); ++I) {
    TControl* C = Root->Controls(I);
    if (auto* Edit = dynamic_cast<TNyEdit*>(C))
      Edit->LoadValue(Callback);
    else if (auto* Grid = dynamic_cast<TNyGridEdit*>(C))
      Grid->LoadValues(Callback);
    if (auto* W = dynamic_cast<TWinControl*>(C)) FillFieldValues(W, Callback);
  }
}

// The registry is read on the first call only, and later calls return the cached point. A missing
// value is first written as 0, so the key ends up holding both names. If the key can't be opened,
// At keeps its initial value and is still marked read, so the registry is not tried again in this
// process.
TPoint NavigatorPosition() {
  TNavigatorPlace& Place = NavigatorPlace();
  if (Place.Read) return Place.At;
  TRegistry Reg;
  Reg.SetRootKey(HKEY_CURRENT_USER);
  if (Reg.OpenKey(NavigatorKey, true)) {
    auto Value = [&Reg](const char* Name) {
      if (!Reg.ValueExists(Name)) Reg.WriteInteger(Name, 0);
      // A value of another kind counts as the default.
      return Reg.GetDataType(Name) == rdInteger ? Reg.ReadInteger(Name) : 0;
    };
    Place.At.X = Value("ButtonsLeft");
    Place.At.Y = Value("ButtonsTop");
    Reg.CloseKey();
  }
  Place.Read = true;
  return Place.At;
}

// The cache is updated even when the key can't be opened. A later NavigatorPosition, including the
// one in the next page control's constructor, then uses this place.
void StoreNavigatorPosition(int Left, int Top) {
  TRegistry Reg;
  Reg.SetRootKey(HKEY_CURRENT_USER);
  if (Reg.OpenKey(NavigatorKey, true)) {
    Reg.WriteInteger("ButtonsTop", Top);
    Reg.WriteInteger("ButtonsLeft", Left);
    Reg.CloseKey();
  }
  NavigatorPlace().At = {Left, Top};
  NavigatorPlace().Read = true;
}

// --- TNyTabSheet ---------------------------------------------------------------------------------

VX_CLASS_IMPL(TNyTabSheet) {
  P.Prop("PageIdent", &TNyTabSheet::PageIdent, &TNyTabSheet::SetPageIdent);
  P.Prop("DynamicPage", &TNyTabSheet::DynamicPage, &TNyTabSheet::SetDynamicPage).Default(false);
  P.Prop("ActiveDynPage", &TNyTabSheet::ActiveDynPage, &TNyTabSheet::SetActiveDynPage);
}

// The sheet reports its creation to the design hook once the base sheet is built.
TNyTabSheet::TNyTabSheet(TComponent* AOwner) : TTabSheet(AOwner) { FireDesignHook(DesignCreateHook, this); }

TNyTabSheet::~TNyTabSheet() {
  // The navigator belongs to the page control: it leaves a sheet that goes
  // (else it would go with the sheet's children).
  if (TNyPageControl* P = NyPageControl()) {
    TNyBtnForm* Nav = P->Navigator();
    // Clears the navigator's link, so its arrow buttons can no longer reach this sheet.
    if (Nav->Sheet() == this) Nav->SetSheet(nullptr);
    if (Nav->Parent() == this) {
      Nav->SetVisible(false);
      Nav->SetParent(nullptr);
    }
  }
  FireDesignHook(DesignDestroyHook, this);
}

bool TNyTabSheet::Loading() const { return vx::Loading(this); }

TNyPageControl* TNyTabSheet::NyPageControl() const { return dynamic_cast<TNyPageControl*>(PageControl()); }

// Every field inside builds its identifier from this value, so all of them are repainted, except
// while loading.
void TNyTabSheet::SetPageIdent(const std::string& Value) {
  if (FPageIdent == Value) return;
  FPageIdent = Value;
  if (!Loading()) InvalidateInside(this);
}

// Only the navigator depends on this flag. UpdateNavigator acts only when this sheet is the one
// the navigator serves.
void TNyTabSheet::SetDynamicPage(bool Value) {
  if (FDynamicPage == Value) return;
  FDynamicPage = Value;
  if (!Loading()) UpdateNavigator();
}

// The value is stored even while loading or when not on a page control, but nothing else happens
// then. Otherwise every field is refilled through OnGetValue, because identifiers carry the copy
// number. Identifiers are repainted when shown on screen, and the navigator refreshes. No range
// check is made here; the navigator's buttons keep their requests within 1..DynPageCount.
void TNyTabSheet::SetActiveDynPage(int Value) {
  FActiveDynPage = Value;
  TNyPageControl* P = NyPageControl();
  if (Loading() || P == nullptr) return;
  if (P->OnGetValue) FillFieldValues(this, P->OnGetValue);
  if (IsShowIdent()) InvalidateInside(this);
  UpdateNavigator();
}

// The sheet part of every identifier inside: PageIdent followed by ZeroPadInt(FActiveDynPage, 4).
std::string TNyTabSheet::GetSheetIdent() const { return FPageIdent + ZeroPadInt(FActiveDynPage, 4); }

// Runs once until SetValuesLoaded(false) clears the mark. Without a page control or OnGetValue it
// returns without setting the mark, so it tries again on the next activation. It always starts at
// copy 1, asks OnGetPageCount for the number of copies, and sets the mark last.
void TNyTabSheet::LoadValues() {
  TNyPageControl* P = NyPageControl();
  if (FValuesLoaded || P == nullptr || !P->OnGetValue) return;
  // Set directly, not through SetActiveDynPage, because that would fill every field a second time.
  FActiveDynPage = 1;
  FillFieldValues(this, P->OnGetValue);
  // Without OnGetPageCount, FDynPageCount keeps its previous value.
  if (P->OnGetPageCount) {
    Variant Count;
    P->OnGetPageCount(FPageIdent, Count);
    FDynPageCount = Count.AsInteger();
  }
  UpdateNavigator();
  FValuesLoaded = true;
}

void TNyTabSheet::UpdateNavigator() {
  TNyPageControl* P = NyPageControl();
  // Only the sheet the navigator serves shows its copies there.
  if (P == nullptr || P->Navigator()->Sheet() != this) return;
  TNyBtnForm* Nav = P->Navigator();
  // A sheet that is not dynamic hides the navigator.
  Nav->SetVisible(FDynamicPage);
  // For example, copy 2 of 5 shows "2 / 5".
  Nav->Label1->SetCaption(IntToStr(FActiveDynPage) + " / " + IntToStr(FDynPageCount));
  // First and previous are disabled on copy 1, next and last on the final copy. With one copy, all
  // four arrow buttons are disabled.
  Nav->SpeedButton4->SetEnabled(FActiveDynPage != 1);
  Nav->SpeedButton3->SetEnabled(FActiveDynPage != 1);
  Nav->SpeedButton2->SetEnabled(FActiveDynPage != FDynPageCount);
  Nav->SpeedButton1->SetEnabled(FActiveDynPage != FDynPageCount);
}

// Each design override runs the inherited operation first, then fires the matching hook with this
// sheet as sender.
void TNyTabSheet::SetName(const std::string& NewName) {
  inherited::SetName(NewName);
  FireDesignHook(DesignNameHook, this);
}

void TNyTabSheet::SetParent(TWinControl* AParent) {
  inherited::SetParent(AParent);
  FireDesignHook(DesignParentHook, this);
}

void TNyTabSheet::SetFocus() {
  inherited::SetFocus();
  FireDesignHook(DesignSelectHook, this);
}

void TNyTabSheet::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  FireDesignMouseHook(DesignMouseDownHook, this, Button, Shift, X, Y);
}

void TNyTabSheet::MouseMove(TShiftState Shift, int X, int Y) {
  inherited::MouseMove(Shift, X, Y);
  FireDesignMouseMoveHook(this, Shift, X, Y);
}

void TNyTabSheet::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  FireDesignMouseHook(DesignMouseUpHook, this, Button, Shift, X, Y);
}

// --- TNyBtnForm ----------------------------------------------------------------------------------

namespace {

// The arrow glyphs: an image for the enabled button and one for the
// disabled, side by side, black (grey when disabled) on an olive
// background that the button leaves transparent.
void DrawArrowGlyph(TBitmap* Glyph, bool Left, bool Bar) {
  // Each image is W wide (14 with the bar, 10 without) and 13 high. The enabled image sits at X 0
  // and the disabled one at X W, so a barred strip is 28 by 13.
  int W = Bar ? 14 : 10, H = 13;
  Glyph->SetSize(2 * W, H);
  TCanvas* C = Glyph->Canvas();
  C->Brush()->SetColor(clOlive);
  C->FillRect(Rect(0, 0, 2 * W, H));
  for (int Image = 0; Image < 2; ++Image) {
    TColor Ink = Image == 0 ? clBlack : clGray;
    int X0 = Image * W + (Bar ? 2 : 2);
    C->Pen()->SetColor(Ink);
    C->Brush()->SetColor(Ink);
    // A triangle 6 wide and 11 high pointing left or right, and a bar 2 wide beside it.
    int TX = Left ? X0 + (Bar ? 4 : 0) : X0;
    std::vector<TPoint> Triangle = Left ? std::vector<TPoint>{{TX + 5, 1}, {TX + 5, 11}, {TX, 6}}
                                        : std::vector<TPoint>{{TX, 1}, {TX, 11}, {TX + 5, 6}};
    C->Polygon(Triangle);
    if (Bar) {
      int BX = Left ? X0 : X0 + 7;
      C->FillRect(Rect(BX, 1, BX + 2, 12));
    }
  }
  Glyph->SetTransparentColor(clOlive);
}

// The button is owned and parented by the navigator form.
TNyNavButton* NewNavButton(TNyBtnForm* Form, int L, int T, int W, int H) {
  auto* B = new TNyNavButton(Form);
  B->SetParent(Form);
  B->SetBounds(L, T, W, H);
  return B;
}

}  // namespace

VX_CLASS_IMPL(TNyNavButton) {}

// The glyph bitmap belongs to the button. While it is empty, Paint draws the caption instead.
TNyNavButton::TNyNavButton(TComponent* AOwner) : TGraphicControl(AOwner), FGlyph(std::make_unique<TBitmap>()) {}

TNyNavButton::~TNyNavButton() = default;

// Clamped to at least 1, so Paint's division by FNumGlyphs never divides by zero.
void TNyNavButton::SetNumGlyphs(int Value) {
  FNumGlyphs = std::max(1, Value);
  Invalidate();
}

void TNyNavButton::Paint() {
  TCanvas* C = Canvas();
  TRect R = ClientRect();
  // The frame appears only on an enabled button that is under the mouse or pressed: raised when
  // hot, sunken when down.
  if (Enabled() && (FHot || FDown)) {
    TRect F = R;
    Frame3D(C, F, FDown ? clBtnShadow : clBtnHighlight, FDown ? clBtnHighlight : clBtnShadow, 1);
  }
  // Pressed content moves one pixel right and down.
  int Shift = FDown ? 1 : 0;
  if (!FGlyph->Empty()) {
    // The strip holds FNumGlyphs images of equal width, and a disabled button uses the second.
    // Example: the 28-wide barred strip with two glyphs gives W 14, and a disabled button copies
    // pixels 14 to 27.
    int W = FGlyph->Width() / FNumGlyphs, H = FGlyph->Height();
    int Image = !Enabled() && FNumGlyphs > 1 ? 1 : 0;
    int X = (Width() - W) / 2 + Shift, Y = (Height() - H) / 2 + Shift;
    // The chosen image is copied into its own bitmap so that the transparent colour applies to
    // that part alone.
    TBitmap Part;
    Part.SetSize(W, H);
    Part.Canvas()->CopyRect(Rect(0, 0, W, H), FGlyph->Canvas(), Rect(Image * W, 0, Image * W + W, H));
    Part.SetTransparent(true);
    Part.SetTransparentColor(FGlyph->TransparentColor());
    C->Draw(X, Y, &Part);
    return;
  }
  C->SetFont(Font());
  C->Brush()->SetStyle(bsClear);
  OffsetRect(R, Shift, Shift);
  unsigned Flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  // Disabled text is drawn twice: in the highlight colour offset by one pixel, then in the shadow
  // colour on top.
  if (!Enabled()) {
    TRect Lit = R;
    OffsetRect(Lit, 1, 1);
    C->Font()->SetColor(clBtnHighlight);
    DrawText(C, Caption(), Lit, Flags);
    C->Font()->SetColor(clBtnShadow);
  }
  DrawText(C, Caption(), R, Flags);
}

void TNyNavButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  // Only a left press on an enabled button shows it down.
  if (Button != mbLeft || !Enabled()) return;
  FDown = true;
  Invalidate();
}

void TNyNavButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  // Releases only a button that was pressed, so a release that arrives without a press changes
  // nothing.
  if (Button != mbLeft || !FDown) return;
  FDown = false;
  Invalidate();
}

void TNyNavButton::CMMouseEnter(TMessage& Message) {
  inherited::CMMouseEnter(Message);
  // The hot state drives the frame in Paint. Entering and leaving both repaint.
  FHot = true;
  Invalidate();
}

void TNyNavButton::CMMouseLeave(TMessage& Message) {
  inherited::CMMouseLeave(Message);
  FHot = false;
  Invalidate();
}

VX_CLASS_IMPL(TNyBtnForm) {
  P.Method("FormCreate", &TNyBtnForm::FormCreate);
  P.Method("FormMouseDown", &TNyBtnForm::FormMouseDown);
  P.Method("FormMouseMove", &TNyBtnForm::FormMouseMove);
  P.Method("FormMouseUp", &TNyBtnForm::FormMouseUp);
  P.Method("SpeedButton1Click", &TNyBtnForm::SpeedButton1Click);
  P.Method("SpeedButton2Click", &TNyBtnForm::SpeedButton2Click);
  P.Method("SpeedButton3Click", &TNyBtnForm::SpeedButton3Click);
  P.Method("SpeedButton4Click", &TNyBtnForm::SpeedButton4Click);
}

TNyBtnForm::TNyBtnForm(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(bsNone);
  SetBorderIcons({});
  SetFormStyle(fsStayOnTop);
  SetClientSize(165, 41);
  SetColor(clHotLight);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  // Left to right: first (with bar), previous, next, last (with bar). SpeedButton4 is the
  // first-copy button and SpeedButton1 the last.
  SpeedButton4 = NewNavButton(this, 4, 4, 23, 18);
  DrawArrowGlyph(SpeedButton4->Glyph(), true, true);
  SpeedButton3 = NewNavButton(this, 27, 4, 23, 18);
  DrawArrowGlyph(SpeedButton3->Glyph(), true, false);
  SpeedButton2 = NewNavButton(this, 50, 4, 23, 18);
  DrawArrowGlyph(SpeedButton2->Glyph(), false, false);
  SpeedButton1 = NewNavButton(this, 73, 4, 23, 18);
  DrawArrowGlyph(SpeedButton1->Glyph(), false, true);
  // Two glyphs each, so a disabled arrow shows the grey image.
  for (TNyNavButton* B : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4}) B->SetNumGlyphs(2);
  SpeedButton5 = NewNavButton(this, 112, 4, 49, 19);
  SpeedButton5->SetCaption("Új");
  SpeedButton5->SetEnabled(false);
  SpeedButton6 = NewNavButton(this, 96, 22, 65, 18);
  SpeedButton6->SetCaption("Törlés");
  SpeedButton6->SetEnabled(false);
  Label1 = new TLabel(this);
  Label1->SetParent(this);
  Label1->SetAutoSize(false);
  Label1->SetBounds(8, 26, 73, 13);
  Label1->SetCaption("0  /  0");
  Label1->Font()->SetColor(clYellow);
  Label1->Font()->SetStyle({fsBold});
  SpeedButton1->OnClick = TNotifyEvent::Method(this, &TNyBtnForm::SpeedButton1Click);
  SpeedButton2->OnClick = TNotifyEvent::Method(this, &TNyBtnForm::SpeedButton2Click);
  SpeedButton3->OnClick = TNotifyEvent::Method(this, &TNyBtnForm::SpeedButton3Click);
  SpeedButton4->OnClick = TNotifyEvent::Method(this, &TNyBtnForm::SpeedButton4Click);
  OnMouseDown = TMouseEvent::Method(this, &TNyBtnForm::FormMouseDown);
  OnMouseMove = TMouseMoveEvent::Method(this, &TNyBtnForm::FormMouseMove);
  OnMouseUp = TMouseEvent::Method(this, &TNyBtnForm::FormMouseUp);
  // The label shares the form's mouse handlers, so the navigator can be dragged by its label too.
  // The handlers add the label's offset.
  Label1->OnMouseDown = OnMouseDown;
  Label1->OnMouseMove = OnMouseMove;
  Label1->OnMouseUp = OnMouseUp;
  // FormCreate puts the drag state to -1, which means no button is held.
  OnCreate = TNotifyEvent::Method(this, &TNyBtnForm::FormCreate);
}

void TNyBtnForm::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // Forgets the served sheet when that sheet is removed, so the arrow buttons do nothing rather
  // than reach it.
  if (Operation == opRemove && AComponent == FSheet) FSheet = nullptr;
}

void TNyBtnForm::FormCreate(TObject*) { FDragX = FDragY = -1; }

// A press starts a possible drag. The point is kept in navigator coordinates, and FDragged stays
// false until the mouse actually moves.
void TNyBtnForm::FormMouseDown(TObject* Sender, TMouseButton, TShiftState, int X, int Y) {
  // The label's coordinates become the navigator's.
  if (Sender == Label1) {
    X += Label1->Left();
    Y += Label1->Top();
  }
  FDragX = X;
  FDragY = Y;
  FDragged = false;
}

void TNyBtnForm::FormMouseMove(TObject* Sender, TShiftState, int X, int Y) {
  // -1 means no press is in progress, so plain hovering moves nothing.
  if (FDragX == -1) return;
  if (Sender == Label1) {
    X += Label1->Left();
    Y += Label1->Top();
  }
  // The navigator follows the mouse inside its sheet.
  if (X == FDragX && Y == FDragY) return;
  // Moving by the offset keeps the pressed point under the cursor. Example: pressed at (10,5),
  // mouse now at (14,5), so the form moves 4 right. Relative to the moved form the mouse is back
  // at (10,5), so the next move adds only the new difference.
  SetBounds(Left() + X - FDragX, Top() + Y - FDragY, Width(), Height());
  FDragged = true;
}

void TNyBtnForm::FormMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  // Only a real drag saves the place; a click without movement leaves the registry alone.
  // Resetting to -1 makes later moves without a press do nothing.
  if (FDragX != -1 && FDragged) StoreNavigatorPosition(Left(), Top());
  FDragX = FDragY = -1;
  FDragged = false;
}

// The arrows go to the first or last copy, or step one copy with the result kept within
// 1..DynPageCount. Example: on copy 1 of 3, previous gives max(1, 0) = 1. Nothing happens while no
// sheet is served.
void TNyBtnForm::SpeedButton4Click(TObject*) {
  if (FSheet) FSheet->SetActiveDynPage(1);
}

void TNyBtnForm::SpeedButton3Click(TObject*) {
  if (FSheet) FSheet->SetActiveDynPage(std::max(1, FSheet->ActiveDynPage() - 1));
}

void TNyBtnForm::SpeedButton2Click(TObject*) {
  if (FSheet) FSheet->SetActiveDynPage(std::min(FSheet->DynPageCount(), FSheet->ActiveDynPage() + 1));
}

void TNyBtnForm::SpeedButton1Click(TObject*) {
  if (FSheet) FSheet->SetActiveDynPage(FSheet->DynPageCount());
}

// --- TNyPageControl ------------------------------------------------------------------------------

VX_CLASS_IMPL(TNyPageControl) {
  // Both read and write the process-wide switches shared by every page control, and both are
  // declared not stored.
  P.Prop("ShowIdent", &TNyPageControl::ShowIdent, &TNyPageControl::SetShowIdent).Stored(false);
  P.Prop("PrintIdent", &TNyPageControl::PrintIdent, &TNyPageControl::SetPrintIdent).Stored(false);
}

// The control creates and owns its navigator and places it at the remembered position. The
// navigator has no parent until a TNyTabSheet becomes active.
TNyPageControl::TNyPageControl(TComponent* AOwner) : TPageControl(AOwner) {
  FNavigator = new TNyBtnForm(this);
  FNavigator->AfterConstruction();
  TPoint At = NavigatorPosition();
  FNavigator->SetBounds(At.X, At.Y, FNavigator->Width(), FNavigator->Height());
  FireDesignHook(DesignCreateHook, this);
}

TNyPageControl::~TNyPageControl() { FireDesignHook(DesignDestroyHook, this); }

TNyTabSheet* TNyPageControl::ActiveNySheet() const { return dynamic_cast<TNyTabSheet*>(ActivePage()); }

// Only the active sheet is repainted here. Other sheets read the switch when they next paint.
void TNyPageControl::SetShowIdent(bool Value) {
  if (Value == IsShowIdent()) return;
  SetShowIdentFlag(Value);
  if (TNyTabSheet* Sheet = ActiveNySheet()) InvalidateInside(Sheet);
}

void TNyPageControl::Loaded() {
  inherited::Loaded();
  // After loading, the first sheet is made active.
  if (PageCount() > 0) SetActivePage(Pages(0));
}

// The navigator moves to the new sheet before that sheet loads its values. That order lets the
// navigator refresh inside LoadValues reach it.
void TNyPageControl::Change() {
  inherited::Change();
  UpdateNavigator();
  if (TNyTabSheet* Sheet = ActiveNySheet()) Sheet->LoadValues();
}

// When no TNyTabSheet is active (no page, or a plain sheet), the navigator is hidden and detached.
// Otherwise it becomes a child of the sheet, is raised above the sheet's content, and takes the
// sheet's copy state.
void TNyPageControl::UpdateNavigator() {
  TNyTabSheet* Sheet = ActiveNySheet();
  FNavigator->SetSheet(Sheet);
  if (Sheet == nullptr) {
    FNavigator->SetVisible(false);
    FNavigator->SetParent(nullptr);
    return;
  }
  FNavigator->SetParent(Sheet);
  FNavigator->BringToFront();
  Sheet->UpdateNavigator();
}

// Marks every sheet as not loaded. With All, each sheet reloads now, starting at copy 1. Otherwise
// only the active sheet reloads, and the others reload when next activated through Change.
void TNyPageControl::ReloadValues(bool All) {
  for (int I = 0; I < PageCount(); ++I) {
    auto* Sheet = dynamic_cast<TNyTabSheet*>(Pages(I));
    if (Sheet == nullptr) continue;  // a plain sheet has no values
    Sheet->SetValuesLoaded(false);
    if (All) Sheet->LoadValues();
  }
  if (!All)
    if (TNyTabSheet* Sheet = ActiveNySheet()) Sheet->LoadValues();
  UpdateNavigator();
}

void TNyPageControl::SetName(const std::string& NewName) {
  inherited::SetName(NewName);
  FireDesignHook(DesignNameHook, this);
}

void TNyPageControl::SetParent(TWinControl* AParent) {
  inherited::SetParent(AParent);
  FireDesignHook(DesignParentHook, this);
}

void TNyPageControl::SetFocus() {
  inherited::SetFocus();
  FireDesignHook(DesignSelectHook, this);
}

void TNyPageControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  FireDesignMouseHook(DesignMouseDownHook, this, Button, Shift, X, Y);
}

void TNyPageControl::MouseMove(TShiftState Shift, int X, int Y) {
  inherited::MouseMove(Shift, X, Y);
  FireDesignMouseMoveHook(this, Shift, X, Y);
}

void TNyPageControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  FireDesignMouseHook(DesignMouseUpHook, this, Button, Shift, X, Y);
}

// --- TNyEdit -------------------------------------------------------------------------------------

VX_CLASS_IMPL(TNyEdit) {
  P.Prop("Sorszam", &TNyEdit::Sorszam, &TNyEdit::SetSorszam);
  P.Prop("Ident", &TNyEdit::Ident, &TNyEdit::SetIdent).Stored(false);
  P.Prop("Id", &TNyEdit::Id, &TNyEdit::SetId);
  P.Prop("EditCell", &TNyEdit::EditCell, &TNyEdit::SetEditCell).Default(false);
  P.Prop("Mask", &TNyEdit::Mask, &TNyEdit::SetMask);
  P.Prop("TxtLength", &TNyEdit::TxtLength, &TNyEdit::SetTxtLength).Default(0);
  P.Prop("Color", &TNyEdit::Color, &TNyEdit::SetColor).Default(clWhite);
  P.Prop("AutoSize", &TNyEdit::AutoSize, &TNyEdit::SetAutoSize).Default(false);
  P.Prop("Caption", &TNyEdit::Caption, &TNyEdit::SetCaption).Stored(false);
  P.Prop("Layout", &TNyEdit::Layout, &TNyEdit::SetLayout).Default(tlCenter);
  P.Prop("Height", &TNyEdit::Height, &TNyEdit::SetHeight).Stored(false);
  P.Prop("BevelInner", &TNyEdit::BevelInner, &TNyEdit::SetBevelInner).Default(bvSpace);
}

// With no parent yet, this ApplyBounds call is ignored (see SetBounds).
TNyEdit::TNyEdit(TComponent* AOwner) : TVxLabel(AOwner) {
  SetAutoSize(false);
  SetColor(clWhite);
  SetCaption("");
  SetLayout(tlCenter);
  SetBevelInner(bvSpace);
  // A value is shown as it is: "&" is no accelerator here.
  SetShowAccelChar(false);
  ApplyBounds();
}

// Id wins when it is set. Otherwise Sorszam is padded by ZeroPadInt to 3 and followed by "A".
std::string TNyEdit::OwnIdent() const { return !FId.empty() ? FId : ZeroPadInt(FSorszam, 3) + "A"; }

namespace {
// The block a field lies in: the nearest parent that is a block panel or a table block.
const TWinControl* BlockOf(const TControl* Field) {
  for (TWinControl* P = Field->Parent(); P != nullptr; P = P->Parent())
    if (dynamic_cast<TNyPanel*>(P) != nullptr || dynamic_cast<TNyGridEdit*>(P) != nullptr) return P;
  return nullptr;
}

// Precondition: Block is a TNyPanel or a TNyGridEdit, as BlockOf returns. Anything that is not a
// TNyPanel is cast to TNyGridEdit without a check.
std::string BlockIdentifierOf(const TWinControl* Block) {
  if (auto* Panel = dynamic_cast<const TNyPanel*>(Block)) return Panel->BlockIdentifier();
  return static_cast<const TNyGridEdit*>(Block)->BlockIdentifier();
}
}  // namespace

// Full identifier: the block identifier, which already includes the sheet part, followed by
// OwnIdent. A field outside every block gets OwnIdent alone, with no sheet part, even when it sits
// on a sheet.
std::string TNyEdit::Ident() const {
  const TWinControl* Block = BlockOf(this);
  return Block != nullptr ? BlockIdentifierOf(Block) + OwnIdent() : OwnIdent();
}

// The painted identifier depends on Sorszam, so a change repaints the field.
void TNyEdit::SetSorszam(int Value) {
  if (FSorszam == Value) return;
  FSorszam = Value;
  Invalidate();
}

void TNyEdit::SetId(const std::string& Value) {
  if (FId == Value) return;
  FId = Value;
  Invalidate();
}

void TNyEdit::SetEditCell(bool Value) {
  if (FEditCell == Value) return;
  FEditCell = Value;
  ApplyBounds();
  Invalidate();
}

// A non-empty mask sets the box count to the mask's length and overrides TxtLength; a 6-character
// mask gives 6 boxes. Clearing the mask keeps the last length.
void TNyEdit::SetMask(const std::string& Value) {
  if (FMask == Value) return;
  FMask = Value;
  if (!FMask.empty()) FTxtLength = static_cast<int>(FMask.size());
  ApplyBounds();
  Invalidate();
}

void TNyEdit::SetTxtLength(int Value) {
  // Ignored while a mask is set, so the box count always equals the mask's length then.
  if (FTxtLength != Value && FMask.empty()) FTxtLength = Value;
}

void TNyEdit::LoadValue(const TNyGetValueEvent& Callback) {
  Variant Value;
  // The callback gets this field's full identifier and fills Value, whose text becomes the
  // caption.
  Callback(Ident(), Value);
  SetCaption(Value.AsString());
}

void TNyEdit::ApplyBounds() { SetBounds(Left(), Top(), Width(), Height()); }

void TNyEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Without a parent there is nothing to measure with: the call is ignored.
  if (Parent() == nullptr) return;
  // The height comes from the font (what the file stores is not used); the
  // boxes decide the width.
  Canvas()->SetFont(Font());
  int H = Canvas()->TextHeight("My");
  // H + 8 leaves 4 pixels above and below the text. In box mode there is at least one box, each H
  // + 3 wide, plus one pixel for the closing line. Example: H 13 and 5 boxes give height 21 and
  // width 5 × 16 + 1 = 81.
  AHeight = H + 8;
  if (FEditCell) AWidth = std::max(1, FTxtLength) * (H + 3) + 1;
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TNyEdit::CMFontChanged(TMessage& Message) {
  inherited::CMFontChanged(Message);
  ApplyBounds();
}

void TNyEdit::CMTextChanged(TMessage& Message) {
  inherited::CMTextChanged(Message);
  ApplyBounds();
}

void TNyEdit::PaintBoxes() {
  TCanvas* C = Canvas();
  // N counts only the boxes that take characters: the '!' positions of a mask, or else all
  // TxtLength boxes. The caption is fitted to N boxes with the field's alignment.
  int N = FMask.empty() ? FTxtLength : static_cast<int>(std::count(FMask.begin(), FMask.end(), '!'));
  std::string Value = FitToBoxes(Caption(), N, Alignment());
  C->SetFont(Font());
  C->Font()->SetColor(StyleFrontColor(this, Font()->Color()));
  C->Pen()->SetStyle(psSolid);
  C->Pen()->SetColor(StyleFrontColor(this, clBtnShadow));
  TColor Back = StyleBackColor(this, Color());
  TColor ParentBack = StyleBackColor(this, Parent() != nullptr ? Parent()->Color() : Color());
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(Back);
  // Box width B is the height less 4. Boxes step by B − 1 so that neighbours share a border line.
  // Example: height 21 gives B 17 and boxes at X 0, 16, 32.
  int B = Height() - 4;
  std::size_t Next = 0;
  // Centres S within a box of width B starting at X, using vx::Round for the half pixel.
  auto Centre = [&](int X, const std::string& S) {
    return X + static_cast<int>(vx::Round((B - C->TextWidth(S)) / 2.0L));
  };
  for (int I = 0; I < FTxtLength; ++I) {
    int X = (B - 1) * I;
    // While a mask is set, its length equals FTxtLength, so the index stays inside FMask. A
    // literal mask character gets no box. It is drawn on the parent's colour and uses up no
    // caption character.
    if (!FMask.empty() && FMask[static_cast<std::size_t>(I)] != '!') {
      std::string S(1, FMask[static_cast<std::size_t>(I)]);
      C->Brush()->SetColor(ParentBack);
      C->FillRect(Rect(X + 1, 0, X + B, Height()));
      C->TextOut(Centre(X, S), 4, S);
      C->Brush()->SetColor(Back);
      continue;
    }
    C->Rectangle(X, 0, X + B, Height());
    // Boxes beyond the fitted text stay empty.
    std::string S = Next < Value.size() ? Value.substr(Next, 1) : std::string();
    ++Next;
    C->TextOut(Centre(X, S), 4, S);
  }
}

void TNyEdit::Paint() {
  if (FEditCell)
    PaintBoxes();
  else
    inherited::Paint();
  const TWinControl* Block = BlockOf(this);
  // Identifiers are painted only for fields inside a block on a sheet, at the top-left corner over
  // the value.
  if (IdentsShownFor(this) && Block != nullptr && GetPageSheet(Block) != nullptr) {
    SetIdentFont(Canvas());
    Canvas()->TextOut(0, 0, OwnIdent());
  }
}

// --- TNyPanel, TNyGridEdit -----------------------------------------------------------------------

namespace {
// The look shared by block panels and table blocks.
template <class T>
void SetBlockDefaults(T* Block) {
  // Block look: rounded 30×30 corners, a raised inner bevel and a 20-pixel border.
  Block->SetBevelInner(bvRaised);
  Block->SetBevelOuter(bvNone);
  Block->SetColor(clBtnFace);
  Block->SetBorderWidth(20);
  Block->SetRound(true);
  Block->SetRoundWidth(30);
  Block->SetRoundHeight(30);
}

template <class T>
void DeclareBlockDefaults(TClassBuilder<T>& P) {
  P.Prop("BevelInner", &T::BevelInner, &T::SetBevelInner).Default(bvRaised);
  P.Prop("BevelOuter", &T::BevelOuter, &T::SetBevelOuter).Default(bvNone);
  P.Prop("BorderWidth", &T::BorderWidth, &T::SetBorderWidth).Default(20);
  P.Prop("Round", &T::Round, &T::SetRound).Default(true);
  P.Prop("RoundWidth", &T::RoundWidth, &T::SetRoundWidth).Default(30);
  P.Prop("RoundHeight", &T::RoundHeight, &T::SetRoundHeight).Default(30);
}
}  // namespace

VX_CLASS_IMPL(TNyPanel) {
  DeclareBlockDefaults(P);
  P.Prop("BlockIdent", &TNyPanel::BlockIdent, &TNyPanel::SetBlockIdent);
}

TNyPanel::TNyPanel(TComponent* AOwner) : TVxPanel(AOwner) { SetBlockDefaults(this); }

// Repaints the panel, which shows its identifier in the corner.
void TNyPanel::SetBlockIdent(const std::string& Value) {
  if (FBlockIdent == Value) return;
  FBlockIdent = Value;
  Repaint();
}

std::string TNyPanel::BlockIdentifier() const { return BlockIdentOf(this, FBlockIdent); }

void TNyPanel::Paint() {
  inherited::Paint();
  // The identifier goes at (18, 8), inside the 20-pixel border.
  if (IdentsShownFor(this) && GetPageSheet(this) != nullptr) {
    SetIdentFont(Canvas());
    Canvas()->TextOut(18, 8, BlockIdentifier());
  }
}

VX_CLASS_IMPL(TNyGridEdit) { DeclareBlockDefaults(P); }

TNyGridEdit::TNyGridEdit(TComponent* AOwner) : TVxGridEdit(AOwner) { SetBlockDefaults(this); }

std::string TNyGridEdit::BlockIdentifier() const { return BlockIdentOf(this, BlockIdent()); }

// Tells the grid whether to paint identifiers, by the same rule the panel uses.
bool TNyGridEdit::PaintsIdents() const { return IdentsShownFor(this) && GetPageSheet(this) != nullptr; }

// --- TNyLabel, TNyMemo, TNyPage, TNyScrollBox ------------------------------------------------------

VX_CLASS_IMPL(TNyLabel) {}
VX_CLASS_IMPL(TNyMemo) {}

VX_CLASS_IMPL(TNyPage) {
  P.Prop("Align", &TNyPage::Align, &TNyPage::SetAlign).Default(alTop);
  P.Prop("Orientation", &TNyPage::Orientation, &TNyPage::SetOrientation).Default(nyPortrait);
}

// The size is set by the orientation, whatever width and height are requested. The page joins the
// list used by ListFormPages and FindFormPage.
TNyPage::TNyPage(TComponent* AOwner) : TVxPanel(AOwner) {
  SetAlign(alTop);
  SetCaption("");
  SetBounds(Left(), Top(), 0, 0);
  Pages().push_back(this);
}

TNyPage::~TNyPage() { std::erase(Pages(), this); }

void TNyPage::SetBounds(int ALeft, int ATop, int, int) {
  bool Portrait = FOrientation == nyPortrait;
  // Portrait is 760 wide and 1074 high; landscape swaps the two.
  inherited::SetBounds(ALeft, ATop, Portrait ? 760 : 1074, Portrait ? 1074 : 760);
}

void TNyPage::SetOrientation(TNyOrientation Value) {
  if (FOrientation == Value) return;
  FOrientation = Value;
  // Resizes to the new orientation. The position passed is 0,0.
  SetBounds(0, 0, 0, 0);
}

VX_CLASS_IMPL(TNyScrollBox) { P.Prop("Align", &TNyScrollBox::Align, &TNyScrollBox::SetAlign).Default(alClient); }

TNyScrollBox::TNyScrollBox(TComponent* AOwner) : TVxScrollbox(AOwner) { SetAlign(alClient); }

void TNyScrollBox::Loaded() {
  inherited::Loaded();
  // After loading, the view is scrolled back to the top.
  VertScrollBar()->SetPosition(0);
}

// Registers the tax-form classes by name, together with the base classes TVxLabel, TVxPanel,
// TVxScrollbox and TTabSheet.
void RegisterTaxFormClasses() {
  RegisterClasses({TVxLabel::StaticClass(), TVxPanel::StaticClass(), TNyPageControl::StaticClass(),
                   TVxScrollbox::StaticClass(), TNyGridEdit::StaticClass(), TTabSheet::StaticClass(),
                   TNyTabSheet::StaticClass(), TNyLabel::StaticClass(), TNyEdit::StaticClass(),
                   TNyPanel::StaticClass(), TNyPage::StaticClass(), TNyMemo::StaticClass(),
                   TNyScrollBox::StaticClass()});
}

}  // namespace vx
