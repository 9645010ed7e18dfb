// Forms: focus and tab order with real keys, dialog keys, key preview,
// modal showing and closing, and forms read from form files.
#include <gtest/gtest.h>

#include <QTest>
#include <QWindow>

#include "rtl/ClassBuilder.h"
#include "rtl/MemoryStream.h"
#include "rtl/ObjectText.h"
#include "testing/ui/UiTestSupport.h"
#include "ui/ExtCtrls.h"

namespace vx {
namespace {

using namespace vx::test;

// A form with edits E1..E4 (E3 inside a panel), an OK and a Cancel button.
struct TDialog {
  std::unique_ptr<TForm> Form;
  TTestEdit* E[4];
  TTestPanel* Panel;
  TTestButton* Ok;
  TTestButton* Cancel;
  std::vector<std::string> Log;

  TDialog() : Form(std::make_unique<TForm>(nullptr)) {
    Form->SetClientSize(300, 200);
    Panel = new TTestPanel(Form.get());
    Panel->SetParent(Form.get());
    Panel->SetBounds(10, 70, 200, 40);
    for (int I = 0; I < 4; ++I) {
      E[I] = new TTestEdit(Form.get());
      std::string Name = "E";
      Name += std::to_string(I + 1);
      E[I]->SetName(Name);
      E[I]->SetParent(I == 2 ? static_cast<TWinControl*>(Panel) : Form.get());
      E[I]->SetBounds(10, 10 + 25 * I, 100, 21);
      E[I]->Log = &Log;
    }
    Ok = new TTestButton(Form.get());
    Ok->SetName("Ok");
    Ok->SetParent(Form.get());
    Ok->SetLeft(10);
    Ok->SetTop(150);
    Ok->Default = true;
    Ok->ModalResult = mrOk;
    Cancel = new TTestButton(Form.get());
    Cancel->SetName("Cancel");
    Cancel->SetParent(Form.get());
    Cancel->SetLeft(100);
    Cancel->SetTop(150);
    Cancel->Cancel = true;
    Cancel->ModalResult = mrCancel;
    // Tab order: E1, E2, Panel (E3), E4, Ok, Cancel; E2 before E1 after this:
    E[1]->SetTabOrder(0);
    Form->AfterConstruction();
  }
};

TEST(Focus, TabOrderWithRealKeys) {
  TDialog D;
  D.Form->Show();
  // The first control in tab order has the focus when the form shows.
  EXPECT_EQ(D.Form->ActiveControl(), D.E[1]);
  EXPECT_TRUE(D.E[1]->Focused());
  std::vector<TWinControl*> Seen;
  for (int I = 0; I < 6; ++I) {
    PressKey(D.Form.get(), Qt::Key_Tab);
    Seen.push_back(D.Form->ActiveControl());
  }
  // Into the panel (created first; it is no tab stop) to E3, then E1, E4,
  // the buttons, round to E2.
  std::vector<TWinControl*> Expected{D.E[2], D.E[0], D.E[3], D.Ok, D.Cancel, D.E[1]};
  EXPECT_EQ(Seen, Expected);
  PressKey(D.Form.get(), Qt::Key_Backtab, true);
  EXPECT_EQ(D.Form->ActiveControl(), D.Cancel);
  // Controls that cannot take the focus are passed over.
  D.E[0]->SetEnabled(false);
  D.Panel->SetVisible(false);
  D.E[1]->SetFocus();
  PressKey(D.Form.get(), Qt::Key_Tab);
  EXPECT_EQ(D.Form->ActiveControl(), D.E[3]);
  EXPECT_THROW(D.E[0]->SetFocus(), EInvalidOperation);
  // Typing goes to the focused control.
  TypeText(D.Form.get(), "abc");
  EXPECT_EQ(D.E[3]->Text(), "abc");
}

TEST(Focus, EnterAndExitRunFromTheOldControlToTheNew) {
  TDialog D;
  D.Form->Show();
  D.Log.clear();
  D.E[2]->SetFocus();  // from E2 on the form into E3 inside the panel
  D.E[0]->SetFocus();  // and out again
  EXPECT_EQ(D.Log, (std::vector<std::string>{"exit E2", "enter E3", "exit E3", "enter E1"}));
  // A control that goes away gives the focus up first.
  delete D.E[0];
  D.E[0] = nullptr;
  EXPECT_EQ(D.Form->ActiveControl(), nullptr);
}

TEST(Focus, FocusOnAHiddenFormIsAnErrorButActiveControlIsKept) {
  TDialog D;
  EXPECT_THROW(D.E[3]->SetFocus(), EInvalidOperation);
  EXPECT_EQ(D.Form->ActiveControl(), D.E[3]);
  D.Form->Show();
  EXPECT_TRUE(D.E[3]->Focused());
}

TEST(Keys, DialogKeysDefaultAndCancelButtons) {
  struct {
    int Key;
    TModalResult Result;
  } Cases[] = {{Qt::Key_Return, mrOk}, {Qt::Key_Escape, mrCancel}};
  for (const auto& C : Cases) {
    TDialog D;
    TModalResult Result = mrNone;
    auto* Timer = new TTimer(D.Form.get());
    Timer->SetInterval(1);
    Timer->OnTimer = [&](TObject*) {
      Timer->SetEnabled(false);
      PressKey(D.Form.get(), C.Key);
    };
    Result = D.Form->ShowModal();
    EXPECT_EQ(Result, C.Result);
    EXPECT_FALSE(D.Form->Visible());
  }
}

// Accelerator characters reach the controls as CM_DIALOGCHAR: typed with Alt
// anywhere, plain only where the focused control does not take characters.
TEST(Keys, AcceleratorsGoToTheFormAsDialogChars) {
  struct TAccelButton : TTestButton {
    using TTestButton::TTestButton;
    std::string Seen;
    void WndProc(TMessage& Message) override {
      if (Message.Msg == CM_DIALOGCHAR && (Message.WParam == 'k' || Message.WParam == 'K')) {
        Seen += static_cast<char>(Message.WParam);
        Message.Result = 1;
        return;
      }
      TTestButton::WndProc(Message);
    }
  };
  TDialog D;
  auto* B = new TAccelButton(D.Form.get());
  B->SetParent(D.Form.get());
  D.Form->Show();
  TypeText(D.Form.get(), "k");  // the edit takes the letter
  QTest::keyClick(D.Form->Widget()->windowHandle(), Qt::Key_K, Qt::AltModifier);
  EXPECT_EQ(D.E[1]->Text(), "k");
  EXPECT_EQ(B->Seen.size(), 1u);
  D.Ok->SetFocus();  // a button takes no characters: the plain letter is an accelerator
  TypeText(D.Form.get(), "k");
  EXPECT_EQ(B->Seen.size(), 2u);
}

TEST(Keys, KeyPreviewSeesKeysFirst) {
  TDialog D;
  std::vector<std::string> Log;
  D.Form->SetKeyPreview(true);
  D.Form->OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState) {
    Log.push_back("form down " + std::to_string(Key));
    if (Key == VK_F2) Key = 0;
  };
  D.Form->OnKeyPress = [&](TObject*, char& Key) {
    Log.push_back(std::string("form press ") + Key);
    if (Key == 'x') Key = 0;
  };
  D.E[1]->OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState) { Log.push_back("edit down " + std::to_string(Key)); };
  D.Form->Show();
  PressKey(D.Form.get(), Qt::Key_F2);
  TypeText(D.Form.get(), "ax");
  EXPECT_EQ(Log, (std::vector<std::string>{"form down 113", "form down 65", "edit down 65", "form press a",
                                           "form down 88", "edit down 88", "form press x"}));
  EXPECT_EQ(D.E[1]->Text(), "a");
}

TEST(Forms, ShowModalClosesOnModalResultAndAsksFirst) {
  TDialog D;
  int Queries = 0;
  std::vector<std::string> Log;
  D.Form->OnCloseQuery = [&](TObject*, bool& CanClose) { CanClose = ++Queries > 1; };
  D.Form->OnShow = [&](TObject*) { Log.push_back("show"); };
  D.Form->OnHide = [&](TObject*) { Log.push_back("hide"); };
  D.Form->OnClose = [&](TObject*, TCloseAction& A) {
    Log.push_back("close");
    EXPECT_EQ(A, caHide);
  };
  auto* Timer = new TTimer(D.Form.get());
  Timer->SetInterval(1);
  int Ticks = 0;
  Timer->OnTimer = [&](TObject*) {
    if (++Ticks <= 2) ClickAt(D.Ok, 5, 5);
    else Timer->SetEnabled(false);
  };
  EXPECT_EQ(D.Form->ShowModal(), mrOk);
  EXPECT_EQ(Queries, 2);  // the first close was refused: the form stayed
  EXPECT_EQ(Log, (std::vector<std::string>{"show", "close", "hide"}));
  // A shown form cannot be made modal.
  D.Form->Show();
  EXPECT_THROW(D.Form->ShowModal(), EInvalidOperation);
}

TEST(Forms, CloseActionsAndRelease) {
  TForm* Form = NewForm<TForm>(nullptr);
  bool Freed = false;
  Form->OnDestroy = [&](TObject*) { Freed = true; };
  Form->OnClose = [](TObject*, TCloseAction& A) { A = caFree; };
  Form->Show();
  Form->Close();
  EXPECT_FALSE(Freed);  // freed once the events in progress are done
  EXPECT_TRUE(WaitUntil([&] { return Freed; }));
  EXPECT_EQ(Screen()->FormCount(), 0);

  // Closing the main form ends the application's loop.
  auto* Main = NewForm<TForm>(Application());
  Application()->SetMainForm(Main);
  Main->Show();
  Main->Close();
  EXPECT_TRUE(Application()->Terminated());
  Application()->ResetTerminated();  // the tests after this one run modal loops
  Application()->SetMainForm(nullptr);
  delete Main;
}

constexpr const char* DialogText = R"(object Form1: TForm1
  Left = 100
  Top = 50
  BorderStyle = bsDialog
  Caption = 'Beállítások'
  ClientHeight = 120
  ClientWidth = 240
  Color = clBtnFace
  Font.Charset = EASTEUROPE_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object Panel1: TTestPanel
    Left = 0
    Top = 0
    Width = 240
    Height = 41
    Align = alTop
    Caption = 'Fejléc'
    Ctl3D = False
    TabOrder = 1
    object Name1: TTestEdit
      Left = 8
      Top = 10
      Width = 121
      Height = 21
      TabOrder = 0
      Text = 'Kovács'
    end
  end
  object Label1: TTestLabel
    Left = 8
    Top = 56
    Width = 60
    Height = 13
    Caption = 'Cím:'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object Tick: TTimer
    Interval = 250
    Left = 200
    Top = 60
  end
end
)";

// A form class with a published handler, as the programs declare theirs.
class TForm1 : public TForm {
  VX_CLASS(TForm1, TForm)

 public:
  using TForm::TForm;
  int Created = 0;
  void FormCreate(TObject*) { ++Created; }
};

VX_CLASS_IMPL(TForm1) { P.Method("FormCreate", &TForm1::FormCreate); }

TEST(FormFiles, ReadsControlsPropertiesAndHandlers) {
  RegisterTestControls();
  auto Form = std::make_unique<TForm1>(nullptr);
  std::vector<std::string> Unknown;
  Form->LoadFromText(DialogText, [&](TPersistent*, const std::string& Name) { Unknown.push_back(Name); });
  Form->AfterConstruction();
  EXPECT_EQ(Form->Created, 1);
  EXPECT_EQ(Form->Caption(), "Beállítások");
  EXPECT_EQ(Form->BorderStyle(), bsDialog);
  EXPECT_EQ(Form->ClientRect(), Rect(0, 0, 240, 120));
  EXPECT_EQ(Form->Width(), 246);
  EXPECT_EQ(Form->Font()->Charset(), EASTEUROPE_CHARSET);
  auto* Panel = dynamic_cast<TTestPanel*>(Form->FindComponent("Panel1"));
  auto* Edit = dynamic_cast<TTestEdit*>(Form->FindComponent("Name1"));
  auto* Label = dynamic_cast<TTestLabel*>(Form->FindComponent("Label1"));
  auto* Tick = dynamic_cast<TTimer*>(Form->FindComponent("Tick"));
  ASSERT_TRUE(Panel && Edit && Label && Tick);
  EXPECT_EQ(Panel->Parent(), Form.get());
  EXPECT_EQ(Edit->Parent(), Panel);
  EXPECT_EQ(Panel->BoundsRect(), Rect(0, 0, 240, 41));
  EXPECT_EQ(Edit->Text(), "Kovács");
  EXPECT_EQ(Label->Caption(), "Cím:");
  EXPECT_EQ(Label->Font()->Style(), TFontStyles{fsBold});
  EXPECT_EQ(Tick->Interval(), 250u);
  EXPECT_EQ(Unknown, (std::vector<std::string>{"Ctl3D"}));
}

TEST(FormFiles, UnknownClassAndDamagedStreamAreErrors) {
  RegisterTestControls();
  std::string Text = DialogText;
  std::string Unknown = Text;
  Unknown.replace(Unknown.find("TTestLabel"), 10, "TNoSuchCtl");
  auto Form = std::make_unique<TForm1>(nullptr);
  EXPECT_THROW(Form->LoadFromText(Unknown), EClassNotFound);
  // A truncated binary stream fails with the reader's error, nothing crashes.
  std::string Binary = ObjectTextToBinary(Text);
  for (size_t Cut : {size_t(3), Binary.size() / 3, Binary.size() - 2}) {
    TMemoryStream M;
    M.WriteBuffer(Binary.data(), static_cast<int64_t>(Cut));
    M.SetPosition(0);
    auto F = std::make_unique<TForm1>(nullptr);
    EXPECT_THROW(F->LoadFromStream(&M), EFilerError) << Cut;
  }
}

}  // namespace
}  // namespace vx
