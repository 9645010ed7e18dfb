// TTulGeneralas: the generation and delete dialog "Nyomtatvány generálás"
// ("Törlés" in delete mode). It shows the kind, the company and the two
// output folders, one input panel for each input the kind declares (the
// periods from bIdoszak, the persons from Szemely, the examination date with
// its two switches), and starts the chain of the kind's generator or delete
// programs with "Indítás".
//
// The dialog is thin over the run's engine (tabula/TulGeneralasEngine.h),
// which the main window makes, prepares and sets the mode of, and reads the
// key of after the dialog has gone:
//   Engine = Model.NewGeneration(); Engine->SetMode(...);
//   Dialog->Prepare(*Engine); Dialog->ShowModal(); Engine->BuildKey().
// The inputs live in the engine's Memory: the lookups and switches write
// their fields, the date edit is bound to Muvisz.
//
// A failure to open the tables leaves "Indítás" disabled and goes to the
// application's message box; the dialog can still be closed. An error of a
// run (a program that cannot start, the XML export) reaches the
// application's handler too, and the dialog stays open.
//
// Main thread only.
#pragma once

#include "ui/Forms.h"

namespace vx {

class TButton;
class TCheckBox;
class TDataSource;
class TDBDateEdit;
class TDBLookupComboBox;
class TLabel;
class TPanel;
class TTulGeneralasEngine;

class TTulGeneralas : public TForm {
  VX_CLASS(TTulGeneralas, TForm)

 public:
  explicit TTulGeneralas(TComponent* AOwner);
  ~TTulGeneralas() override;

  TPanel* Panel1 = nullptr;
  TLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
  TButton* Button1 = nullptr;  // "Indítás"
  TButton* Button2 = nullptr;  // "Bezárás"
  TPanel* PanelIdoszak_TolIg = nullptr;
  TDBLookupComboBox *KIdoszakRange = nullptr, *ZIdoszakRange = nullptr;
  TPanel* PanelIdoszak = nullptr;
  TDBLookupComboBox* KIdoszak = nullptr;
  TPanel* PanelTszam = nullptr;
  TDBLookupComboBox* KTszam = nullptr;
  TPanel* PanelTszam_Tolig = nullptr;
  TDBLookupComboBox *KTszamRange = nullptr, *ZTszamRange = nullptr;
  TPanel* PanelMuvisz = nullptr;
  TCheckBox *Muviszban = nullptr, *Muviszkivul = nullptr;
  TDBDateEdit* DBDateEdit1 = nullptr;
  TDataSource *MemorySource = nullptr, *BIdoszakSource = nullptr, *SzemelySource = nullptr;

  // The engine of the run (prepared, its mode set; not owned): the kind's
  // identifier, the input panels and the dialog's height.
  void Prepare(TTulGeneralasEngine& Engine);
  TTulGeneralasEngine& Engine() const { return *FEngine; }

  // Handlers.
  void FormShow(TObject* Sender);
  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);
  void ValidateData(TObject* Sender);

 private:
  // The lookups and switches take the inputs' values (after OpenTables).
  void ShowInputs();
  void InputChosen(TObject* Sender);
  void SwitchClick(TObject* Sender);

  TTulGeneralasEngine* FEngine = nullptr;
  // The code each lookup writes and its data text above the list.
  struct TInputLookup {
    TDBLookupComboBox* Lookup;
    const char* Field;
    TLabel* Code;
  };
  std::vector<TInputLookup> FLookups;
};

void RegisterTulGeneralasClasses();

}  // namespace vx
