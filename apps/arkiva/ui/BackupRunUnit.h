// TBackupRun: the modal window in which the user runs the chosen sets. One
// row per set (its name, output folder, archive name and progress bar) and
// a bar along the bottom for the file being saved. "Mentés" starts the
// worker and runs the rows one after the other; "Mégsem" closes without
// running anything; "Megszakítás" asks, then stops the run.
//
// A set that already runs elsewhere (in another window or program) waits
// for that run: the bar along the bottom says "Várakozás: ez a mentés már
// fut" until its own run begins.
//
// Closing: while a set runs, the window closes only as "Megszakítás" does
// (asked first, the run stopped and recorded "Stopped"), whichever way it
// is closed (the window manager's close, Alt+F4); "No" keeps it running.
// When the last row has run and a run ended "Stopped", the user is told
// which set, its first error and where the log is, before the window closes;
// so are the after-actions that failed (a shutdown that the session refused),
// also after a run that ended "Ok".
//
// Threads: the worker raises its events on its own thread; each handler
// copies the counters it needs at once and hands the update to the
// user-interface thread (TThread::Queue on behalf of the window), which
// alone touches the controls. The window never waits for the worker while
// the user-interface thread is blocked: when a run ends or is stopped, it
// waits for the worker's end with the message loop running (at most
// WorkerEndWaitMs), then closes. A window destroyed while the worker still
// runs stops it and waits for its end first, then takes back its calls not
// run yet: no handler of the worker and no queued update outlives it.
//
// Only the chosen sets run: the window's worker holds just those sets,
// without their schedules, so a schedule that comes due meanwhile cannot
// put another set between the rows. A set whose output folder lies among
// its own sources is refused before anything starts.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/Forms.h"

namespace vx {

class TButton;
class TPanel;
class TScrollBox;
class TVxEdit;
class TVxSpeedButton;
class TVxCheckBox;
class TVxTargetFolderEdit;
class TVxLabel;
class TVxProgressBar;
class TVxShutDownWin;
class TVxThreadActiveTask;
class TVxThreadSave;

class TBackupRun : public TForm {
  VX_CLASS(TBackupRun, TForm)

 public:
  explicit TBackupRun(TComponent* AOwner);
  ~TBackupRun() override;

  // Remembers the sets file and loads its sets into the worker.
  void LoadSets(const std::string& XmlPath);
  // Adds the row of a set (the sets must be loaded); raises when the loaded
  // sets have none of that name (another program removed it from the file).
  void AddRow(const std::string& SetName);
  // The state of the shut-down box once the window has closed.
  bool ShutDownRequested() const;
  // Switches the computer off as the shut-down box asked, once the window
  // has closed; a refusal is logged and told as a failed after-action is.
  void ShutDownAfterRun();

  // The controls, for the program and its tests.
  TScrollBox* ScrollBox1 = nullptr;
  TPanel* Panel1 = nullptr;
  TVxCheckBox* VxCheckBox1 = nullptr;
  TVxSpeedButton* SpeedButton1 = nullptr;  // "Mentés"
  TVxSpeedButton* SpeedButton2 = nullptr;  // "Mégsem"
  TVxSpeedButton* SpeedButton3 = nullptr;  // "Megszakítás"
  TVxProgressBar* VxProgressBar1 = nullptr;
  TVxThreadSave* Save = nullptr;
  TVxShutDownWin* VxShutDownWin1 = nullptr;

  struct TRow {
    std::string SetName;
    TVxLabel* Label;
    TVxTargetFolderEdit* Folder;
    TVxEdit* FileName;
    TVxProgressBar* Bar;
    bool Copies;             // a set in copy mode: no archive name
    bool Failed = false;     // its run ended "Stopped" without the user's abort
    std::string FirstError;  // the first error its run reported
    std::vector<std::string> AfterActionErrors;  // what its failed after-actions reported
  };
  const std::vector<TRow>& Rows() const { return FRows; }
  int RowIndex() const { return FRowIndex; }
  // Start the run as soon as the window shows and is ready (the command
  // line's "/start").
  bool AutoStart = false;
  // How long a closing window waits for the worker's end, in milliseconds.
  int WorkerEndWaitMs = 30000;

  // While a set runs: asks as "Megszakítás" does and, on Yes, stops the
  // run; "No" refuses the close.
  bool CloseQuery() override;

  // Handlers (published methods).
  void FormShow(TObject* Sender);
  void EditChange(TObject* Sender);
  void SpeedButton1Click(TObject* Sender);
  void SpeedButton2Click(TObject* Sender);
  void SpeedButton3Click(TObject* Sender);
  void VxProgressBar1Text(TObject* Sender, std::string& Text);

 private:
  void CheckReady();
  void ForceCurrentRow();
  void NextRow();
  // The abort question; on Yes the shut-down box is cleared.
  bool ConfirmAbort();
  // Stops and terminates the worker and waits for its end with the message
  // loop running.
  void StopRun();
  // Tells the user of the rows whose run ended "Stopped" or whose
  // after-actions failed.
  void ReportFailures();
  // Shows Text as an error with the log's path.
  void TellFailure(const std::string& Text);
  // Hands an update to the user-interface thread on behalf of the window;
  // it does nothing once the window is being destroyed.
  void OnUi(std::function<void()> Update);
  void WireWorker();
  TRow* RunningRow();
  TVxProgressBar* RunningBar();

  std::string FXmlPath;
  std::vector<TRow> FRows;
  int FRowIndex = 0;
  std::string FCurrentText;
  bool FRunning = false;  // "Mentés" started the worker
  bool FWorkerEnded = false;
  bool FClosing = false;
  bool FDestroying = false;
};

// The message that refuses to run a set that the sets file does not hold.
std::string SetNotInFileMessage(const std::string& SetName);

void RegisterBackupRunClasses();

}  // namespace vx
