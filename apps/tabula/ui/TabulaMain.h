// TTabulaForm: Tabula's main window. A toolbar with the form-kind lookup,
// the company list and the buttons (generation, settings and function menu,
// print, the two hand-overs, the export menu, deletion); on the left the
// instances of the kind, the items of the instance and, for a kind with a
// joined kind, the joined instance's items; on the right the form file's
// pages of the shown item, in the scroll box Box.
//
// The window is thin over the engine (tabula/TabulaModel.h), which opens the
// tables, decides which form file and which item the pages show, answers
// the pages' value callbacks and says what the buttons offer. The window
// reads every table and writes none.
//
// A form file may hold only the 13 classes of the tax-form pages; a damaged
// file, or one that names another class, leaves the box with the error text
// and the error goes on to the application's message box; the window keeps
// working. Errors of the handlers are not caught: they reach the
// application's default handler. When a company's tables cannot be opened
// (at start too), the pages show no values and every action that needs
// the data is disabled until a company whose tables open is chosen.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/DataSet.h"
#include "ui/Forms.h"

namespace vx {

class TComboBox;
class TDBLookupComboBox;
class TGroupBox;
class TMenuItem;
class TNyPageControl;
class TPanel;
class TPopupMenu;
class TSaveDialog;
class TScrollBox;
class TSpeedButton;
class TSplitter;
class TTabulaModel;
class TToolBar;
class TVxDBGrid;
class TVxPopupButton;

// The data grid of the window's three lists.
using TTabulaGrid = TVxDBGrid;

class TTabulaForm : public TForm {
  VX_CLASS(TTabulaForm, TForm)

 public:
  explicit TTabulaForm(TComponent* AOwner);
  ~TTabulaForm() override;

  TToolBar* ToolBar1 = nullptr;
  TDBLookupComboBox* NyVanyLookup = nullptr;
  TComboBox* CegCombo = nullptr;
  TSpeedButton* GenClick = nullptr;
  TVxPopupButton* VxPopupButton1 = nullptr;
  TSpeedButton* PrinterClick = nullptr;
  TSpeedButton* SendClick = nullptr;
  TSpeedButton* SendClick2 = nullptr;
  TVxPopupButton* ExportClick = nullptr;
  TSpeedButton* DelClick = nullptr;
  TPanel* Panel1 = nullptr;
  TTabulaGrid* VxDbGrid1 = nullptr;
  TTabulaGrid* VxDbGrid2 = nullptr;
  TGroupBox* GroupBox1 = nullptr;
  TTabulaGrid* VxDbGrid3 = nullptr;
  TSplitter *Splitter1 = nullptr, *Splitter2 = nullptr, *Splitter3 = nullptr;
  TScrollBox* Box = nullptr;
  TPopupMenu* ExportMenu = nullptr;
  TPopupMenu* SetupMenu = nullptr;
  TSaveDialog* SaveDialog = nullptr;

  TTabulaModel& Model() const { return *FModel; }
  // Every page control of the loaded form file.
  const std::vector<TNyPageControl*>& PageControls() const { return FPageControls; }
  // The text the box shows when the form file could not be read (else empty).
  const std::string& FormFileError() const { return FFormFileError; }

  // Handlers.
  void FormShow(TObject* Sender);
  void NyVanyLookupCloseUp(TObject* Sender);
  void CegComboChange(TObject* Sender);
  void NyVanyAfterScroll(TDataSet* DataSet);
  void GenClickClick(TObject* Sender);
  void SetupClickClick(TObject* Sender);
  void VxDbGrid2Enter(TObject* Sender);
  void VxDbGrid3Enter(TObject* Sender);
  void RefreshTulDat(TDataSet* DataSet);
  void ItemAfterScroll(TDataSet* DataSet);
  void InstanceAfterScroll(TDataSet* DataSet);
  void FuncMenuClick(TObject* Sender);
  void XmlExportClick(TObject* Sender);
  void XmlExportCopyClick(TObject* Sender);
  void ImpExportClick(TObject* Sender);
  void ImpExportCopyClick(TObject* Sender);
  void SendAbevClick(TObject* Sender);
  void SendAbevJavaClick(TObject* Sender);
  void PrinterClickClick(TObject* Sender);

  // Operations.
  void OpenDataTables();
  void RefreshButtons();
  void LoadFormFile();
  void HookPageControls(TWinControl* Parent);
  void ShowCurrentItem();
  // Writes the window's layout to the settings (also done when the window goes).
  void SaveLayout();

 private:
  void AfterTablesOpened();
  // Opens tables through Open, then shows the current item; when they
  // cannot open, the window shows no data and the error goes on.
  void ReopenTables(const std::function<void()>& Open);
  void ShowWithoutData();
  void RegisterPageClasses();
  void InvalidatePages();
  void RestoreLayout();
  void FormDestroy(TObject* Sender);
  void ReadFormFile(const std::string& Path);
  void ShowFormFileError(const std::string& Text);
  void ExportCopy(const char* ValueName, bool Xml);
  bool HasKinds() const;
  // Kinds and the company's tables: what the exports and the print need.
  bool HasData() const;

  std::unique_ptr<TTabulaModel> FModel;
  std::vector<TNyPageControl*> FPageControls;
  std::string FFormFileError;
  bool FLayoutSaved = false;
};

void RegisterTabulaMainClasses();

// What the program's windows need of the process, installed once at its
// start: an error that reaches the application's handler is shown with
// the text ReportedErrorText gives it (tabula/TabulaTables.h).
void InstallTabulaUi();

}  // namespace vx
