/*
 * Lists the machine's services in a report-style list view and, depending on the dialog's Action,
 * either collects the picked service names or offers a pop-up menu that starts, stops, pauses and
 * continues the clicked service. TVxServiceDlg::Execute builds a new TVxServiceForm for each call,
 * copies its settings into the form's public fields and service control, and shows it modally. It
 * then copies the form's Picked names back before deleting the form. Showing the form calls
 * FillList, which stores each row's service pointer in the row's Data, so the selection, menu and
 * double-click handlers can find the service again through ServiceOf.
 */
#include "arkiva/ui/VxServiceDlg.h"

#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Finally.h"
#include "ui/ComCtrls.h"
#include "ui/ImgList.h"
#include "ui/Menus.h"

namespace vx {

// A state outside the listed cases gives an empty string, which FillList then shows as a blank
// cell.
const char* ServiceStateText(TServiceCurrentState State) {
  switch (State) {
    case csStopped: return "Leállítva";
    case csStartPending: return "Indítás";
    case csStopPending: return "Leállítás";
    case csRunning: return "Elindítva";
    case csContinuePending: return "Folytatás";
    case csPausePending: return "Felfüggesztés";
    case csPaused: return "Felfüggesztve";
  }
  return "";
}

const char* ServiceStartText(TServiceStart Start) {
  switch (Start) {
    case ssBoot: return "Boot";
    case ssSystem: return "Rendszer";
    case ssAuto: return "Automatikus";
    case ssDemand: return "Kézi";
    case ssDisabled: return "Letiltva";
  }
  return "";
}

// --- The window ------------------------------------------------------------------------------

VX_CLASS_IMPL(TVxServiceForm) {}

namespace {

// Picture 0: a grey square (not running); picture 1: a green one (running).
void DrawStateImages(TImageList* List) {
  List->SetWidth(16);
  List->SetHeight(16);
  for (TColor C : {clGray, clGreen}) {
    TBitmap B;
    B.SetSize(16, 16);
    // The bitmap is first filled with fuchsia, which AddMasked treats as transparent, so only the
    // square from 3 to 13 shows, with a black outline.
    B.Canvas()->Brush()->SetColor(clFuchsia);
    B.Canvas()->FillRect(Rect(0, 0, 16, 16));
    B.Canvas()->Brush()->SetColor(C);
    B.Canvas()->Pen()->SetColor(clBlack);
    B.Canvas()->Rectangle(3, 3, 13, 13);
    List->AddMasked(&B, clFuchsia);
  }
}

}  // namespace

// Builds the list, its columns and the control menu; the menu and double-click only take effect
// according to Action, which Execute sets after construction.
TVxServiceForm::TVxServiceForm(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Szolgáltatások");
  SetBorderStyle(bsSizeable);
  SetPosition(poScreenCenter);
  SetClientSize(560, 320);
  Services = new TVxServiceCtrl(this);
  FImages = new TImageList(this);
  DrawStateImages(FImages);
  List = new TListView(this);
  List->SetParent(this);
  List->SetAlign(alClient);
  List->SetViewStyle(vsReport);
  List->SetRowSelect(true);
  List->SetReadOnly(true);
  List->SetColumnClick(false);
  List->SetHideSelection(false);
  List->SetSmallImages(FImages);
  // The name column comes first, then one column per ServiceColumn in enum order, so optional
  // column C has index C + 1.
  const std::pair<const char*, int> Captions[] = {
      {"Szolgáltatás neve", 140}, {"Szolgáltatás leírása", 200}, {"Állapot", 90},   {"Indítás típusa", 90},
      {"Program", 200},           {"Függőség", 100},             {"Csoport", 80}, {"Bejelentkezés mint", 120}};
  for (auto [Caption, Width] : Captions) {
    TListColumn* C = List->Columns()->Add();
    C->SetCaption(Caption);
    C->SetWidth(Width);
  }
  List->OnSelectItem = TLVSelectItemEvent::Method(this, &TVxServiceForm::ListSelect);
  List->OnDblClick = TNotifyEvent::Method(this, &TVxServiceForm::ListDblClick);
  List->OnMouseDown = TMouseEvent::Method(this, &TVxServiceForm::ListMouseDown);
  Menu = new TPopupMenu(this);
  Menu->OnPopup = TNotifyEvent::Method(this, &TVxServiceForm::MenuPopup);
  // Each item calls its TVxServiceItem method on the selected row's service; with no selected row
  // it does nothing, and the method's bool result is ignored.
  auto Item = [&](const char* Caption, bool (TVxServiceItem::*Do)()) {
    auto* I = new TMenuItem(Menu);
    I->SetCaption(Caption);
    I->OnClick = [this, Do](TObject*) {
      if (TVxServiceItem* S = ServiceOf(List->Selected())) (S->*Do)();
    };
    Menu->Items()->Add(I);
    return I;
  };
  StartItem = Item("Indítás", &TVxServiceItem::Start);
  StopItem = Item("Leállítás", &TVxServiceItem::Stop);
  PauseItem = Item("Felfüggesztés", &TVxServiceItem::Pause);
  ContinueItem = Item("Folytatás", &TVxServiceItem::Continue);
}

// Reads back the service pointer that FillList stored in the row's Data.
TVxServiceItem* TVxServiceForm::ServiceOf(TListItem* Item) const {
  return Item ? static_cast<TVxServiceItem*>(Item->Data()) : nullptr;
}

void TVxServiceForm::FillList() {
  // Unchosen columns are deleted from the highest index down, so the lower indices stay valid;
  // with the default {scDisplayName, scState}, columns 7 down to 3 go, leaving name, description
  // and state.
  Services->Refresh();
  // The columns not chosen go, from the last to the first.
  for (int C = scStartName; C >= scDisplayName; --C)
    if (!Columns.Contains(static_cast<ServiceColumn>(C))) List->Columns()->Delete(C + 1);
  List->Items()->BeginUpdate();
  List->Items()->Clear();
  for (int I = 0; I < Services->Services()->Count(); ++I) {
    TVxServiceItem* S = Services->Services()->Items(I);
    TListItem* Row = List->Items()->Add();
    Row->SetCaption(S->ServiceName());
    Row->SetData(S);
    // Starting from stopped means a status read that throws still gives the grey image and the
    // stopped text.
    TServiceCurrentState State = csStopped;
    try {
      State = S->Status()->CurrentState();
    } catch (const std::exception&) {
      // A status that cannot be read counts as stopped.
    }
    // Only csRunning gets the green image; paused and pending states show grey.
    Row->SetImageIndex(State == csRunning ? 1 : 0);
    if (Columns.Contains(scDisplayName)) Row->SubItems()->Add(S->DisplayName());
    if (Columns.Contains(scState)) Row->SubItems()->Add(ServiceStateText(State));
    // Sub-items are positional, so stopping at the first failing read keeps each text under its
    // own column and leaves the later cells empty.
    try {
      // A configuration that cannot be read ends the row here.
      if (Columns.Contains(scStart)) Row->SubItems()->Add(ServiceStartText(S->Config()->StartType()));
      if (Columns.Contains(scProgram)) Row->SubItems()->Add(S->Config()->BinaryPathName());
      if (Columns.Contains(scDependencies)) Row->SubItems()->Add(S->Config()->Dependencies());
      if (Columns.Contains(scOrderGroup)) Row->SubItems()->Add(S->Config()->LoadOrderGroup());
      if (Columns.Contains(scStartName)) Row->SubItems()->Add(S->Config()->ServiceStartName());
    } catch (const std::exception&) {
    }
  }
  List->Items()->EndUpdate();
  List->RecreateWnd();
}

void TVxServiceForm::DoShow() {
  // The list is filled before the base class shows the window.
  FillList();
  TForm::DoShow();
}

// Picked is rebuilt on every selection change by scanning all rows, so with multi-select it holds
// every selected service name in list order.
void TVxServiceForm::ListSelect(TObject*, TListItem*, bool) {
  Picked.Clear();
  for (int I = 0; I < List->Items()->Count(); ++I)
    if (List->Items()->Item(I)->Selected()) Picked.Add(List->Items()->Item(I)->Caption());
}

void TVxServiceForm::ListDblClick(TObject*) {
  // In the two picking modes a double-click on a selected row closes the window, leaving Picked as
  // the result.
  if (Action != saControl && List->Selected()) Close();
}

void TVxServiceForm::ListMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  // The row under the pointer is selected before the menu opens, so the menu items act on it; a
  // click on empty space opens no menu.
  if (Action != saControl || Button != mbRight) return;
  TListItem* Item = List->GetItemAt(X, Y);
  if (!Item) return;
  List->SetSelected(Item);
  // Popup takes screen coordinates, so the click point is converted from the list's client
  // coordinates.
  TPoint P = List->ClientToScreen(Point(X, Y));
  Menu->Popup(P.X, P.Y);
}

// Each item is enabled only for a matching transition; with no selected row all four are disabled.
void TVxServiceForm::MenuPopup(TObject*) {
  TVxServiceItem* S = ServiceOf(List->Selected());
  bool Stopped = S && S->IsStopped(), Running = S && S->IsRunning(), Paused = S && S->IsPaused();
  bool CanPause = S && S->CanPauseContinue();
  StartItem->SetEnabled(Stopped);
  StopItem->SetEnabled(S && S->CanStop() && Running);
  PauseItem->SetEnabled(CanPause && !Paused);
  ContinueItem->SetEnabled(CanPause && Paused);
}

// --- The dialog ------------------------------------------------------------------------------

VX_CLASS_IMPL(TVxServiceDlg) {
  // The defaults match the field initializers of TVxServiceDlg.
  P.Prop("Action", &TVxServiceDlg::Action, &TVxServiceDlg::SetAction).Default(saControl);
  P.Prop("ServerName", &TVxServiceDlg::ServerName, &TVxServiceDlg::SetServerName);
  P.Prop("Sorting", &TVxServiceDlg::Sorting, &TVxServiceDlg::SetSorting).Default(ssServiceName);
  P.Prop("ServiceType", &TVxServiceDlg::ServiceType, &TVxServiceDlg::SetServiceType).Default(stWIN32);
  P.Prop("ServiceState", &TVxServiceDlg::ServiceState, &TVxServiceDlg::SetServiceState).Default(ssAll);
  P.Prop("Columns", &TVxServiceDlg::Columns, &TVxServiceDlg::SetColumns).Default(ServiceColumns{scDisplayName, scState});
}

TVxServiceDlg::TVxServiceDlg(TComponent* AOwner)
    : TCommonDialog(AOwner), FSelectedServices(std::make_unique<TStringList>()) {}

TVxServiceDlg::~TVxServiceDlg() = default;

bool TVxServiceDlg::Execute() {
  // The form is owned by the dialog, but the cleanup below deletes it explicitly.
  auto* Form = new TVxServiceForm(this);
  Form->AfterConstruction();
  FForm = Form;
  // Runs on every exit, including an exception from ShowModal.
  TFinally Forget([&] {
    // Not docked: the window's place is kept for the next time.
    FRect = Form->BoundsRect();
    FHasRect = true;
    FForm = nullptr;
    delete Form;
  });
  Form->Action = FAction;
  Form->Columns = FColumns;
  Form->List->SetMultiSelect(FAction == saMultiSelect);
  Form->Services->SetServerName(FServerName);
  Form->Services->SetSorting(FSorting);
  Form->Services->SetServiceType(FServiceType);
  Form->Services->SetServiceState(FServiceState);
  // After the first showing, the saved bounds replace screen centring.
  if (FHasRect) {
    Form->SetPosition(poDesigned);
    Form->SetBoundsRect(FRect);
  }
  if (OnWindowShowing) OnWindowShowing(Form);
  Form->ShowModal();
  // Picked must be copied before the cleanup deletes the form; SelectedService is the first picked
  // name, or empty when none was picked.
  FSelectedServices->Assign(&Form->Picked);
  FSelectedService = FSelectedServices->Count() > 0 ? FSelectedServices->Strings(0) : std::string();
  return FAction == saControl || FSelectedServices->Count() > 0;
}

void RegisterServiceDlgClasses() { RegisterClasses({TVxServiceDlg::StaticClass()}); }

}  // namespace vx
