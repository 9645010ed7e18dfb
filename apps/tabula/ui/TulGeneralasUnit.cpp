/*
 * Builds the generation dialog in code and passes its inputs to a TTulGeneralasEngine. The
 * constructor creates the header panel with its four labels and two buttons, then five hidden
 * input panels holding lookups over the periods or persons source; each lookup is recorded in
 * FLookups with the Memory field it writes and a label that shows the chosen code. Prepare must
 * come first: it stores the engine, shows the panels whose input the engine declares and fits the
 * height. FormShow opens the engine's tables, binds the list sources and loads the current inputs.
 * Each choice then writes Memory and re-runs ValidateData, which enables Indítás.
 */
#include "tabula/ui/TulGeneralasUnit.h"

#include "controls/VxDbComboBox.h"
#include "data/DataLink.h"
#include "data/DataSource.h"
#include "data/Field.h"
#include "datasets/MemoryDataSet.h"
#include "dbf/DbfNtx.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Exceptions.h"
#include "tabula/TulGeneralasEngine.h"
#include "tabula/ui/DialogParts.h"
#include "ui/DBCtrls.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace vx {

// InputChosen and SwitchClick stay private and unpublished; only the events set in the constructor
// reach them.
VX_CLASS_IMPL(TTulGeneralas) {
  P.Method("FormShow", &TTulGeneralas::FormShow);
  P.Method("Button1Click", &TTulGeneralas::Button1Click);
  P.Method("Button2Click", &TTulGeneralas::Button2Click);
  P.Method("ValidateData", &TTulGeneralas::ValidateData);
}

void RegisterTulGeneralasClasses() { RegisterClasses({TTulGeneralas::StaticClass()}); }

namespace {

TPanel* NewInputPanel(TForm* Form) {
  auto* P = new TPanel(Form);
  P->SetParent(Form);
  P->SetBevelOuter(bvNone);
  // Each input panel starts hidden at top 10000, below anything shown; Prepare sets that top again
  // when it shows a panel, to place it under those already shown.
  P->SetBounds(0, 10000, Form->ClientWidth(), 40);
  P->SetAlign(alTop);
  P->SetVisible(false);
  return P;
}

TButton* NewButton(TWinControl* Parent, TComponent* Owner, const char* Caption, int Top) {
  auto* B = new TButton(Owner);
  B->SetParent(Parent);
  B->SetCaption(Caption);
  // Every button sits at X 288 and is 75 wide, ending at 363 inside the 367-pixel client width;
  // Indítás is at top 0 and Bezárás at 32.
  B->SetBounds(288, Top, 75, 25);
  return B;
}

// The large "-" between the two lists of a range.
void NewDash(TPanel* Panel, TComponent* Owner, int X) {
  TLabel* L = NewDialogLabel(Panel, Owner, "-", X, 8);
  // The negative height sets a 21-pixel character height, the same as Label1.
  L->Font()->SetHeight(-21);
  L->Font()->SetStyle(TFontStyles{fsBold});
}

}  // namespace

TTulGeneralas::TTulGeneralas(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Nyomtatvány generálás");
  SetBorderStyle(bsDialog);
  SetClientWidth(367);
  SetClientHeight(302);
  SetPosition(poMainFormCenter);

  MemorySource = new TDataSource(this);
  BIdoszakSource = new TDataSource(this);
  SzemelySource = new TDataSource(this);

  Panel1 = new TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetAlign(alTop);
  // 97 pixels holds Label4 at top 78 with its text.
  Panel1->SetHeight(97);
  Label1 = NewDialogLabel(Panel1, this, "", 8, 4);
  Label1->Font()->SetHeight(-21);
  Label1->Font()->SetStyle(TFontStyles{fsBold});
  Label2 = NewDialogLabel(Panel1, this, "", 8, 34);
  Label2->Font()->SetHeight(-21);
  Label3 = NewDialogLabel(Panel1, this, "", 8, 62);
  Label4 = NewDialogLabel(Panel1, this, "", 8, 78);
  Button1 = NewButton(Panel1, this, "Indítás", 0);
  Button1->OnClick = TNotifyEvent::Method(this, &TTulGeneralas::Button1Click);
  Button2 = NewButton(Panel1, this, "Bezárás", 32);
  Button2->OnClick = TNotifyEvent::Method(this, &TTulGeneralas::Button2Click);

  // A lookup over a list source writing the input Field, with the chosen
  // code in a data text above it.
  auto NewLookup = [this](TPanel* Panel, TDataSource* List, const char* Key, const char* Field, int X, int Width) {
    auto* L = new TDBLookupComboBox(this);
    L->SetParent(Panel);
    L->SetBounds(X, 16, Width, 21);
    L->SetListSource(List);
    L->SetKeyField(Key);
    // Each lookup lists the field Nev of its source and keys on Key; the sources get their
    // datasets only in FormShow.
    L->SetListField("Nev");
    L->OnCloseUp = TNotifyEvent::Method(this, &TTulGeneralas::InputChosen);
    // Close-up and click both call InputChosen, so one choice may be handled twice; the second
    // call writes the same code again.
    L->OnClick = TNotifyEvent::Method(this, &TTulGeneralas::InputChosen);
    // The code label sits at top 1, over the list at top 16, and 2 pixels to its right.
    FLookups.push_back({L, Field, NewDialogLabel(Panel, this, "", X + 2, 1)});
    return L;
  };

  PanelIdoszak_TolIg = NewInputPanel(this);
  NewDialogLabel(PanelIdoszak_TolIg, this, "Időszak :", 8, 19);
  KIdoszakRange = NewLookup(PanelIdoszak_TolIg, BIdoszakSource, "Idoszak", "kIdoszak", 72, 130);
  NewDash(PanelIdoszak_TolIg, this, 208);
  // Both ends of the period range list BIdoszakSource; the start writes kIdoszak, the same field
  // as KIdoszak, so InputChosen keeps the two lookups in step.
  ZIdoszakRange = NewLookup(PanelIdoszak_TolIg, BIdoszakSource, "Idoszak", "zIdoszak", 222, 130);

  PanelIdoszak = NewInputPanel(this);
  NewDialogLabel(PanelIdoszak, this, "Időszak :", 8, 19);
  KIdoszak = NewLookup(PanelIdoszak, BIdoszakSource, "Idoszak", "kIdoszak", 72, 280);

  PanelTszam = NewInputPanel(this);
  NewDialogLabel(PanelTszam, this, "Neve :", 8, 19);
  KTszam = NewLookup(PanelTszam, SzemelySource, "Tszam", "kTszam", 72, 280);

  // The person range lists the persons too, so that it can be chosen here
  // and not only taken over from the previous key.
  PanelTszam_Tolig = NewInputPanel(this);
  NewDialogLabel(PanelTszam_Tolig, this, "Neve :", 8, 19);
  // The person range writes kTszam and zTszam; kTszam is shared with KTszam on PanelTszam.
  KTszamRange = NewLookup(PanelTszam_Tolig, SzemelySource, "TSzam", "kTszam", 72, 130);
  NewDash(PanelTszam_Tolig, this, 208);
  ZTszamRange = NewLookup(PanelTszam_Tolig, SzemelySource, "TSzam", "zTszam", 222, 130);

  PanelMuvisz = NewInputPanel(this);
  auto NewSwitch = [this](const char* Caption, int X, int Width) {
    auto* C = new TCheckBox(this);
    C->SetParent(PanelMuvisz);
    C->SetCaption(Caption);
    C->SetBounds(X, 0, Width, 17);
    // SwitchClick tells the two switches apart by pointer.
    C->OnClick = TNotifyEvent::Method(this, &TTulGeneralas::SwitchClick);
    return C;
  };
  Muviszban = NewSwitch("Munkaviszonyban", 8, 130);
  Muviszkivul = NewSwitch("Munkaviszonyon kívül", 150, 160);
  NewDialogLabel(PanelMuvisz, this, "Vizsgálat dátuma :", 8, 21);
  DBDateEdit1 = new TDBDateEdit(this);
  DBDateEdit1->SetParent(PanelMuvisz);
  DBDateEdit1->SetBounds(120, 17, 110, 21);
  DBDateEdit1->SetDataSource(MemorySource);
  DBDateEdit1->SetDataField("Muvisz");
  // The date edit writes Muvisz in Memory through MemorySource, and each change re-runs the
  // validation.
  DBDateEdit1->OnChange = TNotifyEvent::Method(this, &TTulGeneralas::ValidateData);

  OnShow = TNotifyEvent::Method(this, &TTulGeneralas::FormShow);
}

TTulGeneralas::~TTulGeneralas() = default;

void TTulGeneralas::Prepare(TTulGeneralasEngine& Engine) {
  FEngine = &Engine;
  Label1->SetCaption(Engine.KindLabel());
  const TTulInputs Inputs = Engine.InputFlags();
  const std::pair<TPanel*, TTulInput> Panels[] = {{PanelIdoszak_TolIg, tiIdoszakTolIg},
                                                  {PanelIdoszak, tiIdoszak},
                                                  {PanelTszam, tiTszam},
                                                  {PanelTszam_Tolig, tiTszamTolIg},
                                                  {PanelMuvisz, tiMuvisz}};
  // Each one shown goes under those before it.
  for (const auto& [Panel, Input] : Panels) {
    Panel->SetVisible(Inputs.Contains(Input));
    // Panels are walked in array order, so the shown ones stack as period range, period, person,
    // person range, date.
    if (Panel->Visible()) Panel->SetTop(10000);
  }
  // Panel1 and the visible input panels stacked, nothing more.
  int Height = 0;
  for (int I = 0; I < ControlCount(); ++I)
    if (TControl* C = Controls(I); C->Visible()) Height = std::max(Height, C->Top() + C->Height() + 2);
  SetClientHeight(Height);
  MemorySource->SetDataSet(&Engine.Memory());
}

void TTulGeneralas::FormShow(TObject*) {
  // The caption is changed only in delete mode; any other mode keeps the one set in the
  // constructor.
  if (FEngine->Mode() == tmDelete) SetCaption("Törlés");
  try {
    FEngine->OpenTables();
  } catch (const Exception&) {
    // Nothing can start; the dialog stays, to be closed with "Bezárás".
    Button1->SetEnabled(false);
    // The error goes to the application's handler; returning here leaves the lists unbound and the
    // inputs unloaded.
    Application()->HandleException(this);
    return;
  }
  Label2->SetCaption(FEngine->CompanyIdent());
  Label3->SetCaption(FEngine->XmlFolder());
  Label4->SetCaption(FEngine->ImpFolder());
  BIdoszakSource->SetDataSet(FEngine->Periods());
  SzemelySource->SetDataSet(FEngine->Persons());
  // The inputs are loaded after the sources are bound, so each SetKeyValue has the listed rows to
  // match against.
  ShowInputs();
  ValidateData(this);
}

void TTulGeneralas::ShowInputs() {
  TVxMemoryDataSet& Memory = FEngine->Memory();
  for (const TInputLookup& I : FLookups) {
    const std::string Code = Memory.FieldByName(I.Field)->AsString();
    // An empty code becomes a null Variant, which clears the lookup instead of looking up an empty
    // key.
    I.Lookup->SetKeyValue(Code.empty() ? Variant() : Variant(Code));
    I.Code->SetCaption(Code);
  }
  Muviszban->SetChecked(Memory.FieldByName("Muviszban")->AsBoolean());
  Muviszkivul->SetChecked(Memory.FieldByName("Muviszkivul")->AsBoolean());
}

void TTulGeneralas::InputChosen(TObject* Sender) {
  for (const TInputLookup& I : FLookups)
    if (I.Lookup == Sender) {
      const Variant& Key = I.Lookup->KeyValue();
      // A null key, when nothing is chosen, is stored as an empty string.
      const std::string Code = VarIsNull(Key) ? std::string() : Key.AsString();
      FEngine->Memory().FieldByName(I.Field)->SetAsString(Code);
      // The same input may show in two panels' lists (one visible).
      for (const TInputLookup& Other : FLookups)
        if (std::string(Other.Field) == I.Field) {
          Other.Code->SetCaption(Code);
          // The sender itself is skipped, as it already holds the key.
          if (Other.Lookup != I.Lookup) Other.Lookup->SetKeyValue(Key);
        }
    }
  // Validation runs even when Sender is not in FLookups.
  ValidateData(Sender);
}

void TTulGeneralas::SwitchClick(TObject* Sender) {
  // The static cast holds only because SwitchClick is hooked to the two switches alone.
  auto* Box = static_cast<TCheckBox*>(Sender);
  FEngine->Memory().FieldByName(Box == Muviszban ? "Muviszban" : "Muviszkivul")->SetAsBoolean(Box->Checked());
}

void TTulGeneralas::ValidateData(TObject*) { Button1->SetEnabled(FEngine->ValidateData()); }

void TTulGeneralas::Button1Click(TObject*) {
  // The date typed last reaches the inputs before the key is made.
  if (PanelMuvisz->Visible()) DBDateEdit1->DataLink()->UpdateRecord();
  // The dialog closes only when Start reports true; otherwise it stays open for another try.
  if (FEngine->Start()) Close();
}

void TTulGeneralas::Button2Click(TObject*) {
  // The engine is stopped before the dialog closes.
  FEngine->Stop();
  Close();
}

}  // namespace vx
