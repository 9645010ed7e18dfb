// The control printer TVxPrintCtrls: prints the on-screen image of window
// controls, one to four a sheet. Each listed control is painted into a
// bitmap in the paint-copy state (so it draws its print colours and printed
// identifiers), stamped with the print time, turned a quarter when its
// orientation differs from the printer's, scaled and placed inside the
// margins (ui/Printers.h's global Printer(), in printer pixels).
//
// While a job runs the print colour styles are the printer's FrontColor and
// BackGroundColor; EndPrint puts the styles of before back.
//
// Main thread only.
#pragma once

#include <string>

#include "controls/PrintLayout.h"
#include "controls/VxColors.h"
#include "rtl/Collection.h"
#include "ui/Printers.h"

namespace vx {

class TVxPrintCtrls;

// One control to print.
class TPCtrlItem : public TCollectionItem {
  VX_CLASS(TPCtrlItem, TCollectionItem)

 public:
  explicit TPCtrlItem(TCollection* Collection);
  ~TPCtrlItem() override;
  void Assign(TPersistent* Source) override;

  // The control; the printer hears when it is freed and the item then names none.
  TWinControl* Control() const { return FControl; }
  void SetControl(TWinControl* Value);
  // The orientation the control's image is meant for.
  TPrinterOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TPrinterOrientation Value) { FOrientation = Value; }
  TPrintScale PrintScale() const { return FPrintScale; }
  void SetPrintScale(TPrintScale Value) { FPrintScale = Value; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value) { FAlignment = Value; }
  int Tag() const { return FTag; }
  void SetTag(int Value) { FTag = Value; }
  TPrintLayout Layout() const { return FLayout; }
  void SetLayout(TPrintLayout Value) { FLayout = Value; }

  // Fired with the item as sender around its printing.
  TNotifyEvent OnBeforePrint;
  TNotifyEvent OnAfterPrint;

  TVxPrintCtrls* PrintCtrls() const;

 private:
  friend class TVxPrintCtrls;
  TWinControl* FControl = nullptr;
  TPrinterOrientation FOrientation = poPortrait;
  TPrintScale FPrintScale = poProportional;
  TAlignment FAlignment = taLeftJustify;
  int FTag = 0;
  TPrintLayout FLayout = plTop;
};

class TPCtrls : public TOwnedCollection {
  VX_CLASS(TPCtrls, TOwnedCollection)

 public:
  explicit TPCtrls(TVxPrintCtrls* Owner);
  TPCtrlItem* Items(int Index) const { return static_cast<TPCtrlItem*>(TCollection::Items(Index)); }
};

class TVxPrintCtrls : public TComponent {
  VX_CLASS(TVxPrintCtrls, TComponent)

 public:
  explicit TVxPrintCtrls(TComponent* AOwner);
  ~TVxPrintCtrls() override;

  // Controls a sheet: 1 to 4 (other values are brought into that range).
  int CtrlPerPage() const { return FCtrlPerPage; }
  void SetCtrlPerPage(int Value);
  // The job's name in the spooler.
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }
  // Margins in millimetres (each side lies one millimetre further in).
  int LeftMargo() const { return FMargins.Left; }
  void SetLeftMargo(int Value) { FMargins.Left = Value; }
  int RightMargo() const { return FMargins.Right; }
  void SetRightMargo(int Value) { FMargins.Right = Value; }
  int TopMargo() const { return FMargins.Top; }
  void SetTopMargo(int Value) { FMargins.Top = Value; }
  int BottomMargo() const { return FMargins.Bottom; }
  void SetBottomMargo(int Value) { FMargins.Bottom = Value; }
  // Stamp "Nyomtatva : " and the print time on each image.
  bool PrintingDate() const { return FPrintingDate; }
  void SetPrintingDate(bool Value) { FPrintingDate = Value; }
  TVxColorStyle FrontColor() const { return FFrontColor; }
  void SetFrontColor(TVxColorStyle Value) { FFrontColor = Value; }
  TVxColorStyle BackGroundColor() const { return FBackGroundColor; }
  void SetBackGroundColor(TVxColorStyle Value) { FBackGroundColor = Value; }
  TPCtrls* Items() const { return FItems.get(); }
  void SetItems(TPCtrls* Value) { FItems->Assign(Value); }

  // A new item at the end.
  TPCtrlItem* Add();
  // BeginPrint, PrintItems, EndPrint; the job is ended and the styles put
  // back also when printing fails, and the error reaches the caller.
  void Print();
  // Saves the print colour styles and sets the printer's, names the job
  // and starts it. When the job cannot start, the styles are put back.
  void BeginPrint();
  // Ends the job and puts the saved styles back (also when ending fails).
  void EndPrint();
  void NewPage();
  // Prints every item in order, starting a new sheet after each
  // CtrlPerPage items. An item without a control leaves its slot empty.
  void PrintItems();

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TPCtrlItem;
  void PrintItem(TPCtrlItem* Item, int Index);
  void ControlChanged(TWinControl* Old, TWinControl* New);

  int FCtrlPerPage = 1;
  std::string FTitle;
  TPrintMargins FMargins;
  bool FPrintingDate = true;
  TVxColorStyle FFrontColor = csColor;
  TVxColorStyle FBackGroundColor = csColor;
  std::unique_ptr<TPCtrls> FItems;
};

// The stamp the control printer writes on each image: "Nyomtatva : " and
// the time as "yyyy:mm:dd hh:pp" (rtl's clock), in a canvas's default font
// on white, flush with the image's bottom-right corner.
void StampPrintTime(TBitmap* Image);

// A bitmap of the control's size, filled with its brush, with the control
// and its children painted on it in the paint-copy state.
std::unique_ptr<TBitmap> ControlImage(TWinControl* Control);

}  // namespace vx
