// TVxTreeView: the tree view that accepts files dropped from the desktop
// (when AcceptDropFiles is set) and reports them one by one: OnBeforeDropFile
// once, OnDropFile for each file in drop order (index from 0, the whole
// name), OnAfterDropFile once. Without AcceptDropFiles the view refuses
// drops. The setting holds across a new window and takes effect at once.
#pragma once

#include <string>

#include "ui/ComCtrls.h"

namespace vx {

using TVxDropFileEvent = Event<void(TObject* Sender, const std::string& FileName, int Index)>;

class TVxTreeView : public TTreeView {
  VX_CLASS(TVxTreeView, TTreeView)

 public:
  using TTreeView::TTreeView;

  bool AcceptDropFiles() const { return FAcceptDropFiles; }
  void SetAcceptDropFiles(bool Value);

  TNotifyEvent OnBeforeDropFile;
  TVxDropFileEvent OnDropFile;
  TNotifyEvent OnAfterDropFile;

 protected:
  void CreateWnd() override;
  void DestroyWnd() override;
  void WMDropFiles(TMessage& Message) override;
  virtual void DoBeforeDropFile();
  virtual void DoAfterDropFile();
  virtual void DoDropFile(const std::string& FileName, int Index);

 private:
  bool FAcceptDropFiles = false;
};

void RegisterVxTreeViewClasses();

}  // namespace vx
