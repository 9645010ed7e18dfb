// TTabulaSetup: the settings dialog "Tabula paraméterek". It edits the
// settings of Tabula's key (tabula/TabulaSetup.h): the XML and IMP output
// folders, the ABEV and ABEVJava programs, the print switches, pages per
// sheet and the four print margins, and the two identifier switches of the
// form pages (these only for this run: they are not stored).
//
// OK writes the settings; every close, OK or Cancel, sets the identifier
// switches as the dialog shows them (without repainting) and frees the
// dialog.
#pragma once

#include "ui/Forms.h"

namespace vx {

class TBitBtn;
class TCheckBox;
class TGroupBox;
class TSpinEdit;
class TVxFilenameEdit;
class TVxFolderEdit;

class TTabulaSetup : public TForm {
  VX_CLASS(TTabulaSetup, TForm)

 public:
  explicit TTabulaSetup(TComponent* AOwner);

  TVxFolderEdit* XmlEdit = nullptr;
  TVxFolderEdit* ImpEdit = nullptr;
  TVxFilenameEdit* AbevEdit = nullptr;
  TVxFilenameEdit* JavaEdit = nullptr;
  TCheckBox* CheckBox2 = nullptr;  // "Fekete fehér nyomtatás"
  TCheckBox* CheckBox1 = nullptr;  // "Blokkok háttérszín nyomtatás"
  TSpinEdit* SpinEdit1 = nullptr;  // pages per sheet
  TCheckBox* CheckBox3 = nullptr;  // identifiers on the screen
  TCheckBox* CheckBox4 = nullptr;  // identifiers in print
  TGroupBox* GroupBox1 = nullptr;
  TSpinEdit *SpinEdit2 = nullptr, *SpinEdit3 = nullptr, *SpinEdit4 = nullptr, *SpinEdit5 = nullptr;
  TBitBtn* BitBtn1 = nullptr;  // OK
  TBitBtn* BitBtn2 = nullptr;  // Cancel

  void FormCreate(TObject* Sender);
  void BitBtn1Click(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
};

void RegisterTabulaSetupClasses();

}  // namespace vx
