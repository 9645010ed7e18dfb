#include "core/SystemLinks.h"

#include "core/SystemCtrl.h"
#include "rtl/ClassBuilder.h"

namespace vx {

VX_CLASS_IMPL(TSystemLink) {}
VX_CLASS_IMPL(TSystemLinks) {}

TSystemLink::~TSystemLink() {
  if (SystemLinks() != nullptr) SystemLinks()->Remove(this);
}

void TSystemLinks::Notify(TSystemCtrlItem* System, uint8_t Code) {
  // The count is read anew at each step: a listener may add or remove links.
  for (int i = 0; i < Count(); ++i) {
    try {
      TSystemLink* Link = Items(i);
      if (Link->Matches(System) && Link->OnChange) Link->OnChange(Code);
    } catch (const std::exception&) {
      // A listener's failure never reaches the system that changed.
    }
  }
}

void TSystemLinks::QueryChange(TSystemCtrlItem* System, uint8_t Code, bool& Allow) {
  int N = Count();
  for (int i = 0; i < N && i < Count(); ++i) {
    try {
      TSystemLink* Link = Items(i);
      if (Link->Matches(System) && Link->OnQueryChange) Link->OnQueryChange(Code, Allow);
    } catch (const std::exception&) {
      // As in Notify: the question goes on to the next listener.
    }
  }
}

void TSystemLinks::BeginReload(TSystemCtrlItem* System) {
  int N = Count();
  for (int i = 0; i < N; ++i) {
    TSystemLink* Link = Items(i);
    if (Link->Matches(System) && Link->OnBeginReload) Link->OnBeginReload();
  }
}

void TSystemLinks::EndReload(TSystemCtrlItem* System) {
  int N = Count();
  for (int i = 0; i < N; ++i) {
    TSystemLink* Link = Items(i);
    if (Link->Matches(System) && Link->OnEndReload) Link->OnEndReload();
  }
}

void TSystemLinks::QueryOpenForm(TSystemCtrlItem* System, TVxSysForm* FormEntry, bool& Allow) {
  int N = Count();
  for (int i = 0; i < N; ++i) {
    TSystemLink* Link = Items(i);
    if (Link->Matches(System) && Link->OnOpenForm) Link->OnOpenForm(FormEntry, Allow);
  }
}

}  // namespace vx
