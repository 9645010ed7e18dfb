/*
 * Runs the chosen sets one after another on the TVxThreadSave worker and shows their progress.
 * AddRow adds a row per set (a label, folder and file name edits, a bar), FormShow fills the rows
 * from the loaded sets, and the Mentés button trims the worker's sets to the chosen ones, checks
 * them and starts the first row. Worker events reach the window only through OnUi, queued for the
 * main thread. Each finished set moves FRowIndex to the next row; after the last, the worker is
 * stopped, failures are reported and the window closes. FClosing, FRunning and FWorkerEnded tie
 * stopping, closing and destruction together.
 */
#include "arkiva/ui/BackupRunUnit.h"

#include <chrono>

#include "arkiva/SetRules.h"
#include "arkiva/VxShutDownWin.h"
#include "arkiva/VxThreadSave.h"
#include "arkiva/ui/VxEdit.h"
#include "arkiva/ui/VxProgress.h"
#include "arkiva/ui/VxTargetFolderEdit.h"
#include "controls/VxControls.h"
#include "controls/VxStdCtrls.h"
#include "controls/VxToolEdit.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/FilePaths.h"
#include "rtl/ProgramPath.h"
#include "rtl/Thread.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"

namespace vx {

// Registers the handlers under their names, beside the events wired in code.
VX_CLASS_IMPL(TBackupRun) {
  P.Method("FormShow", &TBackupRun::FormShow);
  P.Method("EditChange", &TBackupRun::EditChange);
  P.Method("SpeedButton1Click", &TBackupRun::SpeedButton1Click);
  P.Method("SpeedButton2Click", &TBackupRun::SpeedButton2Click);
  P.Method("SpeedButton3Click", &TBackupRun::SpeedButton3Click);
  P.Method("VxProgressBar1Text", &TBackupRun::VxProgressBar1Text);
}

namespace {

// The look of the bars: text on in black, the filled part a vertical
// gradient from the highlight through the window colour to the highlight.
void StyleBar(TVxProgressBar* Bar) {
  Bar->SetTextShow(true);
  Bar->SetTextForeColor(clBlack);
  Bar->SetTextBackColor(clBlack);
  Bar->SetDashFore(false);
  Bar->BarFore()->SetStyle(gsGradient3);
  Bar->BarFore()->SetOrientation(goVertical);
  Bar->BarFore()->SetColor1(clHighlight);
  Bar->BarFore()->SetColor2(clWindow);
  Bar->BarFore()->SetColor3(clHighlight);
}

TVxSpeedButton* NewButton(TWinControl* Parent, const char* Caption, int Left, TNotifyEvent Click) {
  auto* B = new TVxSpeedButton(Parent);
  B->SetParent(Parent);
  B->SetCaption(Caption);
  // All buttons share the panel row at y 36 and are 100 wide; the constructor places them at x 8,
  // 112 and 216.
  B->SetBounds(Left, 36, 100, 25);
  B->OnClick = std::move(Click);
  return B;
}

}  // namespace

TBackupRun::TBackupRun(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Mentés");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biMinimize, biMaximize});
  SetPosition(poOwnerFormCenter);
  SetClientSize(500, 90);
  // AddRow grows the height per row; the cap stops it at 500, and the client-aligned scroll box
  // takes the rest.
  Constraints()->SetMaxHeight(500);

  Panel1 = new TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetAlign(alBottom);
  Panel1->SetHeight(67);
  Panel1->SetBevelInner(bvLowered);
  Panel1->SetBevelOuter(bvLowered);
  Panel1->SetCaption("");

  ScrollBox1 = new TScrollBox(this);
  ScrollBox1->SetParent(this);
  ScrollBox1->SetAlign(alClient);

  VxCheckBox1 = new TVxCheckBox(this);
  VxCheckBox1->SetParent(Panel1);
  VxCheckBox1->SetBounds(8, 8, 300, 17);
  VxCheckBox1->SetCaption("Mentés után a számítógép leállítása");

  SpeedButton1 = NewButton(Panel1, "Mentés", 8, TNotifyEvent::Method(this, &TBackupRun::SpeedButton1Click));
  SpeedButton2 = NewButton(Panel1, "Mégsem", 112, TNotifyEvent::Method(this, &TBackupRun::SpeedButton2Click));
  SpeedButton3 = NewButton(Panel1, "Megszakítás", 216, TNotifyEvent::Method(this, &TBackupRun::SpeedButton3Click));
  // Megszakítás is enabled only once a run starts.
  SpeedButton3->SetEnabled(false);

  // The bottom bar follows the current file; each row's own bar follows its set's total.
  VxProgressBar1 = new TVxProgressBar(this);
  VxProgressBar1->SetParent(this);
  VxProgressBar1->SetAlign(alBottom);
  VxProgressBar1->SetHeight(19);
  StyleBar(VxProgressBar1);
  VxProgressBar1->SetMax(100);
  VxProgressBar1->OnText = TVxProgressTextEvent::Method(this, &TBackupRun::VxProgressBar1Text);

  Save = new TVxThreadSave(this);
  VxShutDownWin1 = new TVxShutDownWin(this);
  // Shutdown powers off without forcing, even when a program hangs.
  VxShutDownWin1->SetShutDownType(sdtPowerOff);
  VxShutDownWin1->SetForce(false);
  VxShutDownWin1->SetForceIfHung(false);
  // Wired once here; the worker is started only by Save->Resume in SpeedButton1Click.
  WireWorker();
  OnShow = TNotifyEvent::Method(this, &TBackupRun::FormShow);
}

TBackupRun::~TBackupRun() {
  // The worker's handlers use this window, and so do the updates they
  // queued: the worker ends first (a run still going is stopped, as an abort
  // would), the updates that run meanwhile do nothing, and those not run
  // yet are taken back.
  FDestroying = true;
  // Only a started run whose worker has not ended needs stopping; FRunning stays false when the
  // window closes before Mentés.
  if (FRunning && !FWorkerEnded) Save->Stop();
  Save->EndThread();
  TThread::RemoveQueuedEvents(this);
}

// Each update is queued with this window as owner, so the destructor can remove it. One that runs
// after destruction began sees FDestroying and does nothing.
void TBackupRun::OnUi(std::function<void()> Update) {
  TThread::Queue(this, [this, Update = std::move(Update)] {
    if (!FDestroying) Update();
  });
}

// Null when FRowIndex is out of range, e.g. once NextRow has moved past the last row; every queued
// update checks for this.
TBackupRun::TRow* TBackupRun::RunningRow() {
  return FRowIndex >= 0 && FRowIndex < static_cast<int>(FRows.size()) ? &FRows[FRowIndex] : nullptr;
}

TVxProgressBar* TBackupRun::RunningBar() {
  TRow* R = RunningRow();
  return R ? R->Bar : nullptr;
}

void TBackupRun::WireWorker() {
  // Each handler copies what it needs from the running set at once: the set
  // object is freed right after the run.
  // A set that runs elsewhere: its run waits, and the bottom bar says so
  // until the run begins.
  Save->OnWaitBackup = [this](TObject*, TVxThreadActiveTask*) {
    OnUi([this] {
      FCurrentText = "Várakozás: ez a mentés már fut";
      VxProgressBar1->Invalidate();
    });
  };
  Save->OnBeforeBackup = [this](TObject*, TVxThreadActiveTask*) {
    OnUi([this] {
      FCurrentText.clear();
      VxProgressBar1->Invalidate();
    });
  };
  Save->OnBeforeSave = [this](TObject*, TVxThreadActiveTask* T) {
    // The set's total is read now, and only the number travels to the queued update.
    int64_t Max = T->Total.Max;
    OnUi([this, Max] {
      if (auto* Bar = RunningBar()) Bar->SetMax(Max);
    });
  };
  Save->OnBeforeAddFile = [this](TObject*, TVxThreadActiveTask* T) {
    // The name and size are copied into the update, since the task's Current fields change with
    // the next file.
    std::string Name = T->Current.Name;
    int64_t Max = T->Current.Max;
    OnUi([this, Name, Max] {
      FCurrentText = Name;
      VxProgressBar1->SetMax(Max);
      VxProgressBar1->SetPosition(0);
    });
  };
  // Shared by the during and after events of a file: the row bar follows the set's total position,
  // the bottom bar the file's own.
  auto AddFileProgress = [this](TObject*, TVxThreadActiveTask* T) {
    int64_t Total = T->Total.Position, Current = T->Current.Position;
    OnUi([this, Total, Current] {
      if (auto* Bar = RunningBar()) Bar->SetPosition(Total);
      VxProgressBar1->SetPosition(Current);
    });
  };
  Save->OnActionAddFile = AddFileProgress;
  Save->OnAfterAddFile = AddFileProgress;
  // Copy and duplicate restart both bars at zero and give the row bar the copy's size as its
  // maximum, with a prefix naming the step.
  auto BeforeCopy = [this](const char* Prefix) {
    return [this, Prefix](TObject*, TVxThreadActiveTask* T) {
      int64_t Max = T->Current.Max;
      OnUi([this, Prefix, Max] {
        VxProgressBar1->SetPosition(0);
        if (auto* Bar = RunningBar()) {
          Bar->SetPosition(0);
          Bar->SetMax(Max);
          Bar->SetTextPrefix(Prefix);
        }
      });
    };
  };
  Save->OnBeforeCopy = BeforeCopy("Copy ");
  Save->OnBeforeDuplicate = BeforeCopy("Duplicate ");
  // Only the row bar moves during a copy or duplicate.
  auto CopyProgress = [this](TObject*, TVxThreadActiveTask* T) {
    int64_t Position = T->Current.Position;
    OnUi([this, Position] {
      if (auto* Bar = RunningBar()) Bar->SetPosition(Position);
    });
  };
  Save->OnActionCopy = CopyProgress;
  Save->OnActionDuplicate = CopyProgress;
  // Fills the row bar to its maximum when the copy ends.
  auto CopyDone = [this](TObject*, TVxThreadActiveTask* T) {
    int64_t Max = T->Current.Max;
    OnUi([this, Max] {
      if (auto* Bar = RunningBar()) Bar->SetPosition(Max);
    });
  };
  Save->OnAfterCopy = CopyDone;
  Save->OnAfterDuplicate = CopyDone;
  // Only a set's first error is kept for the final report; later ones are dropped.
  Save->OnErrorEvent = [this](TObject*, const std::string& Text) {
    OnUi([this, Text] {
      if (TRow* R = RunningRow(); R && R->FirstError.empty()) R->FirstError = Text;
    });
  };
  Save->OnAfterBackup = [this](TObject*, TVxThreadActiveTask* T) {
    // Any status other than "Ok" counts as stopped, but after an abort (FClosing) the set is not
    // marked failed.
    bool Stopped = T->Status != "Ok";
    OnUi([this, Stopped, Errors = T->AfterActionErrors] {
      if (TRow* R = RunningRow()) {
        if (Stopped && !FClosing) R->Failed = true;
        R->AfterActionErrors = Errors;
      }
      // Each finished set advances the run, whether it succeeded or not.
      NextRow();
    });
  };
  // Set directly by the worker when it ends; StopRun's wait loop and the destructor read it.
  Save->OnTerminate = [this](TObject*) { FWorkerEnded = true; };
}

// Must come before AddRow, which looks each set up in what this loads.
void TBackupRun::LoadSets(const std::string& XmlPath) {
  FXmlPath = XmlPath;
  Save->LoadFromFile(XmlPath);
}

void TBackupRun::AddRow(const std::string& SetName) {
  TVxThreadSaveTask* Task = Save->Saving()->FindTask(SetName);
  // Raises for a set that the loaded file lacks, before any control is made.
  if (!Task) throw Exception(SetNotInFileMessage(SetName));
  // Rows are 22 pixels apart: e.g. the third row (index 2) has Top 44, its label at y 52 and its
  // edits at y 45.
  int Top = static_cast<int>(FRows.size()) * 22;
  TRow Row{SetName, new TVxLabel(this), new TVxTargetFolderEdit(this), new TVxEdit(this), new TVxProgressBar(this),
           Task->DefineOutput()->PackMode() == tmCopy, false, {}, {}};
  Row.Label->SetParent(ScrollBox1);
  Row.Label->SetBounds(1, Top + 8, 110, 13);
  Row.Label->SetCaption(SetName);
  // Both edits start empty; FormShow fills them, and any change re-checks readiness.
  for (TCustomEdit* E : {static_cast<TCustomEdit*>(Row.Folder), static_cast<TCustomEdit*>(Row.FileName)}) {
    E->SetParent(ScrollBox1);
    E->SetCtl3D(false);
    E->SetText("");
    E->OnChange = TNotifyEvent::Method(this, &TBackupRun::EditChange);
  }
  Row.Folder->SetBounds(112, Top + 1, 128, 21);
  Row.FileName->SetBounds(240, Top + 1, 126, 21);
  Row.Bar->SetParent(ScrollBox1);
  Row.Bar->SetBounds(368, Top + 1, 128, 21);
  Row.Bar->SetBorder(gbNone);
  StyleBar(Row.Bar);
  Row.Bar->SetTextSuffix(" %");
  FRows.push_back(Row);
  // The window grows by one row each time: e.g. two rows give 2 * 22 + 117 = 161, up to the 500
  // cap.
  SetHeight(static_cast<int>(FRows.size()) * 22 + 117);
}

bool TBackupRun::ShutDownRequested() const { return VxCheckBox1->Checked(); }

void TBackupRun::FormShow(TObject*) {
  // The error and log files lie beside the program.
  std::string Dir = IncludeTrailingPathDelimiter(ProgramDir());
  Save->SetErrorFilename(Dir + "Error.Txt");
  Save->SetLogFilename(Dir + "Log.Txt");
  // At most one folder dialog, shared by every row whose set has no output folder of its own.
  bool NeedFolder = false;
  for (const TRow& R : FRows) {
    TVxThreadSaveTask* T = Save->Saving()->FindTask(R.SetName);
    if (T && T->DefineOutput()->OutputFolder().empty()) NeedFolder = true;
  }
  std::string Chosen;
  // Cancelling leaves those rows' folders empty, so CheckReady marks them red and keeps Mentés
  // off.
  if (NeedFolder && !SelectDirectory("", "", Chosen)) Chosen.clear();
  for (TRow& R : FRows) {
    TVxThreadSaveTask* T = Save->Saving()->FindTask(R.SetName);
    std::string Folder = T ? T->DefineOutput()->OutputFolder() : std::string();
    // A set's own folder wins over the chosen one.
    R.Folder->SetText(Folder.empty() ? Chosen : Folder);
    R.FileName->SetText(T ? T->DefineOutput()->FileName() : std::string());
  }
  CheckReady();
  // Queued so the click comes after showing finishes, and only if the rows are complete.
  if (AutoStart)
    OnUi([this] {
      if (SpeedButton1->Enabled()) SpeedButton1Click(SpeedButton1);
    });
}

void TBackupRun::EditChange(TObject*) { CheckReady(); }

// Ready only when every folder, and every file name of a non-copy set, holds more than spaces;
// blank edits turn red.
void TBackupRun::CheckReady() {
  bool Ready = true;
  auto Mark = [&](TCustomEdit* E) {
    bool Blank = Trim(E->Text()).empty();
    E->SetColor(Blank ? clRed : clWindow);
    if (Blank) Ready = false;
  };
  for (TRow& R : FRows) {
    Mark(R.Folder);
    R.FileName->SetVisible(!R.Copies);
    if (!R.Copies) Mark(R.FileName);
  }
  // Mégsem is disabled once a run starts, which keeps Mentés off from then on.
  SpeedButton1->SetEnabled(Ready && !FClosing && SpeedButton2->Enabled());
}

void TBackupRun::SpeedButton1Click(TObject*) {
  // Only the chosen sets, without their schedules, and none whose output
  // folder lies among its sources.
  for (int I = Save->Saving()->Count() - 1; I >= 0; --I) {
    TVxThreadSaveTask* T = Save->Saving()->Items(I);
    bool Chosen = false;
    for (const TRow& R : FRows)
      if (Save->Saving()->FindTask(R.SetName) == T) Chosen = true;
    if (!Chosen) {
      Save->Saving()->Delete(I);
      continue;
    }
    T->TimerList()->Clear();
  }
  for (const TRow& R : FRows) {
    TVxThreadSaveTask* T = Save->Saving()->FindTask(R.SetName);
    if (!T) continue;
    std::vector<TSourceEntry> Sources;
    for (int I = 0; I < T->AddFiles()->Count(); ++I)
      Sources.push_back({T->AddFiles()->Items(I)->Name(), T->AddFiles()->Items(I)->SubDir()});
    // A non-empty result names the source that holds the output folder. The run is then refused
    // before anything starts, though the unchosen sets are already dropped.
    std::string Source = SourceHoldingOutput(R.Folder->Text(), Sources);
    if (!Source.empty()) throw Exception(OutputInsideSourceMessage(R.SetName, Source));
  }
  // ForceCurrentRow starts the first row; the rest follow through NextRow as each set ends.
  FRowIndex = 0;
  FRunning = true;
  Save->Resume();
  ForceCurrentRow();
  // From here both Mentés and Mégsem and every row's edits are locked; only Megszakítás stays.
  SpeedButton1->SetEnabled(false);
  SpeedButton2->SetEnabled(false);
  SpeedButton3->SetEnabled(true);
  for (TRow& R : FRows) {
    R.Folder->SetEnabled(false);
    R.FileName->SetEnabled(false);
  }
}

void TBackupRun::SpeedButton2Click(TObject*) {
  // Cancelling also drops the shutdown request, so the main window does not shut down.
  VxCheckBox1->SetChecked(false);
  Close();
}

void TBackupRun::SpeedButton3Click(TObject*) {
  // A declined confirmation leaves the run going.
  if (!ConfirmAbort()) return;
  StopRun();
  SetModalResult(mrOk);
  Close();
}

// A confirmed abort also clears the shutdown checkbox.
bool TBackupRun::ConfirmAbort() {
  if (MessageDlg("Magszakítja a mentést ?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) != mrYes) return false;
  VxCheckBox1->SetChecked(false);
  return true;
}

bool TBackupRun::CloseQuery() {
  if (!TForm::CloseQuery()) return false;
  // The form's own checks go first. A window with no run, or one already stopping, closes without
  // asking.
  if (!FRunning || FClosing) return true;
  // Closed another way while a set runs: as "Megszakítás".
  if (!ConfirmAbort()) return false;
  // As with Megszakítás, stopping waits for the worker before the close goes on.
  StopRun();
  return true;
}

// The bottom bar shows FCurrentText instead of a number: the waiting note, the current file name
// or nothing.
void TBackupRun::VxProgressBar1Text(TObject*, std::string& Text) { Text = FCurrentText; }

void TBackupRun::ForceCurrentRow() {
  // Needs FRowIndex inside FRows; callers set it to 0 or check the range first.
  const TRow& R = FRows[FRowIndex];
  TVxThreadSaveTask* T = Save->Saving()->FindTask(R.SetName);
  // A set missing from the worker's list is skipped by moving straight to the next row.
  if (!T) {
    NextRow();
    return;
  }
  // The folder and name first: the run-now flag publishes them to the worker.
  T->DefineOutput()->SetFileName(R.FileName->Text());
  T->DefineOutput()->SetOutputFolder(R.Folder->Text());
  T->RunNow();
}

void TBackupRun::NextRow() {
  // After an abort, the events of finished sets no longer advance or close anything.
  if (FClosing) return;
  ++FRowIndex;
  if (FRowIndex < static_cast<int>(FRows.size())) {
    ForceCurrentRow();
    return;
  }
  // The last row is done: stop the worker, report, then close with mrOk.
  StopRun();
  ReportFailures();
  SetModalResult(mrOk);
  Close();
}

void TBackupRun::StopRun() {
  // Runs once: the first call sets FClosing, later ones return at once.
  if (FClosing) return;
  FClosing = true;
  SpeedButton3->SetEnabled(false);
  Save->Stop();
  Save->Terminate();
  // The worker ends at its next check; the window keeps painting meanwhile.
  auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(WorkerEndWaitMs);
  // Waits at most WorkerEndWaitMs, with each CheckSynchronize running queued updates for up to 20
  // ms. When no run started (FRunning false) it does not wait.
  while (FRunning && !FWorkerEnded && std::chrono::steady_clock::now() < Until) {
    Application()->ProcessMessages();
    CheckSynchronize(20);
  }
}

// Gathers one text for all rows. For example, a failed row with a first error gives two lines,
// followed by a heading and one line per after-action error.
void TBackupRun::ReportFailures() {
  std::string Text;
  for (const TRow& R : FRows) {
    if (R.Failed) {
      Text += "A(z) " + R.SetName + " mentése nem sikerült (Stopped).\n";
      if (!R.FirstError.empty()) Text += "Az első hiba: " + R.FirstError + "\n";
    }
    if (!R.AfterActionErrors.empty()) Text += "A(z) " + R.SetName + " mentése utáni feladat nem sikerült:\n";
    for (const std::string& Error : R.AfterActionErrors) Text += Error + "\n";
  }
  // Nothing is shown when every set succeeded and no after-action task failed.
  if (!Text.empty()) TellFailure(Text);
}

void TBackupRun::TellFailure(const std::string& Text) {
  // Trailing newlines are cut before the log path is added.
  std::string Told = TrimRight(Text);
  if (!Save->LogFilename().empty()) Told += "\nA napló: " + Save->LogFilename();
  MessageDlg(Told, mtError, TMsgDlgButtons{mbOK}, 0);
}

void TBackupRun::ShutDownAfterRun() {
  try {
    // An exception from the shutdown is caught: written to both the error and log files and shown,
    // so it does not reach the application handler.
    VxShutDownWin1->Execute();
  } catch (const Exception& E) {
    const std::string Text = ShutDownFailureText(VxShutDownWin1->ShutDownType(), E.Message());
    TVxThreadSave::WriteLogLine(Save->ErrorFilename(), Text);
    TVxThreadSave::WriteLogLine(Save->LogFilename(), Text);
    TellFailure(Text);
  }
}

// Used by AddRow and by the main window's check before a run.
std::string SetNotInFileMessage(const std::string& SetName) {
  return "A(z) " + SetName +
         " mentés nincs a mentések fájljában (egy másik program közben törölte vagy átnevezte), ezért nem indítható.";
}

// Registers the run window so it can be created by class.
void RegisterBackupRunClasses() { RegisterClasses({TBackupRun::StaticClass()}); }

}  // namespace vx
