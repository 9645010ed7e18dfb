/*
 * Edits one field's value in a modal form that is built on the first Execute. Text fields get a
 * memo; blob fields of blob or graphic type get an image panel with load, save, copy, paste and
 * clear buttons. Execute fills the fitting view from the field and shows the form. On OK with
 * AutoSave, it writes back through SaveToField, which puts the dataset into edit mode and posts it
 * when AutoPost is set. SetField and Notification keep a free notification on the field, so a
 * freed field leaves FField null.
 */
#include "controls/VxDbCtrls.h"

#include "core/MessageTable.h"
#include "data/BlobField.h"
#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "ui/Clipbrd.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

namespace vx {

VX_CLASS_IMPL(TVxBlobEditorDlg) {
  P.Prop("AutoSave", &TVxBlobEditorDlg::AutoSave, &TVxBlobEditorDlg::SetAutoSave).Default(false);
  P.Prop("AutoPost", &TVxBlobEditorDlg::AutoPost, &TVxBlobEditorDlg::SetAutoPost).Default(true);
  P.Prop("Readonly", &TVxBlobEditorDlg::Readonly, &TVxBlobEditorDlg::SetReadonly).Default(false);
}

TVxBlobEditorDlg::TVxBlobEditorDlg(TComponent* AOwner) : TCommonDialog(AOwner) {}

// Drops the free-notification registration on the field.
TVxBlobEditorDlg::~TVxBlobEditorDlg() { SetField(nullptr); }

void TVxBlobEditorDlg::SetField(TField* Value) {
  if (Value == FField) return;
  if (FField) FField->RemoveFreeNotification(this);
  FField = Value;
  if (Value) Value->FreeNotification(this);
}

void TVxBlobEditorDlg::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FField) FField = nullptr;
}

bool TVxBlobEditorDlg::IsPicture() const {
  // Only blob fields of blob or graphic type count as pictures; every other field, memo blobs
  // included, is edited as text.
  auto* Blob = dynamic_cast<TBlobField*>(FField);
  return Blob && (Blob->BlobType() == ftBlob || Blob->BlobType() == ftGraphic);
}

void TVxBlobEditorDlg::BuildWindow() {
  // The form has no owner and is held by FForm; the controls created below are owned by the form.
  FForm = std::make_unique<TForm>(nullptr);
  TForm* F = FForm.get();
  F->SetPosition(poScreenCenter);
  F->SetBorderIcons({biSystemMenu, biMaximize});
  F->SetClientSize(440, 300);
  auto NewButton = [F](const std::string& Caption) {
    auto* B = new TButton(F);
    B->SetParent(F);
    B->SetCaption(Caption);
    return B;
  };
  // Captions come from the message table. OK is the default button and closes with mrOk; Cancel
  // closes with mrCancel.
  FOk = NewButton(GetMessageText(383));
  FOk->SetDefault(true);
  FOk->SetModalResult(mrOk);
  FCancel = NewButton(GetMessageText(384));
  FCancel->SetCancel(true);
  FCancel->SetModalResult(mrCancel);
  FMemo = new TMemo(F);
  FMemo->SetParent(F);
  FMemo->SetBounds(5, 5, 100, 100);
  FMemo->SetScrollBars(ssBoth);
  // The memo and the panel share one place and both start hidden; Execute shows exactly one of
  // them.
  FMemo->SetVisible(false);
  FPanel = new TPanel(F);
  FPanel->SetParent(F);
  FPanel->SetBounds(5, 5, 100, 100);
  FPanel->SetBevelInner(bvLowered);
  FPanel->SetBevelOuter(bvRaised);
  FPanel->SetCaption("");
  FPanel->SetVisible(false);
  FImage = new TImage(F);
  FImage->SetParent(FPanel);
  FImage->SetBounds(5, 5, 50, 50);
  FImage->SetCenter(true);
  const int Codes[] = {559, 560, 561, 562, 563};
  const std::function<void()> Actions[] = {[this] { LoadClick(); }, [this] { SaveClick(); },
                                           [this] { CopyClick(); }, [this] { PasteClick(); },
                                           [this] { ClearClick(); }};
  for (int I = 0; I < 5; ++I) {
    auto* B = new TButton(F);
    B->SetParent(FPanel);
    B->SetCaption(GetMessageText(Codes[I]));
    // Stacks the buttons with 5-pixel gaps: with a height of 25, the tops are 5, 35, 65, 95 and
    // 125.
    B->SetTop(I * B->Height() + 5 * (I + 1));
    // Each click handler keeps its own copy of the action.
    auto Act = Actions[I];
    B->OnClick = [Act](TObject*) { Act(); };
    FPicButtons[I] = B;
  }
  F->OnResize = [this](TObject*) { LayoutWindow(); };
  LayoutWindow();
}

void TVxBlobEditorDlg::LayoutWindow() {
  int CW = FForm->ClientWidth(), CH = FForm->ClientHeight(), H = FOk->Height();
  // OK sits left of Cancel, 5 pixels above the bottom edge. Example: client 440 × 300 and buttons
  // 75 × 25 put OK at x 280 and Cancel at x 360, both at y 270.
  FOk->SetBounds(CW - 2 * FOk->Width() - 10, CH - H - 5, FOk->Width(), H);
  FCancel->SetBounds(CW - FCancel->Width() - 5, CH - H - 5, FCancel->Width(), FCancel->Height());
  // The memo and the panel fill the area above the buttons; in the example above that is 430 ×
  // 255.
  FMemo->SetBounds(FMemo->Left(), FMemo->Top(), CW - 10, CH - H - 20);
  FPanel->SetBounds(FPanel->Left(), FPanel->Top(), CW - 10, CH - H - 20);
  int PW = FPanel->ClientWidth(), PH = FPanel->ClientHeight(), BW = FPicButtons[0]->Width();
  // The image fills the panel left of the button column, leaving a 5-pixel gap before the buttons,
  // which stand 5 pixels from the panel's right edge.
  FImage->SetBounds(FImage->Left(), FImage->Top(), PW - BW - 15, PH - 10);
  for (TButton* B : FPicButtons) B->SetLeft(PW - BW - 5);
}

bool TVxBlobEditorDlg::Execute() {
  // Execute requires a field.
  if (!FField) throw EInvalidOperation("No field to edit");
  if (!FForm) BuildWindow();
  // The OK button follows this run's read-only state.
  bool CanWrite = !FReadonly && FField->CanModify();
  FOk->SetEnabled(CanWrite);
  bool Picture = IsPicture();
  FPanel->SetVisible(Picture);
  FMemo->SetVisible(!Picture);
  if (Picture) {
    auto* Blob = static_cast<TBlobField*>(FField);
    TMemoryStream Stream;
    Blob->SaveToStream(&Stream);
    if (Stream.Size() == 0) {
      FImage->Picture()->Assign(nullptr);
    } else {
      // An empty blob clears the picture; otherwise the stream is rewound so that the load starts
      // from its first byte.
      Stream.SetPosition(0);
      FImage->Picture()->Bitmap()->LoadFromStream(&Stream);
    }
  } else {
    try {
      FMemo->SetText(FField->AsString());
    } catch (const EInvalidOperation& E) {
      // A field whose AsString throws EInvalidOperation shows the message in parentheses instead
      // of failing the dialog.
      FMemo->SetText(Format("(%s)", {E.Message()}));
    }
  }
  FForm->SetCaption(FField->FieldName());
  bool Result = Run([this] { return FForm->ShowModal() == mrOk; });
  // Writes back only after OK with AutoSave, and only when the field can still be modified.
  if (Result && FAutoSave && !FReadonly && FField->CanModify()) SaveToField();
  return Result;
}

void TVxBlobEditorDlg::SaveToField() {
  // There is nothing to save without a field or before the window has been built.
  if (!FField || !FForm) return;
  TDataSet* Data = FField->DataSet();
  // Edit is called only when the dataset is not already editing or inserting.
  if (Data && Data->State() != dsEdit && Data->State() != dsInsert) Data->Edit();
  if (IsPicture()) {
    auto* Blob = static_cast<TBlobField*>(FField);
    TGraphic* G = FImage->Picture()->Graphic();
    // A missing or empty graphic clears the blob; otherwise the picture is written through its
    // Bitmap.
    if (!G || G->Empty()) {
      Blob->Clear();
    } else {
      TMemoryStream Stream;
      FImage->Picture()->Bitmap()->SaveToStream(&Stream);
      Stream.SetPosition(0);
      Blob->LoadFromStream(&Stream);
    }
  } else {
    FField->SetAsString(FMemo->Text());
  }
  // Post happens only with AutoPost and a dataset.
  if (FAutoPost && Data) Data->Post();
}

void TVxBlobEditorDlg::LoadClick() {
  TOpenPictureDialog Dialog(nullptr);
  if (Dialog.Execute()) FImage->Picture()->LoadFromFile(Dialog.FileName());
}

void TVxBlobEditorDlg::SaveClick() {
  TSavePictureDialog Dialog(nullptr);
  if (Dialog.Execute()) FImage->Picture()->SaveToFile(Dialog.FileName());
}

void TVxBlobEditorDlg::CopyClick() {
  if (FImage->Picture()->Graphic()) Clipboard()->Assign(FImage->Picture());
}

void TVxBlobEditorDlg::PasteClick() {
  // Paste acts only when the clipboard holds a bitmap.
  if (Clipboard()->HasFormat(CF_BITMAP)) FImage->Picture()->Bitmap()->Assign(Clipboard());
}

void TVxBlobEditorDlg::ClearClick() { FImage->Picture()->Assign(nullptr); }

void RegisterVxDbCtrlsClasses() { RegisterClasses({TVxBlobEditorDlg::StaticClass()}); }

}  // namespace vx
