/*
 * Searches a data source's dataset for a value through a modal window, or returns at once when
 * ShowDialog is off. Execute fills the window from the component's settings and shows it. Its OK
 * and next buttons call Search, which reads the window's choices back, scans the records' display
 * text, and on failure returns the cursor to where it was. FSearching and FStop are shared with
 * the window so that Cancel or closing stops a running scan.
 */
#include "datagrid/VxDbFind.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/MessageTable.h"
#include "data/DataSet.h"
#include "data/DataSource.h"
#include "data/Field.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/Finally.h"
#include "rtl/StringList.h"
#include "ui/ComCtrls.h"
#include "ui/DBGrids.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/ListBoxes.h"
#include "ui/StdCtrls.h"

namespace vx {

// Publishes the component's properties with their stream defaults.
VX_CLASS_IMPL(TVxDBFindDialog) {
  P.Prop("AutoClose", &TVxDBFindDialog::AutoClose, &TVxDBFindDialog::SetAutoClose).Default(true);
  P.Prop("Caption", &TVxDBFindDialog::Caption, &TVxDBFindDialog::SetCaption);
  P.Prop("ShowDialog", &TVxDBFindDialog::ShowDialog, &TVxDBFindDialog::SetShowDialog).Default(true);
  P.Prop("DataSource", &TVxDBFindDialog::DataSource, &TVxDBFindDialog::SetDataSource);
  P.Prop("FindByField", &TVxDBFindDialog::FindByField, &TVxDBFindDialog::SetFindByField);
  P.Prop("FindMode", &TVxDBFindDialog::FindMode, &TVxDBFindDialog::SetFindMode).Default(fmAnyPart);
  P.Prop("FindScore", &TVxDBFindDialog::FindScore, &TVxDBFindDialog::SetFindScore).Default(fsFromFirst);
  P.Prop("FindValue", &TVxDBFindDialog::FindValue, &TVxDBFindDialog::SetFindValue);
  P.Prop("SayResult", &TVxDBFindDialog::SayResult, &TVxDBFindDialog::SetSayResult).Default(true);
  P.Prop("Position", &TVxDBFindDialog::Position, &TVxDBFindDialog::SetPosition).Default(poScreenCenter);
  P.Prop("OnExecuteStart", &TVxDBFindDialog::OnExecuteStart);
  P.Prop("OnExecuteFinish", &TVxDBFindDialog::OnExecuteFinish);
  P.Prop("OnShow", &TVxDBFindDialog::OnShow);
}
VX_CLASS_IMPL(TfrmFind) {}

std::string FoldForSearch(const std::string& Text) {
  // The accented capitals of code page 1250 and their base letters.
  static const std::string Accented = "ŠŚŤŽŹŁĄŞŻĽŔÁÂĂÄĹĆÇČÉĘËĚÍÎĎĐŃŇÓÔŐÖŘŮÚŰÜÝŢ";
  static const std::string Base = "SSTZZLASZLRAAAALCCCEEEEIIDDNNOOOORUUUUYT";
  // Upper-casing comes first, so only capitals need mapping. Each character found in Accented is
  // replaced by the one at the same index in Base, so the two tables must stay aligned index for
  // index.
  std::string R = AnsiUpperCase(Text);
  for (char& C : R)
    if (const size_t At = Accented.find(C); At != std::string::npos) C = Base[At];
  return R;
}

TVxDBFindDialog::TVxDBFindDialog(TComponent* AOwner)
    : TComponent(AOwner), FFieldNames(std::make_unique<TStringList>()),
      FCaptionsFields(std::make_unique<TStringList>()) {}

TVxDBFindDialog::~TVxDBFindDialog() {
  // Clearing both links through the setters drops the free notifications registered with them.
  SetDataSource(nullptr);
  SetDbGrid(nullptr);
}

void TVxDBFindDialog::SetDataSource(TDataSource* Value) {
  if (Value == FDataSource) return;
  if (FDataSource) FDataSource->RemoveFreeNotification(this);
  FDataSource = Value;
  // The free notification makes Notification clear the pointer when the data source is destroyed.
  if (Value) Value->FreeNotification(this);
}

void TVxDBFindDialog::SetDbGrid(TCustomDBGrid* Value) {
  if (Value == FDbGrid) return;
  if (FDbGrid) FDbGrid->RemoveFreeNotification(this);
  FDbGrid = Value;
  if (Value) Value->FreeNotification(this);
}

void TVxDBFindDialog::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FDataSource) FDataSource = nullptr;
  if (AComponent == FDbGrid) FDbGrid = nullptr;
}

TDataSet* TVxDBFindDialog::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

void TVxDBFindDialog::FillFieldNames() {
  TDataSet* D = DataSet();
  // Names filled from another dataset than today's are filled again.
  if (FFieldNames->Count() > 0 && (!FFilledFrom || FFilledFrom == D)) return;
  FFieldNames->Clear();
  FFilledFrom = nullptr;
  if (!D) return;
  // Only fields of these types are offered; other fields never appear in the window's list.
  static const TFieldType Searchable[] = {ftString, ftSmallint, ftInteger,  ftWord,     ftBoolean, ftFloat,
                                          ftCurrency, ftBCD,   ftDate,     ftTime,     ftDateTime, ftBytes,
                                          ftVarBytes, ftAutoInc, ftMemo,   ftFmtMemo,  ftWideString, ftLargeint};
  for (int I = 0; I < D->FieldCount(); ++I) {
    TField* F = D->Fields()->Fields(I);
    if (std::find(std::begin(Searchable), std::end(Searchable), F->DataType()) != std::end(Searchable))
      FFieldNames->Add(F->FieldName());
  }
  FFilledFrom = D;
}

bool TVxDBFindDialog::Matches(const std::string& Text) const {
  const bool Fold = FFindOption.Contains(loCaseInsensitive);
  // With loCaseInsensitive, both sides are folded. With value "AB", the text "XABY" matches in the
  // any-part mode but not in the begin-part mode. An empty value matches every text in those two
  // modes.
  const std::string V = Fold ? FoldForSearch(FFindValue) : FFindValue;
  const std::string T = Fold ? FoldForSearch(Text) : Text;
  switch (FFindMode) {
    case fmBeginPart: return T.compare(0, V.size(), V) == 0;
    case fmRegularExpression: return T == V;
    default: return T.find(V) != std::string::npos;
  }
}

int TVxDBFindDialog::Execute() {
  // Only a search of this run answers "found".
  FResult = 1;
  if (OnExecuteStart) OnExecuteStart(this);
  // With ShowDialog off, Execute returns 2 without showing anything, after still calling both
  // events.
  if (!FShowDialog) {
    if (OnExecuteFinish) OnExecuteFinish(this);
    return 2;
  }
  {
    TfrmFind Form(nullptr, this);
    FWindow = &Form;
    TFinally Forget([this] { FWindow = nullptr; });
    // A positive FWidth, which Search records, makes the window reopen at the left and top saved
    // then.
    if (FWidth > 0) {
      Form.SetPosition(poDesigned);
      Form.SetBounds(FLeft, FTop, Form.Width(), Form.Height());
    } else {
      Form.SetPosition(FPosition);
    }
    FillFieldNames();
    std::vector<std::pair<std::string, std::string>> Entries;  // caption, field
    std::string Chosen;
    for (int I = 0; I < FFieldNames->Count(); ++I) {
      const std::string Name = FFieldNames->Strings(I);
      std::string Caption = FCaptionsFields->Values(Name);
      // With a non-empty caption list, only fields named in it are offered and it supplies their
      // captions. Otherwise the field's display label is used, or failing that its name.
      if (FCaptionsFields->Count() > 0 && FCaptionsFields->IndexOfName(Name) < 0) continue;
      if (Caption.empty())
        if (TField* F = DataSet() ? DataSet()->FindField(Name) : nullptr) Caption = F->DisplayLabel();
      if (Caption.empty()) Caption = Name;
      if (AnsiSameText(Name, FFindByField)) Chosen = Caption;
      Entries.emplace_back(Caption, Name);
    }
    // Entries are sorted case-blind by caption, keeping field order among equal captions.
    // FieldOfEntry is filled in the same order, so Search can map a list index back to a field
    // name.
    std::stable_sort(Entries.begin(), Entries.end(),
                     [](const auto& A, const auto& B) { return AnsiCompareText(A.first, B.first) < 0; });
    for (const auto& [Caption, Name] : Entries) {
      Form.cbFields->Items()->Add(Caption);
      Form.FieldOfEntry.push_back(Name);
    }
    const int At = Form.cbFields->Items()->IndexOf(Chosen);
    // The previously used field is selected if it is listed; otherwise the first entry is
    // selected, or none in an empty list.
    Form.cbFields->SetItemIndex(At >= 0 ? At : (Entries.empty() ? -1 : 0));
    (FFindByField.empty() ? Form.rbAllFields : Form.rbOneField)->SetChecked(true);
    Form.cbMode->SetItemIndex(FFindMode);
    Form.rgPosition->SetItemIndex(FFindScore);
    // With one field or none there is nothing to choose, so single-field search is forced and the
    // field controls are disabled.
    if (Entries.size() <= 1) {
      Form.rbOneField->SetChecked(true);
      for (TControl* C : std::initializer_list<TControl*>{Form.rbAllFields, Form.rbOneField, Form.cbFields, Form.gbFields})
        C->SetEnabled(false);
    }
    Form.cbCaseSensitive->SetChecked(FFindOption.Contains(loCaseInsensitive));
    if (FFindOption.Contains(loPartialKey)) Form.cbMode->SetItemIndex(0);
    Form.edValue->SetText(FFindValue);
    if (!FCaption.empty()) Form.SetCaption(FCaption);
    if (OnShow) OnShow(this);
    Form.ShowModal();
  }
  // The window is destroyed at the end of the block above, so OnExecuteFinish runs after it is
  // gone.
  if (OnExecuteFinish) OnExecuteFinish(this);
  return FResult;
}

void TVxDBFindDialog::Search(bool First) {
  // Called from the window's buttons while Execute shows it, when FWindow points at that window.
  TfrmFind& W = *FWindow;
  // The geometry is kept for the next Execute.
  FLeft = W.Left();
  FTop = W.Top();
  FWidth = W.Width();
  FHeight = W.Height();
  FFindOption = {};
  if (W.cbCaseSensitive->Checked()) FFindOption.Include(loCaseInsensitive);
  if (W.cbMode->ItemIndex() == 0) FFindOption.Include(loPartialKey);
  // The mode and position indexes map directly onto TVxFindMode and TVxFindScore, in the order the
  // window adds their items.
  FFindMode = static_cast<TVxFindMode>(std::max(0, W.cbMode->ItemIndex()));
  FFindScore = static_cast<TVxFindScore>(std::max(0, W.rgPosition->ItemIndex()));
  const int Entry = W.cbFields->ItemIndex();
  FFindByField = W.rbAllFields->Checked() || Entry < 0 ? std::string() : W.FieldOfEntry[static_cast<size_t>(Entry)];
  FFindValue = W.edValue->Text();
  FResult = 1;
  TDataSet* D = DataSet();
  bool Found = false;
  if (D && D->Active()) {
    TField* One = FFindByField.empty() ? nullptr : D->FieldByName(FFindByField);
    const TBookmarkStr Back = D->Bookmark();
    const int Row = FDbGrid ? FDbGrid->DataLink()->ActiveRecord() : 0;
    const int Rows = FDbGrid ? std::max(1, FDbGrid->DataLink()->BufferCount()) : 1;
    FSearching = true;
    FStop = false;
    W.pbSearch->SetMax(std::max(1, D->RecordCount()));
    W.pbSearch->SetPosition(0);
    W.pbSearch->SetVisible(true);
    // Controls are disabled so the scan does not repaint each record. The finally object
    // re-enables them and hides the progress bar even when a step raises.
    D->DisableControls();
    {
      TFinally Done([&] {
        FSearching = false;
        W.pbSearch->SetVisible(false);
        D->EnableControls();
      });
      // Only a first search with the from-first score starts at the first record. The next button,
      // or any other score, starts with the record after the current one.
      if (First && FFindScore == fsFromFirst)
        D->First();
      else
        D->Next();
      for (int Seen = 1; !D->Eof() && !FStop; ++Seen) {
        if (One) {
          Found = Matches(One->DisplayText());
        } else {
          // In all-fields mode, the field loop stops at the first matching field.
          for (int I = 0; I < D->FieldCount() && !Found; ++I) Found = Matches(D->Fields()->Fields(I)->DisplayText());
        }
        if (Found) break;
        D->Next();
        // A long scan shows how far it got and lets the user stop it.
        if (Seen % 256 == 0) {
          W.pbSearch->SetPosition(Seen);
          // Message processing lets Cancel or closing set FStop, which ends the loop at its next
          // test.
          Application()->ProcessMessages();
        }
      }
      if (!Found) {
        // Back to the record, on the row it stood in (as the grid's own bookmark does).
        D->GotoBookmark(Back);
        if (FDbGrid) {
          // Moving up by at most Row records, then forward a full buffer, then undoing both by the
          // counts actually moved leaves the same record current. It also scrolls the grid so the
          // record shows on its old row. Trace with Row 3 and 10 rows: MoveBy(-3) gives -3 and
          // MoveBy(10) gives 10, then MoveBy(-10) and MoveBy(3) restore the record.
          const int Above = D->MoveBy(-std::clamp(Row, 0, Rows - 1));
          const int Below = D->MoveBy(Rows);
          D->MoveBy(-Below);
          D->MoveBy(-Above);
        }
      }
    }
  }
  // 0 means found, 1 not found.
  FResult = Found ? 0 : 1;
  if (!Found && FSayResult) MessageDlg("Rekord nem található!", mtInformation, TMsgDlgButtons{mbOK}, 0);
}

// --- The window --------------------------------------------------------------------------------

TfrmFind::TfrmFind(TComponent* AOwner, TVxDBFindDialog* Find) : TForm(AOwner), FFind(Find) {
  SetBorderStyle(bsDialog);
  SetClientSize(383, 199);
  SetKeyPreview(true);
  SetCaption(GetMessageText(530));
  // Make parents and places a control and returns it with its own type, so the typed members can
  // be assigned directly.
  auto Make = [this](auto* C, TWinControl* Parent, int L, int T, int W, int H) {
    C->SetParent(Parent);
    C->SetBounds(L, T, W, H);
    return C;
  };
  lblValue = Make(new TLabel(this), this, 8, 10, 40, 13);
  lblValue->SetCaption(GetMessageText(512));
  edValue = Make(new TEdit(this), this, 60, 6, 315, 21);
  gbFields = Make(new TGroupBox(this), this, 8, 34, 180, 90);
  gbFields->SetCaption("");
  rbAllFields = Make(new TRadioButton(this), gbFields, 8, 14, 165, 17);
  rbAllFields->SetCaption(GetMessageText(599));
  rbAllFields->SetChecked(true);
  rbOneField = Make(new TRadioButton(this), gbFields, 8, 34, 165, 17);
  rbOneField->SetCaption(GetMessageText(600));
  cbFields = Make(new TComboBox(this), gbFields, 8, 58, 164, 21);
  cbFields->SetStyle(csDropDownList);
  // Picking a field switches to single-field search.
  cbFields->OnSelect = [this](TObject*) { cbFieldsClick(); };
  gbOptions = Make(new TGroupBox(this), this, 196, 34, 179, 90);
  gbOptions->SetCaption(GetMessageText(601));
  cbCaseSensitive = Make(new TCheckBox(this), gbOptions, 8, 20, 165, 17);
  cbCaseSensitive->SetCaption(GetMessageText(605));
  cbMode = Make(new TComboBox(this), gbOptions, 8, 52, 164, 21);
  cbMode->SetStyle(csDropDownList);
  for (int Code : {606, 607, 608}) cbMode->Items()->Add(GetMessageText(Code));
  rgPosition = Make(new TRadioGroup(this), this, 8, 128, 180, 64);
  rgPosition->SetCaption(GetMessageText(602));
  rgPosition->Items()->Add(GetMessageText(603));
  rgPosition->Items()->Add(GetMessageText(604));
  pbSearch = Make(new TProgressBar(this), this, 196, 130, 179, 12);
  pbSearch->SetVisible(false);
  btnOk = Make(new TButton(this), this, 196, 166, 60, 25);
  btnOk->SetCaption(GetMessageText(611));
  btnOk->SetDefault(true);
  btnOk->OnClick = [this](TObject*) { btnOkClick(); };
  Button1 = Make(new TButton(this), this, 260, 166, 60, 25);
  Button1->SetCaption("Következő");
  Button1->OnClick = [this](TObject*) { Button1Click(); };
  btnCancel = Make(new TButton(this), this, 324, 166, 52, 25);
  btnCancel->SetCaption(GetMessageText(388));
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);
  // Pressed while a scan runs, the button stops the scan and the window stays.
  btnCancel->OnClick = [this](TObject*) {
    if (!FFind->FSearching) return;
    FFind->FStop = true;
    // Resetting the modal result keeps the button's own mrCancel from closing the window.
    SetModalResult(mrNone);
  };
  // A search in progress is stopped, not the window closed.
  OnCloseQuery = [this](TObject*, bool& CanClose) {
    if (FFind->FSearching) {
      FFind->FStop = true;
      CanClose = false;
      return;
    }
    // Outside a scan, Cancel always closes the window; any other close is allowed only with
    // AutoClose set.
    CanClose = ModalResult() == mrCancel || FFind->AutoClose();
  };
}

void TfrmFind::btnOkClick() { FFind->Search(true); }
void TfrmFind::Button1Click() { FFind->Search(false); }
void TfrmFind::cbFieldsClick() { rbOneField->SetChecked(true); }

}  // namespace vx
