// The data-aware date edit TDBDateEdit: a date edit (VxToolEdit.h) bound to
// a field of a dataset's current record through a field data link.
//
// It shows the field (a date or date-time field as a date, a text field as
// its edit text), puts the dataset into edit mode when the user starts
// changing it, and writes the record when it is left; Esc gives the field's
// value back. A date-time field keeps its time of day when a new date is
// chosen; an edit without a date clears a date field. Leaving for a Cancel
// button, or closing the form with Cancel, neither writes the record nor
// checks the date: a dialog can always be cancelled.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "controls/VxToolEdit.h"

namespace vx {

class TDataSource;
class TField;
class TFieldDataLink;

class TDBDateEdit : public TVxDateEdit {
  VX_CLASS(TDBDateEdit, TVxDateEdit)

 public:
  explicit TDBDateEdit(TComponent* AOwner);
  ~TDBDateEdit() override;

  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* Value);
  const std::string& DataField() const;
  void SetDataField(const std::string& Value);
  // The data link's read-only switch.
  bool ReadOnly() const;
  void SetReadOnly(bool Value);
  // The bound field (nullptr when there is none).
  TField* Field() const;
  TFieldDataLink* DataLink() const { return FDataLink.get(); }
  // Gives the field's value back and selects the text when DirectInput.
  void Reset() override;

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void ApplyValue(const Variant& Value) override;
  bool GetReadOnly() const override;
  void Change() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void DoEnter() override;
  void CMExit(TMessage& Message) override;

 private:
  void DataChange();
  void EditingChange();
  void UpdateData();
  std::unique_ptr<TFieldDataLink> FDataLink;
  bool FShowing = false;  // the field's value is being shown
};

// Registers TDBDateEdit by name, for form files.
void RegisterVxDbComboBoxClasses();

}  // namespace vx
