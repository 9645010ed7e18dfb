/*
 * Prints window controls through the global printer. Each TPCtrlItem names one control and how its
 * image is placed. Its owner, TVxPrintCtrls, keeps one free notification for each named control.
 * Print runs BeginPrint, PrintItems and EndPrint in that order. BeginPrint stores the current
 * print colour styles in the file-scope SavedFront and SavedBack, and EndPrint puts them back, so
 * each EndPrint must follow a BeginPrint. For each item, PrintItem paints the control into a
 * bitmap with ControlImage, may stamp it, may turn it, sizes it and places it in its slot, then
 * stretches it onto the printer canvas.
 */
#include "controls/VxPrintCtrls.h"

#include <algorithm>

#include "core/Picture.h"
#include "rtl/ClassBuilder.h"
#include "rtl/DateTime.h"
#include "ui/Forms.h"

namespace vx {

namespace {

// The print colour styles BeginPrint replaced, for EndPrint.
TVxColorStyle SavedFront = csColor;
// These are shared by every TVxPrintCtrls and are meaningful only between a BeginPrint and its
// EndPrint.
TVxColorStyle SavedBack = csColor;

}  // namespace

// --- TPCtrlItem ----------------------------------------------------------------------------------

VX_CLASS_IMPL(TPCtrlItem) {
  P.Prop("Control", &TPCtrlItem::Control, &TPCtrlItem::SetControl);
  // These defaults match the field initialisers in the header.
  P.Prop("Orientation", &TPCtrlItem::Orientation, &TPCtrlItem::SetOrientation).Default(poPortrait);
  P.Prop("PrintScale", &TPCtrlItem::PrintScale, &TPCtrlItem::SetPrintScale).Default(poProportional);
  P.Prop("Alignment", &TPCtrlItem::Alignment, &TPCtrlItem::SetAlignment).Default(taLeftJustify);
  P.Prop("Tag", &TPCtrlItem::Tag, &TPCtrlItem::SetTag).Default(0);
  P.Prop("Layout", &TPCtrlItem::Layout, &TPCtrlItem::SetLayout).Default(plTop);
  P.Prop("OnBeforePrint", &TPCtrlItem::OnBeforePrint);
  P.Prop("OnAfterPrint", &TPCtrlItem::OnAfterPrint);
}

TPCtrlItem::TPCtrlItem(TCollection* Collection) : TCollectionItem(Collection) {}

// Going through SetControl lets the owner drop its free notification on the control when no other
// item still names it.
TPCtrlItem::~TPCtrlItem() { SetControl(nullptr); }

TVxPrintCtrls* TPCtrlItem::PrintCtrls() const {
  auto* Items = dynamic_cast<TOwnedCollection*>(Collection());
  // Null when the item is not in an owned collection or the collection's owner is not a
  // TVxPrintCtrls.
  return Items != nullptr ? dynamic_cast<TVxPrintCtrls*>(Items->GetOwner()) : nullptr;
}

void TPCtrlItem::SetControl(TWinControl* Value) {
  if (FControl == Value) return;
  TWinControl* Old = FControl;
  // FControl is set before ControlChanged runs, so the scan there no longer counts this item as
  // naming Old.
  FControl = Value;
  if (TVxPrintCtrls* P = PrintCtrls()) P->ControlChanged(Old, Value);
}

void TPCtrlItem::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TPCtrlItem*>(Source);
  if (S == nullptr) return inherited::Assign(Source);
  // SetControl is used rather than a direct copy so the free notifications stay right; the other
  // fields are copied as they are.
  SetControl(S->FControl);
  FOrientation = S->FOrientation;
  FPrintScale = S->FPrintScale;
  FAlignment = S->FAlignment;
  FTag = S->FTag;
  FLayout = S->FLayout;
  OnBeforePrint = S->OnBeforePrint;
  OnAfterPrint = S->OnAfterPrint;
}

VX_CLASS_IMPL(TPCtrls) {}

TPCtrls::TPCtrls(TVxPrintCtrls* Owner) : TOwnedCollection(Owner, TPCtrlItem::StaticClass()) {}

// --- TVxPrintCtrls -------------------------------------------------------------------------------

VX_CLASS_IMPL(TVxPrintCtrls) {
  P.Prop("CtrlPerPage", &TVxPrintCtrls::CtrlPerPage, &TVxPrintCtrls::SetCtrlPerPage).Default(1);
  P.Prop("Title", &TVxPrintCtrls::Title, &TVxPrintCtrls::SetTitle);
  P.Prop("LeftMargo", &TVxPrintCtrls::LeftMargo, &TVxPrintCtrls::SetLeftMargo).Default(0);
  P.Prop("RightMargo", &TVxPrintCtrls::RightMargo, &TVxPrintCtrls::SetRightMargo).Default(0);
  P.Prop("TopMargo", &TVxPrintCtrls::TopMargo, &TVxPrintCtrls::SetTopMargo).Default(0);
  P.Prop("BottomMargo", &TVxPrintCtrls::BottomMargo, &TVxPrintCtrls::SetBottomMargo).Default(0);
  P.Prop("PrintingDate", &TVxPrintCtrls::PrintingDate, &TVxPrintCtrls::SetPrintingDate).Default(true);
  P.Prop("FrontColor", &TVxPrintCtrls::FrontColor, &TVxPrintCtrls::SetFrontColor).Default(csColor);
  P.Prop("BackGroundColor", &TVxPrintCtrls::BackGroundColor, &TVxPrintCtrls::SetBackGroundColor).Default(csColor);
  P.Prop("Items", &TVxPrintCtrls::Items, &TVxPrintCtrls::SetItems);
}

TVxPrintCtrls::TVxPrintCtrls(TComponent* AOwner) : TComponent(AOwner), FItems(std::make_unique<TPCtrls>(this)) {}

TVxPrintCtrls::~TVxPrintCtrls() {
  // The items let go of their controls while the printer is whole.
  FItems->Clear();
}

// For example, 0 becomes 1 and 7 becomes 4.
void TVxPrintCtrls::SetCtrlPerPage(int Value) { FCtrlPerPage = std::clamp(Value, 1, 4); }

TPCtrlItem* TVxPrintCtrls::Add() { return static_cast<TPCtrlItem*>(FItems->Add()); }

void TVxPrintCtrls::ControlChanged(TWinControl* Old, TWinControl* New) {
  // One free notification a control, kept while any item names it.
  if (Old != nullptr) {
    bool Named = false;
    // Every item is checked. A control named by two items keeps its notification when only one of
    // them lets it go.
    for (int I = 0; I < FItems->Count(); ++I) Named = Named || FItems->Items(I)->FControl == Old;
    if (!Named) Old->RemoveFreeNotification(this);
  }
  if (New != nullptr) New->FreeNotification(this);
}

void TVxPrintCtrls::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  for (int I = 0; I < FItems->Count(); ++I)
    if (FItems->Items(I)->FControl == AComponent) FItems->Items(I)->FControl = nullptr;
}

void TVxPrintCtrls::BeginPrint() {
  GetPrintColorStyles(SavedFront, SavedBack);
  SetPrintColorStyles(FFrontColor, FBackGroundColor);
  // The styles are already switched, so a failing SetTitle or BeginDoc must put them back before
  // rethrowing.
  try {
    Printer()->SetTitle(FTitle);
    Printer()->BeginDoc();
  } catch (...) {
    SetPrintColorStyles(SavedFront, SavedBack);
    throw;
  }
}

void TVxPrintCtrls::EndPrint() {
  struct TRestore {
    // The destructor restores the styles even when EndDoc throws.
    ~TRestore() { SetPrintColorStyles(SavedFront, SavedBack); }
  } Restore;
  Printer()->EndDoc();
}

void TVxPrintCtrls::NewPage() { Printer()->NewPage(); }

void TVxPrintCtrls::Print() {
  // When BeginPrint throws, no job has started and nothing is ended.
  BeginPrint();
  try {
    PrintItems();
  } catch (...) {
    // The job ends all the same; the first error is the one reported.
    try {
      EndPrint();
    } catch (...) {
    }
    throw;
  }
  EndPrint();
}

void TVxPrintCtrls::PrintItems() {
  int Count = FItems->Count();
  for (int I = 0; I < Count; ++I) {
    PrintItem(FItems->Items(I), I);
    // No sheet is started after the last item. For example, with 5 items and 2 a sheet, new sheets
    // follow items 1 and 3, giving sheets {0,1}, {2,3} and {4}.
    if (I < Count - 1 && (I + 1) % FCtrlPerPage == 0) NewPage();
  }
}

void TVxPrintCtrls::PrintItem(TPCtrlItem* Item, int Index) {
  TPrinter* P = Printer();
  HDC DC = P->Handle();
  int DpiX = GetDeviceCaps(DC, LOGPIXELSX), DpiY = GetDeviceCaps(DC, LOGPIXELSY);
  TRect Area = PrintArea(DpiX, DpiY, P->PageWidth(), P->PageHeight(), FMargins);
  bool Landscape = Item->Orientation() == poLandscape;
  // The slot comes from the printable area inside the margins and from the item's index.
  TRect Slot = PrintSlot(Area, FCtrlPerPage, Index, Landscape);
  // Both events fire even for an item without a control.
  if (Item->OnBeforePrint) Item->OnBeforePrint(Item);
  if (TWinControl* Control = Item->Control()) {
    std::unique_ptr<TBitmap> Image = ControlImage(Control);
    if (FPrintingDate) StampPrintTime(Image.get());
    // The image is turned only when the printer's orientation and the item's differ.
    bool Turned = (P->Orientation() == poLandscape) != Landscape;
    if (Turned) Image = TurnImage(Image.get());
    TSize SlotSize{Slot.Width(), Slot.Height()};
    TSize Size = PrintSize(Item->PrintScale(), {Image->Width(), Image->Height()}, SlotSize, DpiX, DpiY,
                           Screen()->PixelsPerInch());
    TPoint At = PrintOffset(SlotSize, Size, Item->Alignment(), Item->Layout(), Turned);
    TCanvas* C = P->Canvas();
    // TUnlock releases the canvas even when StretchDraw throws.
    C->Lock();
    struct TUnlock {
      TCanvas* C;
      ~TUnlock() { C->Unlock(); }
    } Unlock{C};
    C->SetCopyMode(cmSrcCopy);
    C->StretchDraw(Bounds(Slot.Left + At.X, Slot.Top + At.Y, Size.cx, Size.cy), Image.get());
  }
  if (Item->OnAfterPrint) Item->OnAfterPrint(Item);
}

void StampPrintTime(TBitmap* Image) {
  std::string Stamp = "Nyomtatva : " + FormatDatePicture("yyyy:mm:dd hh:pp", Now());
  TCanvas* C = Image->Canvas();
  // A new default font, so the stamp does not take the font the bitmap's canvas had.
  TFont Default;
  C->SetFont(&Default);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(clWhite);
  TSize S = C->TextExtent(Stamp);
  // The text's extent puts its bottom-right corner on the image's bottom-right pixel.
  C->TextOut(Image->Width() - S.cx, Image->Height() - S.cy, Stamp);
}

std::unique_ptr<TBitmap> ControlImage(TWinControl* Control) {
  auto Image = std::make_unique<TBitmap>();
  Image->SetSize(Control->Width(), Control->Height());
  TCanvas* C = Image->Canvas();
  C->SetBrush(Control->Brush());
  // Filling with the control's brush first gives any area the control does not paint its
  // background colour.
  C->FillRect(Rect(0, 0, Control->Width(), Control->Height()));
  Control->PaintTo(C, 0, 0);
  return Image;
}

}  // namespace vx
