/*
 * Gives TVxDbfCrypt its published properties, switches the cipher on and off, and sends each
 * Encrypt and Decrypt call either to the assigned handler or to the built-in method picked by
 * CryptMethod. The built-in key state is held in FGost. Activation builds it only when no
 * OnActivateCrypt handler is assigned and the method is not cmNone. Otherwise it is built on the
 * first built-in call. Switching off drops it unless OnDeactivateCrypt is assigned.
 */
#include "dbf/DbfCrypt.h"

#include "rtl/ClassBuilder.h"

namespace vx {

// Registers each property by name with its getter and setter; the four events are registered with
// no setter.
VX_CLASS_IMPL(TVxDbfCrypt) {
  P.Prop("Active", &TVxDbfCrypt::Active, &TVxDbfCrypt::SetActive);
  P.Prop("CryptMethod", &TVxDbfCrypt::CryptMethod, &TVxDbfCrypt::SetCryptMethod);
  P.Prop("Password", &TVxDbfCrypt::Password, &TVxDbfCrypt::SetPassword);
  P.Prop("OnActivateCrypt", &TVxDbfCrypt::OnActivateCrypt);
  P.Prop("OnDeactivateCrypt", &TVxDbfCrypt::OnDeactivateCrypt);
  P.Prop("OnEncrypt", &TVxDbfCrypt::OnEncrypt);
  P.Prop("OnDecrypt", &TVxDbfCrypt::OnDecrypt);
}

TVxDbfCrypt::~TVxDbfCrypt() {
  // A handler may fail; a destructor must not.
  try {
    SetActive(false);
  } catch (...) {
  }
}

void TVxDbfCrypt::SetActive(bool Value) {
  if (Value == FActive) return;
  FActive = Value;
  if (Value) {
    if (OnActivateCrypt) {
      OnActivateCrypt(this);
    } else if (FCryptMethod != cmNone) {
      FGost = std::make_unique<TGostCrypt>(FPassword);
    }
  } else {
    if (OnDeactivateCrypt) {
      OnDeactivateCrypt(this);
    } else {
      FGost.reset();
    }
  }
}

// Builds the key from the password as it is at this call when no key exists yet. This covers a
// method chosen after activation, and activation through OnActivateCrypt, which builds none.
TGostCrypt& TVxDbfCrypt::KeyState() {
  if (!FGost) FGost = std::make_unique<TGostCrypt>(FPassword);
  return *FGost;
}

void TVxDbfCrypt::Encrypt(unsigned Context, void* Buff, int Size) {
  if (OnEncrypt) {
    OnEncrypt(this, Context, Buff, Size);
    return;
  }
  switch (FCryptMethod) {
    case cmXOR: GostXorCipher(KeyState(), Context, Buff, Size); break;
    case cmGost: GostEncipher(KeyState(), Context, Buff, Size); break;
    case cmNone: break;
  }
}

void TVxDbfCrypt::Decrypt(unsigned Context, void* Buff, int Size) {
  if (OnDecrypt) {
    OnDecrypt(this, Context, Buff, Size);
    return;
  }
  switch (FCryptMethod) {
    // cmXOR calls the same routine here as in Encrypt; only cmGost has a separate decipher call.
    case cmXOR: GostXorCipher(KeyState(), Context, Buff, Size); break;
    case cmGost: GostDecipher(KeyState(), Context, Buff, Size); break;
    case cmNone: break;
  }
}

// The method, password and handlers are copied before SetActive, so a switch-on made here builds
// its key from the source's settings or calls the source's handler. When both objects are already
// active, SetActive does nothing and the existing key state stays. FDataset is not copied. Any
// other kind of source goes to the base Assign.
void TVxDbfCrypt::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TVxDbfCrypt*>(Source)) {
    FCryptMethod = s->FCryptMethod;
    FPassword = s->FPassword;
    OnEncrypt = s->OnEncrypt;
    OnDecrypt = s->OnDecrypt;
    OnActivateCrypt = s->OnActivateCrypt;
    OnDeactivateCrypt = s->OnDeactivateCrypt;
    SetActive(s->FActive);
    return;
  }
  TPersistent::Assign(Source);
}

}  // namespace vx
