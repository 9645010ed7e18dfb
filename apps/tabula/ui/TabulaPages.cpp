// Tabula's main window: the form file's pages in the box and the values
// they pull. Apart from the grids' file, as the pages' cell styles and the
// grid's column states share names.
#include <algorithm>
#include <exception>

#include "controls/VxDorodadudud.h"
#include "rtl/AnsiStrings.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Exceptions.h"
#include "rtl/FilePaths.h"
#include "rtl/FileHandles.h"
#include "rtl/FileStream.h"
#include "rtl/Reader.h"
#include "tabula/TabulaModel.h"
#include "tabula/ui/TabulaMain.h"
#include "ui/StdCtrls.h"

namespace vx {

namespace {

// The classes a form file may hold.
constexpr const char* FormFileClasses[] = {"TVxLabel",    "TVxPanel",  "TNyPageControl", "TVxScrollbox", "TNyGridEdit",
                                           "TTabSheet",   "TNyTabSheet", "TNyLabel",     "TNyEdit",      "TNyPanel",
                                           "TNyPage",     "TNyMemo",   "TNyScrollBox"};

}  // namespace

void TTabulaForm::RegisterPageClasses() { RegisterTaxFormClasses(); }

void TTabulaForm::InvalidatePages() {
  for (TNyPageControl* P : FPageControls) P->Invalidate();
}

void TTabulaForm::LoadFormFile() {
  if (!HasKinds()) return;
  std::string Path;
  if (!FModel->TakeFormFile(Path)) return;
  FPageControls.clear();
  FFormFileError.clear();
  while (Box->ControlCount() > 0) delete Box->Controls(0);
  // A file that cannot be read still leaves the window whole (the buttons
  // of the kind and item) before its error goes on to the message box.
  std::exception_ptr Error;
  if (!Path.empty()) {
    try {
      ReadFormFile(Path);
    } catch (...) {
      Error = std::current_exception();
    }
  }
  HookPageControls(Box);
  ShowCurrentItem();
  if (Error) std::rethrow_exception(Error);
}

void TTabulaForm::ShowWithoutData() {
  // The pages keep their fields but show no values, and every button that
  // needs the data is disabled (the engine answers empty values and offers
  // nothing while its tables are closed).
  FModel->ForgetShownItem();
  for (TNyPageControl* P : FPageControls) P->ReloadValues(FModel->Printing);
  RefreshButtons();
}

void TTabulaForm::ReadFormFile(const std::string& Path) {
  auto* Panel = new TPanel(Box);
  try {
    TFileStream Stream(Path, fmOpenRead | fmShareDenyNone);
    TReader Reader(&Stream);
    Reader.OnFindComponentClass = [](TReader*, const std::string& ClassName, TClass& Class) {
      for (const char* Name : FormFileClasses)
        if (SameText(ClassName, Name)) {
          Class = FindClass(Name);
          return;
        }
      throw EClassNotFound("Class " + ClassName + " not found");
    };
    Reader.ReadRootComponent(Panel);
    // Placed when whole: its windows are made once, at their final sizes.
    Panel->SetParent(Box);
  } catch (const Exception& E) {
    // What was read is dropped: its controls were never told that loading
    // ended. The box says why it is empty; the message box says it too.
    delete Panel;
    ShowFormFileError(ExtractFileName(Path) + ": " + E.Message());
    throw;
  }
}

void TTabulaForm::ShowFormFileError(const std::string& Text) {
  FFormFileError = Text;
  // The text wraps at the box's width (its margins kept), and the label
  // takes the height of its lines.
  constexpr int Margin = 16;
  auto* L = new TLabel(Box);
  L->SetAutoSize(false);
  L->SetParent(Box);
  L->SetShowAccelChar(false);
  L->SetBounds(Margin, Margin, std::max(Margin, Box->ClientWidth() - 2 * Margin), 40);
  L->SetWordWrap(true);
  L->Font()->SetColor(clMaroon);
  L->SetCaption(Text);
  L->SetAutoSize(true);
}

void TTabulaForm::HookPageControls(TWinControl* Parent) {
  for (int I = 0; I < Parent->ControlCount(); ++I) {
    TControl* C = Parent->Controls(I);
    if (auto* P = dynamic_cast<TNyPageControl*>(C)) {
      FPageControls.push_back(P);
      P->OnGetValue = [this](const std::string& Ident, Variant& Value) { FModel->GetFieldValue(Ident, Value); };
      P->OnGetPageCount = [this](const std::string& Ident, Variant& Count) { FModel->GetDynPageCount(Ident, Count); };
    } else if (auto* W = dynamic_cast<TWinControl*>(C)) {
      HookPageControls(W);
    }
  }
}

void TTabulaForm::ShowCurrentItem() {
  if (FModel->TakeCurrentItem())
    for (TNyPageControl* P : FPageControls) P->ReloadValues(FModel->Printing);
  RefreshButtons();
}

void TTabulaForm::RefreshTulDat(TDataSet*) {
  if (FModel->ActiveGrid() == igItems) ShowCurrentItem();
}

void TTabulaForm::ItemAfterScroll(TDataSet*) {
  if (FModel->ActiveGrid() == igJoinedItems) ShowCurrentItem();
}

}  // namespace vx
