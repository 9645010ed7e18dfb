/*
 * Builds the two windows of the filter component: the filter window, which edits a
 * TVxDBFilterDialog's conditions and extended expression, and the template file window, which
 * picks or creates a *.smf file in the template folder. The filter window writes into the
 * component's Filters collection and expression as the user edits, and the list view, the editing
 * line and the three easy lines are redrawn from that collection. ShowFilterWindow sets the view,
 * fills the field lists, shows the conditions and only then runs the window modally. The FFilling
 * counter is raised around every fill the code does itself, so the change handlers ignore the
 * events those fills cause. Lines[0] is the editing line of the extended view and Lines[1] to
 * Lines[3] are the rows of the easy view.
 */
#include "datagrid/VxDBFltrDlg.h"

#include <unistd.h>

#include "core/Expression.h"
#include "core/IniFile.h"
#include "core/MessageTable.h"
#include "data/DataSet.h"
#include "data/Field.h"
#include "datagrid/VxDBFltr.h"
#include "rtl/ClassBuilder.h"
#include "rtl/DateTime.h"
#include "rtl/DiskFiles.h"
#include "rtl/Environment.h"
#include "rtl/Exceptions.h"
#include "rtl/FilePaths.h"
#include "rtl/Files.h"
#include "rtl/FindFiles.h"
#include "rtl/Finally.h"
#include "rtl/Format.h"
#include "rtl/PathMapper.h"
#include "rtl/ProgramPath.h"
#include "rtl/StringList.h"
#include "ui/ComCtrls.h"
#include "ui/ExtCtrls.h"
#include "ui/Graphics.h"
#include "ui/ListBoxes.h"
#include "ui/StdCtrls.h"

namespace vx {

VX_CLASS_IMPL(TfrmFilterDialog) {}
VX_CLASS_IMPL(TfrmFilterFileDialog) {}

namespace {

template <typename T>
T* Make(TWinControl* Parent, int L, int Top, int W, int H) {
  // The parent's owner, when it has one, owns each control, so every control belongs to the form
  // and is freed with it; a parent without an owner becomes the owner itself.
  auto* C = new T(Parent->Owner() ? Parent->Owner() : Parent);
  C->SetParent(Parent);
  C->SetBounds(L, Top, W, H);
  return C;
}

TButton* MakeButton(TWinControl* Parent, const std::string& Caption, int L, int Top, int W, int H = 25) {
  auto* B = Make<TButton>(Parent, L, Top, W, H);
  B->SetCaption(Caption);
  return B;
}

TLabel* MakeLabel(TWinControl* Parent, const std::string& Caption, int L, int Top) {
  auto* La = Make<TLabel>(Parent, L, Top, 10, 13);
  La->SetCaption(Caption);
  return La;
}

TPanel* MakePanel(TWinControl* Parent, int L, int Top, int W, int H) {
  auto* P = Make<TPanel>(Parent, L, Top, W, H);
  P->SetCaption("");
  P->SetBevelOuter(bvNone);
  return P;
}

}  // namespace

// --- The filter window ---------------------------------------------------------------------

TfrmFilterDialog::TfrmFilterDialog(TComponent* AOwner, TVxDBFilterDialog* Filter)
    : TForm(AOwner), FFilter(Filter) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(549, 559);
  // Click wraps a lambda without arguments as a notify event that ignores its sender.
  auto Click = [](auto F) { return [F](TObject*) { F(); }; };

  gbSablon = Make<TGroupBox>(this, 8, 4, 533, 50);
  cbSablon = Make<TComboBox>(gbSablon, 10, 18, 330, 21);
  cbSablon->OnSelect = Click([this] { cbSablonSelect(); });
  btnSablonSave = MakeButton(gbSablon, GetMessageText(560), 350, 16, 85);
  btnSablonSave->OnClick = Click([this] { btnSablonSaveClick(); });
  btnSablonDel = MakeButton(gbSablon, GetMessageText(563), 440, 16, 85);
  btnSablonDel->SetEnabled(false);
  btnSablonDel->OnClick = Click([this] { btnSablonDelClick(); });
  LblFilter = MakeLabel(this, GetMessageText(514), 8, 60);

  // The extended view: the list, its buttons, the editing line and the expression.
  ExtendPanel = MakePanel(this, 0, 76, 549, 430);
  lbFilter = Make<TListView>(ExtendPanel, 8, 0, 533, 200);
  lbFilter->SetViewStyle(vsReport);
  lbFilter->SetReadOnly(true);
  lbFilter->SetRowSelect(true);
  // Pairs of message code and column width; code 0 is the joiner column and gets a single blank
  // caption instead of a message.
  const std::pair<int, int> Columns[] = {{0, 77}, {510, 180}, {511, 120}, {512, 150}};
  for (const auto& [Code, Width] : Columns) {
    TListColumn* C = lbFilter->Columns()->Add();
    C->SetCaption(Code ? GetMessageText(Code) : " ");
    C->SetWidth(Width);
  }
  lbFilter->OnClick = Click([this] { lbFilterClick(); });
  lbFilter->OnSelectItem = [this](TObject*, TListItem*, bool) { UpdateButtons(); };
  btnClear = MakeButton(ExtendPanel, GetMessageText(563), 8, 206, 90);
  btnClear->OnClick = Click([this] { btnClearClick(); });
  btnFilterAdd = MakeButton(ExtendPanel, GetMessageText(515), 104, 206, 140);
  btnFilterAdd->OnClick = Click([this] { btnFilterAddClick(); });
  btnFilterEdit = MakeButton(ExtendPanel, GetMessageText(516), 250, 206, 140);
  btnFilterEdit->SetTag(1);
  btnFilterEdit->OnClick = Click([this] { btnFilterEditClick(); });
  btnFilterDelete = MakeButton(ExtendPanel, GetMessageText(517), 396, 206, 145);
  btnFilterDelete->OnClick = Click([this] { btnFilterDeleteClick(); });
  PaDef = Make<TPanel>(ExtendPanel, 8, 238, 533, 96);
  PaDef->SetCaption("");
  PaDef->SetBevelOuter(bvLowered);
  MakeLabel(PaDef, GetMessageText(513), 6, 4);
  auto* Joiner = MakePanel(PaDef, 6, 22, 200, 20);
  Lines[0].And = Make<TRadioButton>(Joiner, 0, 0, 80, 17);
  Lines[0].Or = Make<TRadioButton>(Joiner, 90, 0, 80, 17);
  MakeLabel(PaDef, GetMessageText(510), 6, 46);
  MakeLabel(PaDef, GetMessageText(511), 200, 46);
  MakeLabel(PaDef, GetMessageText(512), 330, 46);
  Lines[0].Field = Make<TComboBox>(PaDef, 6, 64, 188, 21);
  Lines[0].Operation = Make<TComboBox>(PaDef, 200, 64, 124, 21);
  Lines[0].Value = Make<TComboBox>(PaDef, 330, 64, 195, 21);
  lbEgyedi = MakeLabel(ExtendPanel, GetMessageText(621), 8, 342);
  edEgyedi = Make<TEdit>(ExtendPanel, 8, 360, 533, 21);
  edEgyedi->OnChange = Click([this] { edEgyediChange(); });
  lbError = MakeLabel(ExtendPanel, "", 8, 386);
  lbError->Font()->SetColor(clRed);

  // The easy view: three lines, the joiners between them.
  EasyPanel = MakePanel(this, 0, 76, 549, 160);
  MakeLabel(EasyPanel, GetMessageText(510), 8, 0);
  MakeLabel(EasyPanel, GetMessageText(511), 200, 0);
  MakeLabel(EasyPanel, GetMessageText(512), 330, 0);
  for (int I = 1; I <= 3; ++I) {
    const int Top = 18 + (I - 1) * 52;
    Lines[I].Field = Make<TComboBox>(EasyPanel, 8, Top, 186, 21);
    Lines[I].Operation = Make<TComboBox>(EasyPanel, 200, Top, 124, 21);
    Lines[I].Value = Make<TComboBox>(EasyPanel, 330, Top, 211, 21);
    if (I > 1) {
      auto* J = MakePanel(EasyPanel, 8, Top - 26, 200, 20);
      Lines[I].And = Make<TRadioButton>(J, 0, 0, 80, 17);
      Lines[I].Or = Make<TRadioButton>(J, 90, 0, 80, 17);
    }
  }
  for (int I = 0; I <= 3; ++I) {
    TLine& L = Lines[I];
    L.Field->SetStyle(csDropDownList);
    L.Operation->SetStyle(csDropDownList);
    // The operators are added in enum order, so a box's item index equals the TVxFilterOperator
    // value; ShowInLine and ReadLine convert between the two on that basis.
    for (int Op = foEqual; Op <= foLike; ++Op)
      L.Operation->Items()->Add(FilterOperatorCaption(static_cast<TVxFilterOperator>(Op)));
    // A change on the editing line only refreshes the buttons; a change on an easy line rebuilds
    // the whole condition collection.
    auto Changed = Click([this, I] { I == 0 ? LineChange() : EasyChange(); });
    L.Field->OnChange = Changed;
    L.Field->OnSelect = Changed;
    L.Operation->OnChange = Changed;
    L.Operation->OnSelect = Changed;
    L.Value->OnChange = Changed;
    L.Value->OnSelect = Changed;
    // The value boxes offer the component's value list while they are entered.
    L.Value->OnEnter = [this, I](TObject*) { Lines[I].Value->Items()->Assign(FFilter->ValueList()); };
    // Clearing the items can also clear the shown text, so the text is saved first and put back
    // afterwards.
    L.Value->OnExit = [this, I](TObject*) {
      const std::string Text = Lines[I].Value->Text();
      Lines[I].Value->Items()->Clear();
      Lines[I].Value->SetText(Text);
    };
    if (L.And) {
      L.And->SetCaption(FilterConditionCaption(foAnd));
      L.Or->SetCaption(FilterConditionCaption(foOr));
      L.And->SetChecked(true);
      L.And->OnClick = Changed;
      L.Or->OnClick = Changed;
    }
  }

  btnMode = MakeButton(this, "", 8, 520, 130);
  btnMode->OnClick = Click([this] { btnModeClick(); });
  btnFilterLoad = MakeButton(this, "...", 146, 520, 30);
  btnFilterLoad->SetHint(GetMessageText(519));
  btnFilterLoad->SetShowHint(true);
  btnFilterLoad->OnClick = Click([this] { btnFilterLoadClick(); });
  btnFilterSave = MakeButton(this, "+", 180, 520, 30);
  btnFilterSave->SetHint(GetMessageText(520));
  btnFilterSave->SetShowHint(true);
  btnFilterSave->OnClick = Click([this] { btnFilterSaveClick(); });
  btnOk = MakeButton(this, GetMessageText(383), 370, 520, 80);
  btnOk->SetDefault(true);
  btnOk->SetModalResult(mrOk);
  btnCancel = MakeButton(this, GetMessageText(384), 460, 520, 80);
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);
  // The buttons start disabled; UpdateButtons enables them once the window shows conditions.
  btnFilterAdd->SetEnabled(false);
  btnFilterEdit->SetEnabled(false);
  btnFilterDelete->SetEnabled(false);
  UpdateSablonCaption();
}

void TfrmFilterDialog::UpdateSablonCaption() {
  gbSablon->SetCaption(FFilter->FileName().empty() ? std::string("Sablon")
                                                   : "Sablon  -  " + FFilter->FileName());
}

bool TfrmFilterDialog::EasyPossible() const {
  // The easy view holds at most three conditions and has no place for an expression, so any
  // expression forces the extended view.
  return FFilter->Filters()->Count() <= 3 && FFilter->ExtendedExpression().empty();
}

void TfrmFilterDialog::SetView(bool Extended) {
  FExtended = Extended;
  // The style is stored on the component as well, so the next showing opens in the same view.
  FFilter->SetStyle(Extended ? fsExtend : fsEasy);
  ExtendPanel->SetVisible(Extended);
  EasyPanel->SetVisible(!Extended);
  btnMode->SetCaption(GetMessageText(Extended ? 619 : 620));
  // Extended: 76 + 430 + 6 = 512 for the buttons and a client height of 512 + 25 + 4 = 541; easy:
  // 76 + 160 + 6 = 242 and 271.
  const int Top = 76 + (Extended ? ExtendPanel->Height() : EasyPanel->Height()) + 6;
  for (TButton* B : {btnMode, btnFilterLoad, btnFilterSave, btnOk, btnCancel}) B->SetTop(Top);
  SetClientHeight(btnMode->Top() + btnMode->Height() + 4);
}

void TfrmFilterDialog::FillFieldLists() {
  ++FFilling;
  TFinally Done([this] { --FFilling; });
  // FFieldNames runs parallel to the field boxes' items: the boxes show captions and the lines map
  // an item index back to the field name.
  FFieldNames.clear();
  if (TDataSet* D = FFilter->Dataset()) {
    for (int I = 0; I < D->FieldCount(); ++I) {
      const std::string& Name = D->Fields()->Fields(I)->FieldName();
      // An empty AllowedFields list lets every field of the dataset through; otherwise only the
      // listed ones.
      if (FFilter->AllowedFields()->Count() == 0 || FFilter->AllowedFields()->IndexOf(Name) >= 0)
        FFieldNames.push_back(Name);
    }
  } else {
    // With no dataset, the allowed fields are offered as they are.
    for (int I = 0; I < FFilter->AllowedFields()->Count(); ++I)
      FFieldNames.push_back(FFilter->AllowedFields()->Strings(I));
  }
  for (TLine& L : Lines) {
    L.Field->Items()->Clear();
    for (const std::string& Name : FFieldNames) L.Field->Items()->Add(FFilter->FieldCaption(Name));
    // With just one field, it is preselected and the box is disabled; ClearLine leaves a disabled
    // box selected.
    if (FFieldNames.size() == 1) {
      L.Field->SetItemIndex(0);
      L.Field->SetEnabled(false);
    }
  }
  if (!FFilter->FileName().empty()) RefreshTemplates();
  // Deleting needs a template file with at least one template in it.
  btnSablonDel->SetEnabled(!FFilter->FileName().empty() && cbSablon->Items()->Count() > 0);
}

void TfrmFilterDialog::RefreshTemplates() {
  ++FFilling;
  TFinally Done([this] { --FFilling; });
  cbSablon->Items()->Clear();
  FFilter->ListTemplates(cbSablon->Items());
  // A saved name that is not in the file gives index -1, so nothing is selected.
  cbSablon->SetItemIndex(cbSablon->Items()->IndexOf(FFilter->SablonName()));
}

void TfrmFilterDialog::SetRow(int Row, TVxDBFilterItem* Item) {
  // The row is reused when it exists and appended otherwise; callers pass a row no greater than
  // the current count.
  TListItem* It = Row < lbFilter->Items()->Count() ? lbFilter->Items()->Item(Row) : lbFilter->Items()->Add();
  // The first row shows no joiner, as the filter text puts none in front of the first condition.
  It->SetCaption(Row == 0 ? std::string() : Item->ConditionCaption());
  It->SubItems()->Clear();
  It->SubItems()->Add(Item->FieldCaption());
  It->SubItems()->Add(Item->OperatorCaption());
  It->SubItems()->Add(Item->Value());
}

void TfrmFilterDialog::ShowConditions() {
  ++FFilling;
  TFinally Done([this] { --FFilling; });
  lbFilter->Items()->Clear();
  for (int I = 0; I < FFilter->Filters()->Count(); ++I) SetRow(I, FFilter->Filters()->Items(I));
  // Conditions that do not fit the easy view switch it to the extended one; nothing here switches
  // back.
  if (!EasyPossible() && !FExtended) SetView(true);
  ShowEasyLines();
  btnFilterLoad->SetVisible(FFilter->Options().Contains(foLoadFrom));
  btnFilterSave->SetVisible(FFilter->Options().Contains(foSaveAs));
  gbSablon->SetVisible(FFilter->Options().Contains(foSablon));
  edEgyedi->SetText(FFilter->ExtendedExpression());
  lbError->SetCaption(FFilter->ExtendedExpr()->CompileErrorText());
  UpdateButtons();
}

void TfrmFilterDialog::ShowEasyLines() {
  ++FFilling;
  TFinally Done([this] { --FFilling; });
  for (int I = 0; I <= 3; ++I) ClearLine(I);
  // The easy lines show only the first three conditions; ShowConditions goes to the extended view
  // whenever there are more.
  for (int I = 0; I < 3 && I < FFilter->Filters()->Count(); ++I) ShowInLine(I + 1, FFilter->Filters()->Items(I));
}

void TfrmFilterDialog::UpdateButtons() {
  btnMode->SetEnabled(EasyPossible());
  btnFilterSave->SetEnabled(lbFilter->Items()->Count() > 0);
  btnFilterAdd->SetEnabled(LineComplete(0));
  btnFilterEdit->SetEnabled(Selected() >= 0);
  btnFilterDelete->SetEnabled(Selected() >= 0);
}

int TfrmFilterDialog::Selected() const {
  TListItem* S = lbFilter->Selected();
  if (!S) return -1;
  // The index is found by comparing each row with the selected one.
  for (int I = 0; I < lbFilter->Items()->Count(); ++I)
    if (lbFilter->Items()->Item(I) == S) return I;
  return -1;
}

void TfrmFilterDialog::ClearLine(int Line) {
  ++FFilling;
  TFinally Done([this] { --FFilling; });
  TLine& L = Lines[Line];
  if (L.And) L.And->SetChecked(true);
  // A disabled field box, the only field, keeps its selection.
  if (L.Field->Enabled()) L.Field->SetItemIndex(-1);
  L.Operation->SetItemIndex(-1);
  L.Value->SetText("");
}

void TfrmFilterDialog::ShowInLine(int Line, TVxDBFilterItem* Item) {
  ++FFilling;
  TFinally Done([this] { --FFilling; });
  TLine& L = Lines[Line];
  int Field = -1;
  // The last match wins; a field no longer offered leaves index -1 and an empty box.
  for (size_t I = 0; I < FFieldNames.size(); ++I)
    if (FFieldNames[I] == Item->FieldName()) Field = static_cast<int>(I);
  L.Field->SetItemIndex(Field);
  L.Operation->SetItemIndex(Item->Operator());
  L.Value->SetText(Item->Value());
  if (L.And) (Item->Condition() == foAnd ? L.And : L.Or)->SetChecked(true);
}

bool TfrmFilterDialog::LineComplete(int Line) const {
  const TLine& L = Lines[Line];
  const int Op = L.Operation->ItemIndex();
  // Null and not-null need no value: a field, foNull and an empty value make a complete line.
  return L.Field->ItemIndex() >= 0 && Op >= 0 && (!L.Value->Text().empty() || Op == foNull || Op == foNotNull);
}

void TfrmFilterDialog::ReadLine(int Line, TVxDBFilterItem* Item) {
  const TLine& L = Lines[Line];
  // Callers check LineComplete first, so the item index is not negative here.
  Item->SetFieldName(FFieldNames[static_cast<size_t>(L.Field->ItemIndex())]);
  Item->SetValue(L.Value->Text());
  Item->SetCondition(Line == 1 || (L.And && L.And->Checked()) ? foAnd : foOr);
  Item->SetOperator(static_cast<TVxFilterOperator>(L.Operation->ItemIndex()));
}

void TfrmFilterDialog::LineChange() {
  if (FFilling) return;
  UpdateButtons();
}

void TfrmFilterDialog::btnFilterAddClick() {
  if (!LineComplete(0)) return;
  ReadLine(0, FFilter->Filters()->Add());
  // The new item is the last one in the collection, so its row index is Count - 1.
  SetRow(FFilter->Filters()->Count() - 1, FFilter->Filters()->Items(FFilter->Filters()->Count() - 1));
  ShowEasyLines();
  UpdateButtons();
}

void TfrmFilterDialog::btnFilterEditClick() {
  const int Row = Selected();
  // Editing needs a selected row and a complete editing line; otherwise nothing changes.
  if (Row < 0 || !LineComplete(0)) return;
  ReadLine(0, FFilter->Filters()->Items(Row));
  SetRow(Row, FFilter->Filters()->Items(Row));
  ShowEasyLines();
  UpdateButtons();
}

void TfrmFilterDialog::btnFilterDeleteClick() {
  const int Row = Selected();
  if (Row < 0) return;
  // Rows below the deleted one move up, so the whole list is redrawn.
  FFilter->Filters()->Delete(Row);
  ShowConditions();
}

void TfrmFilterDialog::btnClearClick() {
  FFilter->Filters()->Clear();
  ShowConditions();
}

void TfrmFilterDialog::lbFilterClick() {
  const int Row = Selected();
  if (Row >= 0) ShowInLine(0, FFilter->Filters()->Items(Row));
  UpdateButtons();
}

void TfrmFilterDialog::EasyChange() {
  // The easy lines are hidden in the extended view, so they must not rebuild the collection there.
  if (FFilling || FExtended) return;
  FFilter->Filters()->Clear();
  for (int I = 1; I <= 3; ++I)
    if (LineComplete(I)) ReadLine(I, FFilter->Filters()->Add());
  // The first condition made is joined by "and", whichever line it came from.
  if (FFilter->Filters()->Count() > 0) FFilter->Filters()->Items(0)->SetCondition(foAnd);
  // Filling is raised only around the list rebuild, since filling the collection above touches no
  // control.
  ++FFilling;
  TFinally Done([this] { --FFilling; });
  lbFilter->Items()->Clear();
  for (int I = 0; I < FFilter->Filters()->Count(); ++I) SetRow(I, FFilter->Filters()->Items(I));
  UpdateButtons();
}

void TfrmFilterDialog::edEgyediChange() {
  if (FFilling) return;
  // Each edit recompiles the expression and shows the compile error text at once.
  FFilter->SetExtendedExpression(edEgyedi->Text());
  lbError->SetCaption(FFilter->ExtendedExpr()->CompileErrorText());
  btnMode->SetEnabled(EasyPossible());
}

void TfrmFilterDialog::btnModeClick() {
  // The easy view cannot be entered while there are more than three conditions or an expression.
  if (FExtended && !EasyPossible()) return;
  SetView(!FExtended);
  ShowEasyLines();
}

void TfrmFilterDialog::cbSablonSelect() {
  // Selections made by RefreshTemplates or by the load button arrive while filling and are
  // ignored.
  if (FFilling || cbSablon->ItemIndex() < 0) return;
  FFilter->LoadTemplate(cbSablon->Items()->Strings(cbSablon->ItemIndex()));
  ShowConditions();
  btnSablonDel->SetEnabled(cbSablon->Items()->Count() > 0);
}

void TfrmFilterDialog::btnSablonSaveClick() {
  // Without a template file yet, saving first goes through the file window, which returns here
  // once a file name is set.
  if (FFilter->FileName().empty()) return btnFilterSaveClick();
  // The combo's text, typed or selected, names the template.
  FFilter->SaveTemplate(cbSablon->Text());
  RefreshTemplates();
  btnSablonDel->SetEnabled(cbSablon->Items()->Count() > 0);
}

void TfrmFilterDialog::btnSablonDelClick() {
  FFilter->DeleteTemplate(cbSablon->Text());
  // After deleting, the conditions are cleared and no template is current.
  FFilter->Filters()->Clear();
  FFilter->SetSablonName("");
  RefreshTemplates();
  cbSablon->SetItemIndex(-1);
  cbSablon->SetText("");
  ShowConditions();
  btnSablonDel->SetEnabled(cbSablon->Items()->Count() > 0);
}

void TfrmFilterDialog::btnFilterSaveClick() {
  // The event fires before the file window opens, whether the user then cancels or not.
  if (FFilter->OnSaveFilter) FFilter->OnSaveFilter(FFilter);
  std::string File;
  if (!TfrmFilterFileDialog::Execute(File, true)) return;
  FFilter->SetFileName(File);
  UpdateSablonCaption();
  btnSablonSaveClick();
}

void TfrmFilterDialog::btnFilterLoadClick() {
  if (FFilter->OnLoadFilter) FFilter->OnLoadFilter(FFilter);
  std::string File;
  if (!TfrmFilterFileDialog::Execute(File, false)) return;
  FFilter->SetFileName(File);
  // The list is filled under FFilling so that cbSablonSelect ignores it; the first template is
  // then loaded explicitly.
  ++FFilling;
  {
    TFinally Done([this] { --FFilling; });
    cbSablon->Items()->Clear();
    FFilter->ListTemplates(cbSablon->Items());
    cbSablon->SetItemIndex(cbSablon->Items()->Count() > 0 ? 0 : -1);
  }
  UpdateSablonCaption();
  if (cbSablon->ItemIndex() >= 0) {
    FFilter->LoadTemplate(cbSablon->Items()->Strings(0));
    ShowConditions();
  }
  btnSablonDel->SetEnabled(cbSablon->Items()->Count() > 0);
}

bool ShowFilterWindow(TVxDBFilterDialog* Filter) {
  // The component is passed both as the form's owner and as the filter it edits.
  TfrmFilterDialog Form(Filter, Filter);
  if (!Filter->Caption().empty()) Form.SetCaption(Filter->Caption());
  // The view is set before the conditions are shown, and the field lists are filled before them,
  // because ShowInLine maps names through FFieldNames.
  Form.SetView(Filter->Style() == fsExtend);
  Form.FillFieldLists();
  Form.ShowConditions();
  if (Filter->OnShow) Filter->OnShow(Filter);
  return Form.ShowModal() == mrOk;
}

// --- The template file window --------------------------------------------------------------

std::string FilterTemplateFolder() {
  const std::string Program = ProgramDir();
  std::string Disk;
  // The program folder is used when it maps to a disk path the process can write to.
  if (TryMapPath(Program, Disk) && ::access(Disk.c_str(), W_OK) == 0) return Program;
  std::string Data = GetEnvironmentVariable("XDG_DATA_HOME");
  // XDG_DATA_HOME counts only when it is an absolute path; otherwise the folder goes under
  // HOME/.local/share.
  if (Data.empty() || Data[0] != '/') Data = GetEnvironmentVariable("HOME") + "/.local/share";
  const std::string Folder = JoinDiskPath(Data, "Vornel");
  // The subfolder is created with mode 0700 when missing; failing to create it raises.
  if (!ForceDiskDirectories(Folder, 0700)) throw EFCreateError("Cannot create folder \"" + Folder + "\"");
  // The disk path is mapped back and gets a trailing delimiter, so callers append a file name
  // directly.
  return IncludeTrailingPathDelimiter(UnmapPath(Folder));
}

namespace {

// The template files' icons, 28 x 32: a page with a folded corner and a few
// lines of text; the protected one has a padlock on it.
void DrawTemplateIcon(TCanvas* C, int Left, bool Protected) {
  // The page runs from x Left + 4 to Left + 23 and y 1 to 30, with a 6-pixel fold at the top
  // right.
  const int L = Left + 4, T = 1, R = Left + 23, B = 30, Fold = 6;
  C->Pen()->SetColor(clBlack);
  C->Brush()->SetColor(clWhite);
  C->Polygon({{L, T}, {R - Fold, T}, {R, T + Fold}, {R, B}, {L, B}});
  C->Brush()->SetColor(clSilver);
  C->Polygon({{R - Fold, T}, {R - Fold, T + Fold}, {R, T + Fold}});
  C->Pen()->SetColor(clNavy);
  // Lines at y 11, 14, 17, 20, 23 and 26, stopping 3, 6 or 9 pixels short of the right edge in
  // turn.
  for (int Y = T + 10, I = 0; Y < B - 3; Y += 3, ++I) {
    C->MoveTo(L + 3, Y);
    C->LineTo(R - 3 - (I % 3) * 3, Y);
  }
  if (!Protected) return;
  // The padlock body is 13 by 10 from y 20, with two arcs above it for the shackle.
  const int KL = Left + 14, KT = 20;
  C->Pen()->SetColor(clBlack);
  C->Brush()->SetColor(clWhite);
  C->Arc(KL + 2, KT - 6, KL + 11, KT + 3, KL + 11, KT, KL + 2, KT);
  C->Arc(KL + 3, KT - 5, KL + 10, KT + 2, KL + 10, KT, KL + 3, KT);
  C->Brush()->SetColor(clYellow);
  C->Rectangle(KL, KT, KL + 13, KT + 10);
  C->Pen()->SetColor(clMaroon);
  C->MoveTo(KL + 6, KT + 3);
  C->LineTo(KL + 6, KT + 7);
}

std::unique_ptr<TCustomImageList> MakeTemplateIcons() {
  // Fuchsia is the mask colour, so the background is transparent in the list.
  const TColor Back = clFuchsia;
  TBitmap B;
  B.SetSize(56, 32);
  B.Canvas()->Brush()->SetColor(Back);
  B.Canvas()->FillRect(Rect(0, 0, 56, 32));
  DrawTemplateIcon(B.Canvas(), 0, false);
  DrawTemplateIcon(B.Canvas(), 28, true);
  auto List = std::make_unique<TCustomImageList>(nullptr);
  List->SetWidth(28);
  List->SetHeight(32);
  // The 56-wide bitmap holds two 28-wide icons: image 0 for a plain template file, image 1 for a
  // protected one.
  List->AddMasked(&B, Back);
  return List;
}

}  // namespace

TfrmFilterFileDialog::TfrmFilterFileDialog(TComponent* AOwner, bool Save)
    : TForm(AOwner), FSave(Save), FFolder(FilterTemplateFolder()) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(386, 238);
  SetCaption(GetMessageText(518));
  lvTemplate = Make<TListView>(this, 6, 6, 180, 196);
  FIcons = MakeTemplateIcons();
  lvTemplate->SetViewStyle(vsIcon);
  lvTemplate->SetLargeImages(FIcons.get());
  lvTemplate->SetReadOnly(true);
  lvTemplate->OnClick = [this](TObject*) { lvTemplateClick(); };
  lvTemplate->OnKeyUp = [this](TObject*, uint16_t&, TShiftState) { lvTemplateClick(); };
  lvTemplate->OnDblClick = [this](TObject*) {
    if (btnOk->Enabled()) SetModalResult(mrOk);
  };
  gbDescription = Make<TGroupBox>(this, 192, 6, 188, 165);
  gbDescription->SetCaption(GetMessageText(521));
  lblDescription = MakeLabel(gbDescription, "", 8, 15);
  lblDescription->Font()->SetStyle({fsBold});
  // Save mode has no label above the memo, so it starts at 15; open mode starts at 43. Heights:
  // 165 - 15 - 8 = 142 and 165 - 43 - 8 = 114.
  memoDescription = Make<TMemo>(gbDescription, 8, Save ? 15 : 43, 172, 165 - (Save ? 15 : 43) - 8);
  memoDescription->SetReadOnly(!Save);
  memoDescription->SetColor(Save ? clWindow : clBtnFace);
  cbProtect = Make<TCheckBox>(this, 192, 176, 188, 17);
  cbProtect->SetCaption(GetMessageText(525));
  lblFileName = MakeLabel(this, GetMessageText(522), 6, 212);
  edFileName = Make<TEdit>(this, 80, 208, 120, 21);
  edFileName->OnChange = [this](TObject*) { edFileNameChange(); };
  // The file name and the protect box appear only when saving; opening picks from the list.
  for (TControl* C : std::initializer_list<TControl*>{lblFileName, edFileName, cbProtect}) C->SetVisible(Save);
  btnOk = MakeButton(this, GetMessageText(383), 216, 206, 80);
  btnOk->SetDefault(true);
  btnOk->SetModalResult(mrOk);
  btnCancel = MakeButton(this, GetMessageText(384), 300, 206, 80);
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);
  OnActivate = [this](TObject*) { FormActivate(); };
  // Filled once here and again at each activation, so files added meanwhile show up.
  FormActivate();
}

void TfrmFilterFileDialog::FormActivate() {
  lvTemplate->Items()->Clear();
  TSearchRec R;
  // Attribute 0 finds normal files; the finally closes the search even when reading a file raises.
  if (FindFirst(FFolder + "*.smf", 0, R) == 0) {
    TFinally Close([&R] { FindClose(R); });
    do {
      TListItem* It = lvTemplate->Items()->Add();
      It->SetCaption(ChangeFileExt(R.Name, ""));
      TVxIniFile Ini(nullptr);
      Ini.SetConverting(false);
      Ini.SetFileName(FFolder + R.Name);
      // The file's Protect flag chooses the padlock icon.
      It->SetImageIndex(Ini.ReadBool("Main", "Protect", false) ? 1 : 0);
    } while (FindNext(R) == 0);
  }
  memoDescription->Clear();
  btnOk->SetEnabled(false);
}

void TfrmFilterFileDialog::lvTemplateClick() {
  memoDescription->Clear();
  lblDescription->SetCaption("");
  TListItem* S = lvTemplate->Selected();
  // OK is enabled when a template is selected or a name has been typed.
  btnOk->SetEnabled(S || !edFileName->Text().empty());
  if (!S) return;
  edFileName->SetText(S->Caption());
  TVxIniFile Ini(nullptr);
  Ini.SetConverting(false);
  Ini.SetFileName(FFolder + S->Caption() + ".smf");
  // The creation and change dates are shown from the file's Main section.
  lblDescription->SetCaption(Format(GetMessageText(523), {Ini.ReadString("Main", "Create", "")}) + "\r\n" +
                             Format(GetMessageText(524), {Ini.ReadString("Main", "Modify", "")}));
  // The description is stored escaped and shown unescaped.
  memoDescription->SetText(UnescapeTemplateText(Ini.ReadString("Main", "Description", "")));
  btnOk->SetEnabled(true);
}

void TfrmFilterFileDialog::edFileNameChange() { btnOk->SetEnabled(!edFileName->Text().empty()); }

std::string TfrmFilterFileDialog::Confirm() {
  const std::string Name = edFileName->Text();
  // Empty names, "." and ".." are refused, and so are names with a slash or backslash, so the file
  // stays in the template folder.
  if (Name.empty() || Name == "." || Name == ".." || Name.find_first_of("/\\") != std::string::npos)
    throw Exception("Érvénytelen állomány név: " + Name);
  const std::string Path = FFolder + Name + ".smf";
  // Opening returns the path without checking that the file exists.
  if (!FSave) return Path;
  TVxIniFile Ini(nullptr);
  Ini.SetConverting(false);
  Ini.OpenFile(Path, true);
  // The file must exist after opening; otherwise saving raises.
  if (!FileExists(Path)) throw EFCreateError("Cannot create file \"" + Path + "\"");
  // A file already marked protected refuses any further save from this window.
  if (Ini.ReadBool("Main", "Protect", false)) throw Exception(GetMessageText(526));
  const std::string Today = DateToStr(Date());
  TStringList Value;
  Value.Add(Today);
  // The first save writes Create; later saves write Modify and keep Create.
  Ini.WriteKeyValues("Main", Ini.ReadString("Main", "Create", "").empty() ? "Create" : "Modify", &Value);
  Value.Clear();
  // Escaping keeps a multi-line description within a single INI value.
  Value.Add(EscapeTemplateText(memoDescription->Text()));
  Ini.WriteKeyValues("Main", "Description", &Value);
  Value.Clear();
  Value.Add(cbProtect->Checked() ? "1" : "0");
  Ini.WriteKeyValues("Main", "Protect", &Value);
  return Path;
}

bool TfrmFilterFileDialog::Execute(std::string& FileName, bool Save) {
  // A cancelled window leaves FileName empty.
  FileName.clear();
  TfrmFilterFileDialog Form(Application(), Save);
  // A refused name keeps the window open, as the user expects of a dialog.
  for (;;) {
    if (Form.ShowModal() != mrOk) return false;
    try {
      FileName = Form.Confirm();
      return true;
    } catch (const Exception& E) {
      // The error is shown and the loop shows the window again, with the entered name still in it.
      Application()->ShowException(E);
    }
  }
}

}  // namespace vx
