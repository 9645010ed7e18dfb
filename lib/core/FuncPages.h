// Function pages: the record actions of the library's data grid. The grid
// owns a TVxFuncBook of TVxFuncPage items; each page names what it opens for
// the grid's current record and carries parameters (TVxFuncParam) whose
// values the grid fills from that record and hands to the opened window.
//
// What a page opens, by its kind (GetPageKind):
// - a form class (kind 7): a window of the registered class through
//   OpenFormClass (core/FormOpener.h), shown, its close event hooked;
// - an entry of the current system's form list (Style spForm, or spText):
//   what the entry opens (TVxSysForm::Open);
// - an SQL file (kind 0): a TVxBdeQuery of the file's SQL with the page's
//   parameters bound, opened; the open query is the page's window, run
//   again by Refresh;
// - an SQL script (kind 6): each statement of the file run in turn
//   (ExecSQL) with the page's parameters bound; nothing stays open;
// - a report, generated report, blank form or form file (kinds 1 to 4), and
//   an existing file of any other kind (8): the document handed to the
//   desktop (xdg-open, as one argument, no shell).
// The SQL of a page file is its "[SQL]" section (up to the next section
// line) when it has one, else the whole file; statements of a script are
// separated by ";" outside quotes and comments.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "core/CoreTypes.h"
#include "core/FormOpener.h"
#include "rtl/Collection.h"
#include "rtl/Component.h"
#include "rtl/Event.h"
#include "rtl/Variant.h"

namespace vx {

class TVxFuncPage;
class TVxFuncParam;
class TVxFuncParams;

VX_ENUM(TVxSourceMode, vmDataField, vmConstans, vmSysValue, vmExpression);

using TVxFuncNotifyEvent = Event<void(TVxFuncPage* FuncPage)>;
using TVxFuncGetValueEvent = Event<void(TVxFuncPage* FuncPage, TVxFuncParam* Param, Variant& Value)>;
using TVxFuncUpdateEvent = Event<void(TCollectionItem* Item)>;

// Tells its page that the page's window is gone.
class TNotifyComponent : public TComponent {
  VX_CLASS(TNotifyComponent, TComponent)

 public:
  explicit TNotifyComponent(TVxFuncPage* APage) : TComponent(nullptr), FPage(APage) {}
  TVxFuncPage* Page() const { return FPage; }

 protected:
  // The page's window removed: the page's EndProc.
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TVxFuncPage* FPage;
};

// One parameter of a page: where the grid takes its value from (SourceMode
// and Source) and the value last given.
class TVxFuncParam : public TCollectionItem {
  VX_CLASS(TVxFuncParam, TCollectionItem)

 public:
  explicit TVxFuncParam(TCollection* Collection) : TCollectionItem(Collection) {}
  void Assign(TPersistent* Source) override;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }
  TVxSourceMode SourceMode() const { return FSourceMode; }
  void SetSourceMode(TVxSourceMode Value) { FSourceMode = Value; }
  const std::string& Source() const { return FSource; }
  void SetSource(const std::string& Value) { FSource = Value; }
  const Variant& Value() const { return FValue; }
  // The page's OnGetValue may change Value first; then it is stored.
  void SetValue(const Variant& Value);

 protected:
  std::string GetDisplayName() override;

 private:
  std::string FName;
  TVxSourceMode FSourceMode = vmDataField;
  std::string FSource;
  Variant FValue;
};

class TVxFuncParams : public TOwnedCollection {
  VX_CLASS(TVxFuncParams, TOwnedCollection)

 public:
  TVxFuncParams(TPersistent* AOwner, TVxFuncPage* APage);
  TVxFuncParam* Params(int Index) const { return static_cast<TVxFuncParam*>(Items(Index)); }
  TVxFuncPage* Page() const { return FPage; }

 private:
  TVxFuncPage* FPage;
};

class TVxFuncPage : public TCollectionItem {
  VX_CLASS(TVxFuncPage, TCollectionItem)

 public:
  explicit TVxFuncPage(TCollection* Collection);
  // The window stays open; a form loses the page's show and close handlers.
  ~TVxFuncPage() override;
  void Assign(TPersistent* Source) override;

  // --- Published
  TComponent* Proc() const { return FProc; }
  TVxFuncStyle Style() const { return FStyle; }
  void SetStyle(TVxFuncStyle Value) { FStyle = Value; }
  const std::string& Name() const { return FName; }
  // Keeps the folder part (up to the last separator or ":") as Folder and
  // the rest as Name.
  void SetName(const std::string& Value);
  const std::string& Folder() const { return FFolder; }
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }
  TVxFuncParams* Params() const { return FParams.get(); }
  // Copies Value's items.
  void SetParams(TVxFuncParams* Value);
  const std::string& Enable() const { return FEnable; }
  void SetEnable(const std::string& Value) { FEnable = Value; }
  TVxFuncNotifyEvent OnShow;
  TVxFuncNotifyEvent OnClose;
  TVxFuncNotifyEvent OnEndProc;
  TVxFuncNotifyEvent OnBeginProc;
  TVxFuncGetValueEvent OnGetValue;

  bool IsOpen() const { return FProc != nullptr; }
  // 0 SQL, 1 generated report, 2 report, 3 blank form, 4 form file,
  // 5 command, 6 SQL script, 7 form class, 8 none. An spForm page asks the
  // current system's form entry Name (its not-found error when none).
  int GetPageKind();
  // The page file's path: Name in Folder, else in the current database's
  // query folder, or in its alternative page folder when only there a file
  // of that name exists.
  std::string GetFileName();
  // The value of Key in Section of the page file (Section empty: in the
  // lines before the first section), or of the form entry Name; '' for an
  // spText page. A file that cannot be read raises Exception with the error's
  // message and the file's full path.
  std::string ReadFileValue(const std::string& Key, const std::string& Section);
  // The menu caption: Title, else the caption the kind gives (from the page
  // file or the form entry), else Name.
  std::string GetCaption();
  // Opens the page for Grid (a component that owns the window, or nullptr):
  // frees an open window first, runs the begin-of-run events, opens (see the
  // header) and returns the form opened, nullptr when none; without a window
  // left open the end-of-run events run. A window of a class that is no form
  // is freed and EInvalidCast raised.
  TComponent* Execute(TComponent* Grid);
  // Assigns Params to the window's published class property
  // "FormParameters" when it has one.
  void PassParameters();
  // The grid has handed new parameter values: an open query runs again with
  // them; other windows are left alone.
  void Refresh();
  // Frees the window (the page ends through its notifier).
  void CloseForm();

  // The event steps.
  void BeginProc();
  void EndProc();
  void DoShow();
  void FormClose(TObject* Sender, int& Action);

 protected:
  std::string GetDisplayName() override;

 private:
  // Window becomes the page's (a query of its own when IsQuery).
  void OpenWindow(TComponent* Window, bool IsQuery);
  TComponent* OpenFormOfClass(TComponent* Grid);
  void OpenQuery(TComponent* Grid);
  void RunScript();
  void OpenDocument(bool MustExist);

  TFormCloseHandler FSavedOnClose;
  TVxFuncStyle FStyle = spForm;
  std::string FName;
  std::string FFolder;
  TComponent* FProc = nullptr;
  bool FProcIsQuery = false;
  std::string FTitle;
  std::unique_ptr<TVxFuncParams> FParams;
  std::string FEnable;
  std::unique_ptr<TNotifyComponent> FNotifier;
};

// The function pages of one grid.
class TVxFuncBook : public TOwnedCollection {
  VX_CLASS(TVxFuncBook, TOwnedCollection)

 public:
  explicit TVxFuncBook(TComponent* Grid);
  TVxFuncPage* Pages(int Index) const { return static_cast<TVxFuncPage*>(Items(Index)); }
  // Frees the window of every page, in order.
  void CloseAll();

  TVxFuncUpdateEvent OnUpdate;
  TVxFuncNotifyEvent OnEndProc;
  TVxFuncNotifyEvent OnBeginProc;

 protected:
  void Update(TCollectionItem* Item) override;
};

}  // namespace vx
