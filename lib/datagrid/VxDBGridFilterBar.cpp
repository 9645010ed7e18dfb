// The grid's filter bar: the editor over a title's strip with its list of
// values, the columns' conditions, and the record test the grid installs on
// its dataset (stacked over what the dataset had, so that two grids on one
// dataset each keep their own conditions).
#include <algorithm>
#include <map>

#include "core/MessageTable.h"
#include "data/DataSet.h"
#include "data/DataSource.h"
#include "data/Field.h"
#include "datagrid/VxDBFltr.h"
#include "datagrid/VxDBGrid.h"
#include "datagrid/VxDBGridEditors.h"
#include "datagrid/VxDbFind.h"
#include "rtl/AnsiStrings.h"
#include "rtl/Finally.h"
#include "rtl/StringList.h"
#include "ui/Messages.h"

namespace vx {

// The handler a grid puts on its dataset calls the grid through this link;
// once the grid has given the dataset back (or is gone) while another
// grid's handler stands over it, the link passes straight to what was saved.
struct TVxDBGrid::TFilterLink {
  TVxDBGrid* Grid = nullptr;
  // The dataset's settings before this handler came.
  TFilterRecordEvent Saved;
  bool SavedFiltered = false;
  std::string SavedText;
  const TFilterLink* Below = nullptr;  // the link whose handler was the dataset's before
};

namespace {

// The link whose handler is each dataset's current one.
std::map<const TDataSet*, const void*>& TopLinks() {
  static std::map<const TDataSet*, const void*> Links;
  return Links;
}

// The classic fold (ClassicFilterFold): a to z, the acute vowels and ń only.
std::string ClassicFold(const std::string& Text) {
  static const std::string From = "áÁéÉíÍóÓúÚń";
  static const std::string To = "AAEEIIOOUUŃ";
  std::string R = Text;
  for (char& C : R) {
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
    else if (const size_t At = From.find(C); At != std::string::npos) C = To[At];
  }
  return R;
}

}  // namespace

std::string TVxDBGrid::FoldFilterText(const std::string& Text) const {
  return ClassicFilterFold ? ClassicFold(Text) : FoldForSearch(Text);
}

std::string TVxDBGrid::FilterText(TVxDBColumn* Column) {
  // A lookup field's Text is its looked-up value; a DBF character field pads with blanks.
  if (TField* F = Column->Field()) return TrimRight(F->Text());
  return TrimRight(Column->GetDisplayText());
}

void TVxDBGrid::FilterRecord(TDataSet* DataSet, bool& Accept) {
  if (FFilterLink && FFilterLink->Saved) FFilterLink->Saved(DataSet, Accept);
  for (int I = 0; I < Columns()->Count() && Accept; ++I) {
    TVxDBColumn* C = Columns()->Items(I);
    if (auto* Own = dynamic_cast<TVxDBFilterDialog*>(C->PerColumnFilter.get())) Own->RecordMatches(Accept);
    if (!Accept || C->FFilterState == ftAll) continue;
    const std::string T = FilterText(C);
    switch (C->FFilterState) {
      case ftEmpty: Accept = T.empty(); break;
      case ftNotEmpty: Accept = !T.empty(); break;
      case ftNull: Accept = C->Field() && C->Field()->IsNull(); break;
      case ftNotNull: Accept = C->Field() && !C->Field()->IsNull(); break;
      case ftPartialKey: Accept = FoldFilterText(T).rfind(FoldFilterText(C->FFilterValue), 0) == 0; break;
      case ftKey: Accept = AnsiSameText(T, TrimRight(C->FFilterValue)); break;
      case ftPartial: Accept = FoldFilterText(T).find(FoldFilterText(C->FFilterValue)) != std::string::npos; break;
      default: break;
    }
  }
}

void TVxDBGrid::InstallFilterHandler(TDataSet* D) {
  D->SetFiltered(false);
  if (!FFilterLink) {
    FFilterLink = std::make_shared<TFilterLink>();
    FFilterLink->Grid = this;
    FFilterLink->Saved = D->OnFilterRecord;
    FFilterLink->SavedFiltered = FSavedFiltered;
    FFilterLink->SavedText = FSavedFilterText;
    FFilterLink->Below = static_cast<const TFilterLink*>(TopLinks()[D]);
    TopLinks()[D] = FFilterLink.get();
    // A filter text the dataset did not apply stays asleep under the grid's handler.
    if (!FSavedFiltered) D->SetFilter("");
    std::shared_ptr<TFilterLink> L = FFilterLink;
    D->OnFilterRecord = [L](TDataSet* DS, bool& Accept) {
      if (L->Grid)
        L->Grid->FilterRecord(DS, Accept);
      else if (L->Saved)
        L->Saved(DS, Accept);
    };
    FFilterHandlerInstalled = true;
  }
  D->SetFiltered(true);
}

void TVxDBGrid::PutBackFilterSettings(TDataSet* D) {
  if (!FSavedFilter) return;
  FSavedFilter = false;
  if (FFilterLink) {
    std::shared_ptr<TFilterLink> L = std::move(FFilterLink);
    L->Grid = nullptr;
    FFilterHandlerInstalled = false;
    auto Top = TopLinks().find(D);
    if (Top != TopLinks().end() && Top->second == L.get()) {
      // Links below that only pass through (their grids gave up) go too.
      const TFilterLink* Kept = L.get();
      while (Kept->Below && !Kept->Below->Grid) Kept = Kept->Below;
      if (Kept->Below)
        Top->second = Kept->Below;
      else
        TopLinks().erase(Top);
      const TFilterRecordEvent Handler = Kept->Saved;
      D->SetFiltered(false);
      D->SetFilter(Kept->SavedText);
      D->OnFilterRecord = Handler;
      D->SetFiltered(Kept->SavedFiltered);
    } else if (D->Filtered()) {
      // Another grid's handler stands over this one, which now only passes
      // through: the records are fetched again.
      D->SetFiltered(false);
      D->SetFiltered(true);
    }
    return;
  }
  D->SetFiltered(false);
  D->SetFilter(FSavedFilterText);
  D->SetFiltered(FSavedFiltered);
}

void TVxDBGrid::ApplyFilterBar() {
  TDataSet* D = DataLink()->DataSet();
  if (FExOptions.Contains(eoFilterAutoApply) && D) {
    if (!FSavedFilter) {
      FSavedFilter = true;
      FSavedFiltered = D->Filtered();
      FSavedFilterText = D->Filter();
    }
    const int Left = LeftCol();
    TFinally Back([this, Left] {
      if (LeftCol() != Left && Left < ColCount()) SetLeftCol(Left);
    });
    if (DataLink()->Active()) {
      if (FFilterMode == fmSearch) {
        const TGridBookmark Mark = Bookmark();
        PutBackFilterSettings(D);
        bool Found = false;
        {
          D->DisableControls();
          TFinally Enable([D] { D->EnableControls(); });
          for (D->First(); !D->Eof(); D->Next()) {
            bool Accept = true;
            FilterRecord(D, Accept);
            if ((Found = Accept)) break;
          }
        }
        if (!Found) SetBookmark(Mark);
      } else {
        bool Any = false;
        for (int I = 0; I < Columns()->Count(); ++I) Any = Any || Columns()->Items(I)->FFilterState != ftAll;
        if (Any)
          InstallFilterHandler(D);
        else
          PutBackFilterSettings(D);
      }
    }
  }
  if (OnFilterChanged) OnFilterChanged(this);
}

// --- The editor ----------------------------------------------------------------------------

void TVxDBGrid::OpenFilterEditor(TVxDBColumn* Column, const TRect& TitleCell) {
  TFilterComboBox* E = FFilterEditor;
  if (!E) return;
  E->OnKeyUp = [this](TObject*, uint16_t&, TShiftState) { FilterEditorKeyUp(); };
  E->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState) { FilterEditorKeyDown(Key); };
  E->OnExit = [this](TObject*) { FilterEditorExit(); };
  E->OnListCloseUp = [this](TObject*) { FilterEditorCloseUp(); };
  E->Column = Column;
  E->SetText(Column->FilterValue());
  E->SetBounds(TitleCell.Left, TitleCell.Bottom - 21, TitleCell.Right - TitleCell.Left, 21);
  if (Column->HasFilterList() && Column->FilterList()->Count() > 0) {
    E->Items()->Assign(Column->FilterList());
  } else {
    TStringList Values;
    Values.SetSorted(true);
    Values.SetDuplicates(dupIgnore);
    int Longest = 11;
    TDataSet* D = DataLink()->DataSet();
    if (D && Column->Field()) {
      // The column's own condition is put aside, so that the values only it hides are offered too.
      const TFilterState State = Column->FFilterState;
      Column->FFilterState = ftAll;
      const TGridBookmark Mark = Bookmark();
      D->DisableControls();
      TFinally Restore([&] {
        Column->FFilterState = State;
        SetBookmark(Mark);
        D->EnableControls();
      });
      for (D->First(); !D->Eof(); D->Next()) {
        const std::string T = TrimRight(Column->Field()->Text());
        if (T.empty()) continue;
        Values.Add(T);
        Longest = std::max(Longest, static_cast<int>(T.size()));
      }
    }
    E->Items()->Clear();
    E->Items()->Add(GetMessageText(613));
    E->Items()->Add(GetMessageText(614));
    for (int I = 0; I < Values.Count(); ++I) E->Items()->Add(Values.Strings(I));
    if (FFilterMode != fmSearch)
      for (int Code : {615, 616, 617}) E->Items()->Add(GetMessageText(Code));
    E->ItemsWidth = Longest;
  }
  E->SetColor(FGridStyle->FilterColor());
  E->SetVisible(true);
  if (E->CanFocus()) E->SetFocus();
  E->SelectAll();
}

// The column takes the state directly and the value through its setter; a
// new state under the same value is applied too.
void TVxDBGrid::SetColumnFilter(TVxDBColumn* C, TFilterState State, const std::string& Value) {
  const bool StateChanged = C->FilterState() != State;
  const std::string Old = C->FilterValue();
  C->FFilterState = State;
  C->SetFilterValue(Value);
  if (StateChanged && C->FilterValue() == Old && !Value.empty() && Value != GetMessageText(614)) ApplyFilterBar();
}

namespace {
// The state a typed value takes in a mode.
TFilterState TypedState(const std::string& Text, TFilterMode Mode) {
  if (Text.empty()) return ftAll;
  return Mode == fmFilter ? ftPartial : ftPartialKey;
}
}  // namespace

void TVxDBGrid::FilterEditorKeyUp() {
  if (!FExOptions.Contains(eoAnyKeyFilter) || !FFilterEditor->Column) return;
  SetColumnFilter(FFilterEditor->Column, TypedState(FFilterEditor->Text(), FFilterMode), FFilterEditor->Text());
}

void TVxDBGrid::FilterEditorKeyDown(uint16_t& Key) {
  if (Key != VK_RETURN || !FFilterEditor->Column) return;
  SetColumnFilter(FFilterEditor->Column, TypedState(FFilterEditor->Text(), FFilterMode), FFilterEditor->Text());
}

void TVxDBGrid::FilterEditorExit() {
  TFilterComboBox* E = FFilterEditor;
  E->SetVisible(false);
  if (TVxDBColumn* C = E->Column; C && E->Text() != C->FilterValue()) {
    SetColumnFilter(C, TypedState(E->Text(), FFilterMode), E->Text());
  }
  E->Column = nullptr;
  E->Items()->Clear();
  E->SetText("");
}

void TVxDBGrid::FilterEditorCloseUp() {
  TFilterComboBox* E = FFilterEditor;
  TVxDBColumn* C = E->Column;
  if (!C) return;
  const std::string Text = E->Text();
  TFilterState State = ftKey;
  if (AnsiSameText(Text, GetMessageText(613))) {
    State = ftAll;
    E->SetText("");
  } else if (AnsiSameText(Text, GetMessageText(614))) {
    State = ftExtension;
    if (FFilterMode != fmSearch) {
      if (!C->PerColumnFilter) C->PerColumnFilter = std::make_unique<TVxDBFilterDialog>(nullptr);
      auto* F = static_cast<TVxDBFilterDialog*>(C->PerColumnFilter.get());
      F->SetFilterExprOp({});
      F->SetFilterMode(fmExpression);
      F->AllowedFields()->Clear();
      F->AllowedFields()->Add(C->FieldName());
      F->ValueList()->Clear();
      for (int I = 2; I < E->Items()->Count() - 3; ++I) F->ValueList()->Add(E->Items()->Strings(I));
      F->SetDataset(DataLink()->DataSet());
      TFinally Clear([F] { F->ValueList()->Clear(); });
      if (!F->Execute() || (F->Expression().empty() && F->ExtendedExpression().empty())) E->SetText("");
    } else {
      TVxDBFindDialog Find(this);
      Find.SetDataSource(DataSource());
      Find.FieldNames()->Add(C->FieldName());
      Find.SetDbGrid(this);
      Find.Execute();
    }
  } else if (AnsiSameText(Text, GetMessageText(615))) {
    State = ftEmpty;
  } else if (AnsiSameText(Text, GetMessageText(616))) {
    State = ftNotEmpty;
  } else if (AnsiSameText(Text, GetMessageText(617))) {
    State = ftNull;
  } else if (AnsiSameText(Text, GetMessageText(618))) {
    State = ftNotNull;
  }
  E->SelectAll();
  SetColumnFilter(C, State, E->Text());
}

}  // namespace vx
