#include "core/ui/CoreUi.h"

#include "core/Bde.h"
#include "core/FormOpener.h"
#include "core/PathUtil.h"
#include "rtl/DiskFileSets.h"
#include "rtl/Exceptions.h"
#include "rtl/MetaClass.h"
#include "rtl/Thread.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"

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

}  // namespace

void InstallCoreUi() {
  SetFormOpener(&GOpener);
  SetScreenCursorHooks({[] { return static_cast<int>(Screen()->Cursor()); },
                        [](int Cursor) { Screen()->SetCursor(MakeCursor(Cursor)); }});
}

void InstallFileSetNotices() {
  ForgetToldSetsThatAreGone();
  SetFileSetLeftHandler([](const TSetLeft& Left) {
    if (FileSetLeftUntold(Left)) TThread::Queue([Text = FileSetLeftText(Left)] { ShowMessage(Text); });
  });
}

}  // namespace vx
