// A table's cipher settings (the dataset's Crypt): whether the cipher is on,
// the built-in method (GostCrypt.h) and the password its key comes from, and
// handlers that replace the built-in methods. While it is on, the engine
// deciphers every record image, LOB content and index page right after
// reading and enciphers it right before writing, naming its position (the
// record number, the byte offset) as the context. No key is stored anywhere.
#pragma once

#include <memory>
#include <string>

#include "dbf/GostCrypt.h"
#include "rtl/EnumType.h"
#include "rtl/Event.h"
#include "rtl/Persistent.h"

namespace vx {

class TVxSmartDbf;

VX_ENUM(TCryptMethod, cmNone, cmXOR, cmGost);

// Transforms Size bytes at Buff in place; Sender is the TVxDbfCrypt.
using TOnCrypt = Event<void(TObject* Sender, unsigned Context, void* Buff, int Size)>;

class TVxDbfCrypt : public TPersistent {
  VX_CLASS(TVxDbfCrypt, TPersistent)

 public:
  TVxDbfCrypt() = default;
  // Switches the cipher off first.
  ~TVxDbfCrypt() override;

  bool Active() const { return FActive; }
  // Switching on calls OnActivateCrypt when assigned, else makes the key
  // state from Password for the built-in methods; switching off calls
  // OnDeactivateCrypt, else drops the key state. Setting the current value
  // does nothing.
  void SetActive(bool Value);
  TCryptMethod CryptMethod() const { return FCryptMethod; }
  // Takes effect at the next activation.
  void SetCryptMethod(TCryptMethod Value) { FCryptMethod = Value; }
  const std::string& Password() const { return FPassword; }
  void SetPassword(const std::string& Value) { FPassword = Value; }

  TOnCrypt OnEncrypt;
  TOnCrypt OnDecrypt;
  TNotifyEvent OnActivateCrypt;
  TNotifyEvent OnDeactivateCrypt;

  // Transform Size bytes at Buff in place with Context: the event when it is
  // assigned, else the built-in method (cmNone: unchanged). Neither tests
  // Active; the engine calls them only while the cipher is on. A built-in
  // method chosen while the cipher was already on gets its key state here,
  // from the current password.
  void Encrypt(unsigned Context, void* Buff, int Size);
  void Decrypt(unsigned Context, void* Buff, int Size);

  TGostCrypt* Gost() const { return FGost.get(); }
  TVxSmartDbf* Dataset() const { return FDataset; }
  void SetDataset(TVxSmartDbf* Value) { FDataset = Value; }

  void Assign(TPersistent* Source) override;

 private:
  TGostCrypt& KeyState();

  bool FActive = false;
  TCryptMethod FCryptMethod = cmNone;
  std::string FPassword;
  std::unique_ptr<TGostCrypt> FGost;
  TVxSmartDbf* FDataset = nullptr;
};

}  // namespace vx
