/*
 * Registers the drop properties and events, keeps the window's acceptance of dropped files in step
 * with AcceptDropFiles when the window is re-created, and turns each drop message into one before
 * event, one event per file with its index, and one after event.
 */
#include "arkiva/ui/VxTreeView.h"

#include "rtl/ClassBuilder.h"
#include "rtl/ClassRegistry.h"

namespace vx {

VX_CLASS_IMPL(TVxTreeView) {
  P.Prop("AcceptDropFiles", &TVxTreeView::AcceptDropFiles, &TVxTreeView::SetAcceptDropFiles).Default(false);
  P.Prop("OnBeforeDropFile", &TVxTreeView::OnBeforeDropFile);
  P.Prop("OnDropFile", &TVxTreeView::OnDropFile);
  P.Prop("OnAfterDropFile", &TVxTreeView::OnAfterDropFile);
}

void TVxTreeView::SetAcceptDropFiles(bool Value) {
  // An unchanged value is skipped; without a window only the flag is kept, and CreateWnd applies
  // it once the window exists.
  if (Value == FAcceptDropFiles) return;
  FAcceptDropFiles = Value;
  if (HandleAllocated() && !ComponentState().Contains(csDesigning)) DragAcceptFiles(this, Value);
}

void TVxTreeView::CreateWnd() {
  TTreeView::CreateWnd();
  if (FAcceptDropFiles && !ComponentState().Contains(csDesigning)) DragAcceptFiles(this, true);
}

void TVxTreeView::DestroyWnd() {
  if (FAcceptDropFiles && HandleAllocated()) DragAcceptFiles(this, false);
  TTreeView::DestroyWnd();
}

void TVxTreeView::WMDropFiles(TMessage& Message) {
  Message.Result = 0;
  auto Drop = reinterpret_cast<HDROP>(Message.WParam);
  // The call without a name buffer yields the number of dropped files; a drop with none raises no
  // events at all.
  unsigned Count = DragQueryFile(Drop, 0xFFFFFFFF);
  if (Count == 0) return;
  DoBeforeDropFile();
  for (unsigned I = 0; I < Count; ++I) {
    std::string Name;
    DragQueryFile(Drop, I, &Name);
    DoDropFile(Name, static_cast<int>(I));
  }
  DoAfterDropFile();
}

void TVxTreeView::DoBeforeDropFile() {
  if (OnBeforeDropFile) OnBeforeDropFile(this);
}

void TVxTreeView::DoAfterDropFile() {
  if (OnAfterDropFile) OnAfterDropFile(this);
}

void TVxTreeView::DoDropFile(const std::string& FileName, int Index) {
  if (OnDropFile) OnDropFile(this, FileName, Index);
}

void RegisterVxTreeViewClasses() { RegisterClasses({TVxTreeView::StaticClass()}); }

}  // namespace vx
