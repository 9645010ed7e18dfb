// Change links: the process-wide list of listeners (SystemLinks) that a system
// of the data dictionary asks before each change that can be refused and
// tells after each change, by a one-byte change code:
//
//   0 logged in and lists loaded (asked)    1 a login begins
//   2 closed (asked)                        4 databases reloaded (asked)
//   5 modules reloaded (asked)              6 a module entry changed
//   7 years reloaded (asked)                8 a year entry changed
//   9 companies reloaded (asked)           10 a company entry changed
//  11 captions reloaded                    12 a caption entry changed
//  13 forms reloaded                       14 a form entry changed
//  15 fields reloaded                      16 a field entry changed
//  17 parameters reloaded                  18 a parameter entry changed
//  19 tables reloaded                      20 a table entry changed
//  22 system file changed                  23 company name text changed
//  24 company town text changed            25 database changed (asked)
//  28 module changed (asked)               29 year changed (asked)
//  30 company changed (asked)              36 user name stored
//  38 password stored
// Codes 21, 26, 27, 31, 37, 40 and 41 are sent only when the controller
// switches its current system.
//
// A link is created by its user and appended to SystemLinks by that user; its
// destructor takes it out again. SystemLinks exists between the library's
// start-up and shutdown (SystemCtrl.h).
//
// Main thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "rtl/Event.h"
#include "rtl/List.h"

namespace vx {

class TSystemCtrlItem;
class TVxSysForm;

class TSystemLink : public TObject {
  VX_CLASS(TSystemLink, TObject)
 public:
  TSystemLink() = default;
  // Takes the link out of SystemLinks.
  ~TSystemLink() override;

  // The system the link listens to; nullptr: every system.
  TSystemCtrlItem* System = nullptr;
  Event<void(uint8_t Code, bool& Allow)> OnQueryChange;
  Event<void(uint8_t Code)> OnChange;
  Event<void()> OnEndReload;
  Event<void()> OnBeginReload;
  Event<void(TVxSysForm* FormEntry, bool& Allow)> OnOpenForm;

  bool Matches(TSystemCtrlItem* ASystem) const { return System == nullptr || System == ASystem; }
};

class TSystemLinks : public TList {
  VX_CLASS(TSystemLinks, TList)
 public:
  TSystemLink* Items(int Index) const { return static_cast<TSystemLink*>(TList::Items(Index)); }

  // Tells every matching link; a listener's exception is swallowed and the
  // walk goes on (links added meanwhile are told too).
  void Notify(TSystemCtrlItem* System, uint8_t Code);
  // Passes Allow to every matching link (those present at the start); a
  // listener's exception is swallowed. Callers set Allow True first.
  void QueryChange(TSystemCtrlItem* System, uint8_t Code, bool& Allow);
  // These let a listener's exception propagate.
  void BeginReload(TSystemCtrlItem* System);
  void EndReload(TSystemCtrlItem* System);
  void QueryOpenForm(TSystemCtrlItem* System, TVxSysForm* FormEntry, bool& Allow);
};

// The process-wide list; nullptr outside the library's start-up and shutdown.
TSystemLinks* SystemLinks();

}  // namespace vx
