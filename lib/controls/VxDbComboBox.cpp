/*
 * Implements the data-aware date edit. The constructor hands the field data link three handlers:
 * DataChange shows the field, EditingChange sets read-only, and UpdateData writes the field back.
 * DataChange fills the edit under the FShowing flag so that Change does not mark the link
 * modified. Keys that alter the text, and a value chosen from the drop-down, first put the dataset
 * into edit mode through the link. Leaving the control calls UpdateRecord, which comes back
 * through UpdateData. The destructor clears the three handlers before the link member itself is
 * destroyed.
 */
#include "controls/VxDbComboBox.h"

#include <cmath>

#include "data/DataLink.h"
#include "data/DataSet.h"
#include "data/DataSource.h"
#include "data/Field.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Finally.h"

namespace vx {

// Form-file properties; ReadOnly declares false as its default.
VX_CLASS_IMPL(TDBDateEdit) {
  P.Prop("DataField", &TDBDateEdit::DataField, &TDBDateEdit::SetDataField);
  P.Prop("DataSource", &TDBDateEdit::DataSource, &TDBDateEdit::SetDataSource);
  P.Prop("ReadOnly", &TDBDateEdit::ReadOnly, &TDBDateEdit::SetReadOnly).Default(false);
}

TDBDateEdit::TDBDateEdit(TComponent* AOwner) : TVxDateEdit(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
  FDataLink->SetControl(this);
  FDataLink->OnDataChange = [this](TObject*) { DataChange(); };
  FDataLink->OnEditingChange = [this](TObject*) { EditingChange(); };
  FDataLink->OnUpdateData = [this](TObject*) { UpdateData(); };
}

TDBDateEdit::~TDBDateEdit() {
  FDataLink->OnDataChange = nullptr;
  FDataLink->OnEditingChange = nullptr;
  FDataLink->OnUpdateData = nullptr;
}

TDataSource* TDBDateEdit::DataSource() const { return FDataLink->DataSource(); }

void TDBDateEdit::SetDataSource(TDataSource* Value) {
  // The old source's free notification is dropped only when a different source replaces it. The
  // new source is registered so that Notification hears when it is freed.
  if (TDataSource* Old = FDataLink->DataSource(); Old && Old != Value) Old->RemoveFreeNotification(this);
  FDataLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
}

const std::string& TDBDateEdit::DataField() const { return FDataLink->FieldName(); }
void TDBDateEdit::SetDataField(const std::string& Value) { FDataLink->SetFieldName(Value); }
bool TDBDateEdit::ReadOnly() const { return FDataLink->ReadOnly(); }
void TDBDateEdit::SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }
TField* TDBDateEdit::Field() const { return FDataLink->Field(); }
bool TDBDateEdit::GetReadOnly() const { return FDataLink->ReadOnly(); }

void TDBDateEdit::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // When the bound data source is freed, the link lets go of it so it never keeps a pointer to a
  // destroyed source.
  if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource()) FDataLink->SetDataSource(nullptr);
}

void TDBDateEdit::Loaded() {
  inherited::Loaded();
  // At design time the loaded field is shown right away.
  if (ComponentState().Contains(csDesigning)) DataChange();
}

// --- The field and the text ---

void TDBDateEdit::DataChange() {
  // TFinally clears FShowing and the modified flag even on the early return or an exception, so
  // showing a value never counts as a user change.
  FShowing = true;
  TFinally Done([this] {
    FShowing = false;
    SetModified(false);
  });
  TField* F = Field();
  if (!F) {
    SetText("");
    return;
  }
  switch (F->DataType()) {
    case ftString:
    case ftWideString:
    case ftMemo:
    case ftBlob: SetText(F->Text()); break;
    case ftDate:
    // A null date field shows EmptyDate; field types not listed leave the text as it was.
    case ftDateTime: SetDate(F->IsNull() ? EmptyDate : F->AsDateTime()); break;
    default: break;
  }
}

void TDBDateEdit::UpdateData() {
  TField* F = Field();
  switch (F->DataType()) {
    case ftDate:
    case ftDateTime: {
      // An edit without a date clears the field (rather than writing 1899.12.30).
      TDateTime D = Date();
      if (D == EmptyDate) {
        F->Clear();
        break;
      }
      if (F->DataType() == ftDateTime && !F->IsNull()) {
        // The time of day the field had stays.
        TDateTime Old = F->AsDateTime();
        // Example: a new date of 45000.0 and an old value of 44990.75 give 45000 + 0.75 =
        // 45000.75, the new day at the old time. fabs keeps the fraction positive for values
        // before the base date: -1.25 gives 0.25.
        D = std::trunc(D) + std::fabs(Old - std::trunc(Old));
      }
      F->SetAsDateTime(D);
      break;
    }
    // A non-date field takes the edit's text as it stands.
    default: F->SetText(Text()); break;
  }
}

// Calls the base combo edit's setter, so only the control's own read-only state changes; this
// class's SetReadOnly would change the link's switch instead.
void TDBDateEdit::EditingChange() { TVxCustomComboEdit::SetReadOnly(FDataLink->ReadOnly()); }

void TDBDateEdit::Change() {
  inherited::Change();
  // Only user changes mark the link modified.
  if (!FShowing) FDataLink->SetModified();
}

void TDBDateEdit::Reset() {
  FDataLink->Reset();
  SelectAllIfDirect();
}

void TDBDateEdit::ApplyValue(const Variant& Value) {
  // Edit and UpdateRecord run only when the date differs, so choosing the same date does not put
  // the dataset into edit mode.
  bool Changed = DateOf(Value) != Date();
  if (Changed) FDataLink->Edit();
  inherited::ApplyValue(Value);
  if (Changed) FDataLink->UpdateRecord();
}

// --- Keys and focus ---

void TDBDateEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  // The dataset goes into edit mode before the text changes.
  if (Key == VK_DELETE || (Key == VK_INSERT && Shift.Contains(ssShift))) FDataLink->Edit();
  inherited::KeyDown(Key, Shift);
}

void TDBDateEdit::KeyPress(char& Key) {
  auto C = static_cast<unsigned char>(Key);
  // A printable character the field refuses is beeped and swallowed before the dataset is touched.
  if (C >= 32 && Field() && !Field()->IsValidChar(Key)) {
    MessageBeep();
    Key = 0;
    return;
  }
  // Backspace (8), the Ctrl+V (22) and Ctrl+X (24) codes and printable characters change the text,
  // so edit mode comes first.
  if (C == 8 || C == 22 || C == 24 || C >= 32) FDataLink->Edit();
  inherited::KeyPress(Key);
  // An Esc that the base class left unconsumed (Key still non-zero) gives the field's value back.
  if (C == 27 && Key != 0) {
    Reset();
    Key = 0;
  }
}

void TDBDateEdit::DoEnter() {
  // When the field cannot be modified, the underlying edit turns read-only on entry.
  if (!FDataLink->CanModify()) Perform(EM_SETREADONLY, 1);
  inherited::DoEnter();
}

void TDBDateEdit::CMExit(TMessage& Message) {
  if (!LeavingForCancel()) {
    // The typed date is checked before it is written: an invalid one never
    // reaches the record.
    ExitCheck();
    try {
      FDataLink->UpdateRecord();
    } catch (...) {
      // The form keeps the focus here.
      SelectAll();
      // The rethrow makes the exit fail after the text is selected.
      throw;
    }
  }
  // The date edit's own check is done.
  TVxCustomComboEdit::CMExit(Message);
}

void RegisterVxDbComboBoxClasses() { RegisterClasses({TDBDateEdit::StaticClass()}); }

}  // namespace vx
