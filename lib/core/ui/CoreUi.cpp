#include "core/ui/CoreUi.h"

#include <exception>
#include <memory>
#include <thread>

#include "core/Bde.h"
#include "core/FormOpener.h"
#include "core/PathUtil.h"
#include "rtl/DiskFileSets.h"
#include "rtl/Exceptions.h"
#include "rtl/Finally.h"
#include "rtl/MetaClass.h"
#include "rtl/SaveRunner.h"
#include "rtl/Thread.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

namespace vx {

namespace {

TCustomForm* AsForm(TComponent* Window) { return dynamic_cast<TCustomForm*>(Window); }

// The close action as the non-visual side sees it, and back; a number that
// is no close action leaves the form's unchanged.
void TakeAction(TCloseAction& Action, int Value) {
  if (Value >= caNone && Value <= caMinimize) Action = static_cast<TCloseAction>(Value);
}

class TFormOpener : public IFormOpener {
 public:
  TComponent* OpenFormClass(TClass FormClass, TComponent* Grid, bool NewInstance) override {
    if (FormClass == nullptr || !FormClass->CanCreateComponent())
      throw EInvalidOperation("OpenFormClass: no component class given");
    if (!NewInstance) {
      TApplication* App = Application();
      for (int I = 0; I < App->ComponentCount(); ++I)
        if (TComponent* Open = App->Components(I); Open->InheritsFrom(FormClass)) {
          FreeWindow(Open);
          break;
        }
    }
    TComponent* Window = FormClass->CreateComponent(Grid != nullptr ? Grid : Application());
    if (TCustomForm* Form = AsForm(Window)) Form->AfterConstruction();
    return Window;
  }

  void ShowForm(TComponent* Form) override { As<TCustomForm>(Form)->Show(); }

  bool IsForm(TComponent* Window) override { return AsForm(Window) != nullptr; }

  void FreeWindow(TComponent* Window) override {
    if (TCustomForm* Form = AsForm(Window)) Form->BeforeDestruction();
    delete Window;
  }

  TFormCloseHandler ReplaceCloseHandler(TComponent* Window, TFormCloseHandler Handler) override {
    TCustomForm* Form = As<TCustomForm>(Window);
    TCloseEvent Old = Form->OnClose;
    Form->OnClose = [Handler](TObject* Sender, TCloseAction& Action) {
      int Value = Action;
      Handler(Sender, Value);
      TakeAction(Action, Value);
    };
    if (!Old) return {};
    return [Old](TObject* Sender, int& Value) {
      TCloseAction Action = caNone;
      TakeAction(Action, Value);
      Old(Sender, Action);
      Value = Action;
    };
  }

  void ClearFormEvents(TComponent* Window) override {
    if (TCustomForm* Form = AsForm(Window)) {
      Form->OnShow = nullptr;
      Form->OnClose = nullptr;
    }
  }
};

TFormOpener GOpener;

// A save running beside the windows (RunSaveBesideWindows), as the main
// thread sees it: its thread hands its news over through TThread::Queue.
struct TSaveInProgress {
  bool Done = false;
  std::exception_ptr Error;  // what the save raised
  std::unique_ptr<TForm> Note;
  TCursor CursorBefore = crDefault;
};

// The save that runs on this thread beside the windows; none on the main
// thread and on threads of other work.
thread_local std::shared_ptr<TSaveInProgress> GThisSave;

const char* const SaveWaitText =
    "Egy másik program éppen ugyanezeket a fájlokat menti. A mentés megvárja, amíg végez.";

// The note that the save waits: over the main window, under the busy
// cursor, until the save ends. It cannot be closed.
void ShowSaveWait(TSaveInProgress& Save) {
  if (Save.Note) return;
  Save.Note.reset(NewForm<TForm>(nullptr));
  TForm* Note = Save.Note.get();
  Note->SetCaption(Application()->Title());
  Note->SetBorderStyle(bsDialog);
  Note->SetBorderIcons({});
  Note->SetPosition(poMainFormCenter);
  Note->SetClientWidth(320);
  Note->SetClientHeight(64);
  Note->OnCloseQuery = [](TObject*, bool& CanClose) { CanClose = false; };
  // Raised, so that it stands out also where no window manager frames it.
  auto* Frame = new TPanel(Note);
  Frame->SetParent(Note);
  Frame->SetAlign(alClient);
  Frame->SetCaption("");
  auto* Text = new TLabel(Note);
  Text->SetParent(Frame);
  Text->SetWordWrap(true);
  Text->SetBounds(16, 16, 288, 32);
  Text->SetCaption(SaveWaitText);
  Save.CursorBefore = Screen()->Cursor();
  Screen()->SetCursor(crHourGlass);
  Note->Show();
}

// The file sets' wait notice (SetFileSetWaitNotice), on the saving thread:
// a save beside the windows shows its note as it begins to wait. A save on
// the main thread itself can show nothing until it ends.
void TellSaveWaits(bool Waiting) {
  if (!Waiting || !GThisSave) return;
  TThread::Queue([Save = GThisSave] {
    if (!Save->Done) ShowSaveWait(*Save);
  });
}

// The save runner of the main thread (SetSaveRunner): the save runs on a
// thread of its own while the main thread's event loop runs, the windows
// painting but taking no input (TTaskWindowsDisabled), so that nothing the
// user does starts another save meanwhile. Before the main window exists a
// save runs at once.
void RunSaveBesideWindows(const TSaveWork& Save) {
  // Before the main window there is no window to keep alive.
  if (!Application()->MainForm()) {
    Save();
    return;
  }
  auto State = std::make_shared<TSaveInProgress>();
  const TTaskWindowsDisabled Disabled;
  std::thread Saving([State, &Save] {
    GThisSave = State;
    try {
      Save();
    } catch (...) {
      State->Error = std::current_exception();
    }
    GThisSave.reset();
    TThread::Queue([State] { State->Done = true; });
  });
  {
    // However the loop ends, the save's thread is waited for (it uses
    // Save), and the note goes, also one that its news would show later.
    TFinally End([&] {
      Saving.join();
      State->Done = true;
      if (State->Note) {
        State->Note.reset();
        Screen()->SetCursor(State->CursorBefore);
      }
    });
    while (!State->Done) {
      if (!Application()->Terminated()) {
        Application()->HandleMessage();
        continue;
      }
      // What another queued call raises is told as the event loop tells
      // it, and takes nothing from the save's own result.
      try {
        CheckSynchronize(1000);
      } catch (...) {
        Application()->HandleException(nullptr);
      }
    }
  }
  if (State->Error) std::rethrow_exception(State->Error);
}

}  // namespace

void InstallCoreUi() {
  SetFormOpener(&GOpener);
  SetScreenCursorHooks({[] { return static_cast<int>(Screen()->Cursor()); },
                        [](int Cursor) { Screen()->SetCursor(MakeCursor(Cursor)); }});
}

void InstallFileSetNotices() {
  SetSaveRunner(RunSaveBesideWindows);
  SetFileSetWaitNotice(TellSaveWaits);
  ForgetToldSetsThatAreGone();
  SetFileSetLeftHandler([](const TSetLeft& Left) {
    if (FileSetLeftUntold(Left)) TThread::Queue([Text = FileSetLeftText(Left)] { ShowMessage(Text); });
  });
}

}  // namespace vx
