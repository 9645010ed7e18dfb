// The layer's text editors take from the user only what code page 1250
// holds: a typed character, an input method's text, a paste or a dropped
// text with a character the code page lacks is refused as a whole, never
// kept with "?" in its place (which a path would take for a wildcard), while
// Hungarian letters, "€", "–" and typed wildcards go in as always.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <functional>

#include "testing/ui/UiTestSupport.h"
#include "ui/ComCtrls.h"
#include "ui/Dialogs.h"
#include "ui/ListBoxes.h"
#include "ui/Mask.h"
#include "ui/StdCtrls.h"

namespace vx {
namespace {

using namespace vx::test;

// A folder named in Greek, as a user would paste or drop it.
const char16_t* const GreekPath = u"C:\\src\\\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC";

// A text dragged from another program and dropped at the start of Target's text.
void Drop(QWidget* Target, const QString& Text) {
  if (auto* Area = qobject_cast<QAbstractScrollArea*>(Target)) Target = Area->viewport();
  QMimeData Data;
  Data.setText(Text);
  const QPoint At(2, Target->height() / 2);
  QDragEnterEvent Enter(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Target, &Enter);
  QDragMoveEvent Move(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Target, &Move);
  QDropEvent E(QPointF(At), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Target, &E);
}

// What a user does in an editor: first everything the code page cannot hold,
// then a typed path with wildcards and a pasted text it can. Keys go to
// Keys, the drop to Text (the line edit inside, where they differ).
void UseEditor(QWidget* Keys, QWidget* Text) {
  for (const char16_t* Typed : {u"\u0395", u"\u03BB", u"\U0001F600"})
    QTest::sendKeyEvent(QTest::Click, Keys, Qt::Key_unknown, QString::fromUtf16(Typed), Qt::NoModifier);
  QInputMethodEvent Composed;
  Composed.setCommitString(QString::fromUtf16(u"\u03A9"));
  QApplication::sendEvent(Text, &Composed);
  QApplication::clipboard()->setText(QString::fromUtf16(GreekPath));
  QTest::keyClick(Keys, Qt::Key_V, Qt::ControlModifier);
  Drop(Text, QString::fromUtf16(GreekPath));
  QTest::keyClicks(Keys, "C:\\src\\*.txt");
  QApplication::clipboard()->setText(QString::fromUtf16(u"\u0151\u20AC\u2013"));  // ő€–
  QTest::keyClick(Keys, Qt::Key_V, Qt::ControlModifier);
}

std::unique_ptr<TForm> ShownForm() {
  auto Form = std::make_unique<TForm>(nullptr);
  Form->SetClientSize(300, 200);
  Form->AfterConstruction();
  Form->Show();
  return Form;
}

// An editor of a control on a shown form: the control gets the focus, the
// user works in it, the control's text is what it kept.
template <class C>
std::string InControl(const std::function<void(C*)>& Setup = nullptr) {
  auto Form = ShownForm();
  C* Control = Place<C>(Form.get(), 10, 10, 200, 60);
  if (Setup) Setup(Control);
  Control->SetFocus();
  QWidget* W = Form->Widget()->focusWidget();
  if (!W) return "<no focus>";
  auto* Combo = qobject_cast<QComboBox*>(W);
  UseEditor(W, Combo ? Combo->lineEdit() : W);
  return Control->Text();
}

TEST(CodePageInput, EveryTextEditorRefusesWhatTheCodePageLacksAndTakesTheRest) {
  const std::string Kept = "C:\\src\\*.txt\xF5\x80\x96";
  const struct {
    const char* Editor;
    std::function<std::string()> Use;
  } Editors[] = {
      {"edit", [] { return InControl<TEdit>(); }},
      {"memo", [] { return InControl<TMemo>(); }},
      {"edit with a mask", [&] {  // a place for any character, as many as kept
         return InControl<TMaskEdit>([&](TMaskEdit* E) { E->SetEditMask(std::string(Kept.size(), 'c') + ";0; "); });
       }},
      {"combo box", [] { return InControl<TComboBox>([](TComboBox* C) { C->SetStyle(csDropDown); }); }},
      {"tree node in place", [] {
         auto Form = ShownForm();
         auto* View = Place<TTreeView>(Form.get(), 10, 10, 200, 150);
         TTreeNode* Node = View->Items()->Add(nullptr, "");
         View->SetFocus();
         Node->EditText();
         auto* Editor = View->Widget()->findChild<QLineEdit*>();
         if (!Editor) return std::string("<no editor>");
         UseEditor(Editor, Editor);
         QTest::keyClick(Editor, Qt::Key_Return);
         return Node->Text();
       }},
      {"input box", [] {
         IDialogFactory* Script = SetDialogFactory(nullptr);  // Qt's own box
         WhenModalShows([](QWidget* Box) {
           QLineEdit* Editor = Box->findChild<QLineEdit*>();
           if (Editor) UseEditor(Editor, Editor);
           static_cast<QDialog*>(Box)->accept();
         });
         std::string Value;
         const bool Confirmed = InputQuery("Backup", "Üsse be a file specifikációt (pl: *.dbf)", Value);
         SetDialogFactory(Script);
         return Confirmed ? Value : "<cancelled>";
       }},
  };
  for (const auto& E : Editors) EXPECT_EQ(E.Use(), Kept) << E.Editor;
}

// An edit may tell more than the beep: it is told the text it would have
// held, the refused characters written out, and keeps its own.
struct TTellingEdit : TEdit {
  using TEdit::TEdit;
  std::vector<std::string> Told;
  void TextRefused(const std::string& Shown) override { Told.push_back(Shown); }
};

TEST(CodePageInput, AnEditIsToldWhatItWouldHaveHeld) {
  auto Form = ShownForm();
  auto* Edit = Place<TTellingEdit>(Form.get(), 10, 10, 200, 24);
  Edit->SetText("C:\\src");
  Edit->SetFocus();
  QWidget* W = Form->Widget()->focusWidget();
  ASSERT_TRUE(W);
  Edit->SetSelStart(6);
  QTest::sendKeyEvent(QTest::Click, W, Qt::Key_unknown, QString::fromUtf16(u"\u0395"), Qt::NoModifier);
  Edit->SetSelStart(3);
  Edit->SetSelLength(3);
  QApplication::clipboard()->setText(QString::fromUtf16(u"\u03BB"));
  QTest::keyClick(W, Qt::Key_V, Qt::ControlModifier);
  Drop(W, QString::fromUtf16(u"\u03A9"));
  EXPECT_EQ(Edit->Told, (std::vector<std::string>{"C:\\src<U+0395>", "C:\\<U+03BB>", "<U+03A9>C:\\src"}));
  EXPECT_EQ(Edit->Text(), "C:\\src");
}

}  // namespace
}  // namespace vx
