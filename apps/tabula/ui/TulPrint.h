// TTulPrintForm: the print dialog "Nyomtatás" of the form pages. On the
// right the printable pages of the loaded form file (a dynamic page with its
// number of copies), on the left the items of the instance; the copies, and
// whether all chosen items go into one print job. "Nyomtatás" steps the item
// dataset through the chosen items (the main window shows each one, all its
// sheets loaded) and prints the chosen pages of each, a dynamic page once per
// copy with that copy's values; "Üres nyomtatás" prints the chosen pages of
// the shown item without values.
//
// Pages are printed through the control printer (controls/VxPrintCtrls.h)
// on the global printer, with the print settings of Tabula's key (colours,
// pages per sheet, margins). The chosen pages are found by the page panels
// the list was made of, so that two sheets of the same caption stay apart;
// the number of copies is given to the printer before every job.
//
// A print error ends the print: a job that is open is closed, the item
// dataset goes back to its record, and the error reaches the application's
// handler.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Forms.h"

namespace vx {

class TBitBtn;
class TDataSet;
class TGroupBox;
class TLabel;
class TPCtrlItem;
class TProgressBar;
class TSpeedButton;
class TSpinEdit;
class TVxCheckBox;
class TVxChecklistBox;
class TVxPrintCtrls;

class TTulPrintForm : public TForm {
  VX_CLASS(TTulPrintForm, TForm)

 public:
  explicit TTulPrintForm(TComponent* AOwner);
  ~TTulPrintForm() override;

  TLabel *Label1 = nullptr, *Label2 = nullptr;
  TGroupBox* GroupBox1 = nullptr;  // " Lapok "
  TVxChecklistBox* CheckList = nullptr;
  TBitBtn *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn8 = nullptr;  // Mind, Egy sem, Csere
  TProgressBar* Progress = nullptr;
  TSpeedButton* SpeedButton1 = nullptr;  // printer set-up
  TSpinEdit* SpinEdit1 = nullptr;        // copies
  TVxCheckBox* Lapdobas = nullptr;       // "Egy csomagban nyomtat"
  TGroupBox* GroupBox2 = nullptr;        // " Nyomtatványok "
  TVxChecklistBox* CheckList2 = nullptr;
  TBitBtn *BitBtn5 = nullptr, *BitBtn6 = nullptr, *BitBtn7 = nullptr;  // Mind, Egy sem, Csere
  TBitBtn* BitBtn3 = nullptr;  // "Nyomtatás"
  TBitBtn* BitBtn4 = nullptr;  // "Mégsem"
  TBitBtn* BitBtn9 = nullptr;  // "Üres nyomtatás"

  // The title shown and given to every print job.
  void SetTitle(const std::string& Text);
  const std::string& Title() const { return FTitle; }
  // The dataset whose records are the items (the main window's active item
  // table); its AfterScroll shows the item.
  void SetItemData(TDataSet* DataSet) { FItemData = DataSet; }
  // 2: the items are listed and printed.
  void SetMode(int Mode);
  // The main window's blank values switched on (true) or off, the current
  // item shown again.
  std::function<void(bool Blank)> OnBlankValues;

  // Handlers.
  void FormShow(TObject* Sender);
  void BitBtn3Click(TObject* Sender);
  void BitBtn9Click(TObject* Sender);
  void PrinterSetupClickClick(TObject* Sender);

  // Operations.
  void PrintForms();
  void PrintPages();
  void SetupPrinter(TVxPrintCtrls& Printer);
  void AddPageItems(TVxPrintCtrls& Printer);

 private:
  void ListItems();
  void ItemBeforePrint(TObject* Item);
  void ItemAfterPrint(TObject* Item);
  // Before a job: the printer's copies from SpinEdit1.
  void SetCopies();

  std::string FTitle;
  TDataSet* FItemData = nullptr;
  int FMode = 0;
  // The page panels of the page list's entries, in list order.
  std::vector<const TObject*> FPages;
};

void RegisterTulPrintClasses();

}  // namespace vx
