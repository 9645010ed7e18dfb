// TEMPORARY, NOT TO LAND: stand-ins for run-time units that are being built
// on other branches (object model, streams, variants, Format, time stamps).
// The dataset framework is written against the class library's shapes of
// these; once the real units land this file goes and the includes point at
// them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "rtl/Currency.h"
#include "rtl/Exceptions.h"
#include "rtl/Set.h"
#include "rtl/Types.h"

namespace vx {

// Root of the hierarchy; the virtual destructor lets an owner delete any derived object through a
// base pointer.
class TObject {
 public:
  virtual ~TObject() = default;
};

class TPersistent : public TObject {};

// csDestroying is set by the destructor and csLoading cleared by Loaded; since the set is private,
// any other change goes through SetComponentStateFlag.
enum TComponentStateFlag { csLoading, csReading, csWriting, csDestroying, csDesigning };
using TComponentState = Set<TComponentStateFlag>;
enum TOperation { opInsert, opRemove };

// An owner deletes the components it owns when it is destroyed, and two components linked by
// FreeNotification each list the other so either one's destruction can tell its partner.
class TComponent : public TPersistent {
 public:
  // Registers with the owner at once, so the owner's destructor will delete this component.
  explicit TComponent(TComponent* AOwner) : FOwner(AOwner) {
    if (FOwner) FOwner->FComponents.push_back(this);
  }
  ~TComponent() override {
    // Set first so Notification handlers reached below can see that this component is going.
    FComponentState.Include(csDestroying);
    // Iterates over a copy because a handler may call RemoveFreeNotification and change
    // FFreeNotifies mid-loop; every partner hears opRemove before any partner forgets this
    // component.
    for (TComponent* c : std::vector<TComponent*>(FFreeNotifies)) c->Notification(this, opRemove);
    // Drops this component from each partner's list so no partner keeps a pointer to it.
    for (TComponent* c : std::vector<TComponent*>(FFreeNotifies)) c->Forget(this);
    // Each child's destructor calls RemoveComponent on this owner, which shrinks FComponents, so
    // the loop ends once every child is gone.
    while (!FComponents.empty()) {
      TComponent* c = FComponents.back();
      delete c;
    }
    // Leaves the owner's list so the owner's destructor does not reach it again.
    if (FOwner) FOwner->RemoveComponent(this);
  }
  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  virtual void SetName(const std::string& Value) { FName = Value; }
  TComponentState ComponentState() const { return FComponentState; }
  void SetComponentStateFlag(TComponentStateFlag F, bool On) {
    if (On) FComponentState.Include(F); else FComponentState.Exclude(F);
  }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int I) const { return FComponents[I]; }
  // Links both ways, ignoring nullptr and itself; Add skips a pointer already listed, so calling
  // twice leaves one entry on each side.
  void FreeNotification(TComponent* C) {
    if (!C || C == this) return;
    Add(FFreeNotifies, C);
    Add(C->FFreeNotifies, this);
  }
  void RemoveFreeNotification(TComponent* C) {
    if (!C) return;
    Remove(FFreeNotifies, C);
    Remove(C->FFreeNotifies, this);
  }
  // Takes C from its previous owner first, so one owner at a time lists it.
  void InsertComponent(TComponent* C) {
    if (C->FOwner) C->FOwner->RemoveComponent(C);
    C->FOwner = this;
    FComponents.push_back(C);
  }
  // Erases the first occurrence only, and clears C's owner even when C was not listed.
  void RemoveComponent(TComponent* C) {
    Remove(FComponents, C);
    C->FOwner = nullptr;
  }
  virtual void Loaded() { FComponentState.Exclude(csLoading); }
  virtual void Notification(TComponent*, TOperation) {}

 private:
  static void Add(std::vector<TComponent*>& L, TComponent* C) {
    for (auto* x : L) if (x == C) return;
    L.push_back(C);
  }
  static void Remove(std::vector<TComponent*>& L, TComponent* C) {
    for (size_t i = 0; i < L.size(); ++i) if (L[i] == C) { L.erase(L.begin() + i); return; }
  }
  void Forget(TComponent* C) { Remove(FFreeNotifies, C); }
  TComponent* FOwner = nullptr;
  std::string FName;
  TComponentState FComponentState;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
};

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
 public:
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  virtual void SetSize(int64_t NewSize) = 0;
  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t P) { Seek(P, soBeginning); }
  // Seeks to the end and back to the saved position: a 10-byte stream at position 3 answers 10 and
  // stays at 3.
  int64_t Size() {
    int64_t p = Seek(0, soCurrent), s = Seek(0, soEnd);
    Seek(p, soBeginning);
    return s;
  }
  // Raises when fewer than C bytes came back, so a caller does not go on with a short read.
  void ReadBuffer(void* B, int64_t C) { if (Read(B, C) != C) throw EReadError("Stream read error"); }
  void WriteBuffer(const void* B, int64_t C) { if (Write(B, C) != C) throw EWriteError("Stream write error"); }
};

class TMemoryStream : public TStream {
 public:
  int64_t Read(void* Buffer, int64_t Count) override {
    // Count is clamped to the bytes left and never below zero: size 4, position 2 and Count 10
    // read 2 bytes; a position at or past the end reads 0.
    int64_t n = std::max<int64_t>(0, std::min<int64_t>(Count, static_cast<int64_t>(FData.size()) - FPos));
    if (n > 0) std::memcpy(Buffer, FData.data() + FPos, n);
    FPos += n;
    return n;
  }
  int64_t Write(const void* Buffer, int64_t Count) override {
    if (Count <= 0) return 0;
    // Writing past the end grows the vector, and resize fills any gap between the old end and the
    // position with zero bytes.
    if (FPos + Count > static_cast<int64_t>(FData.size())) FData.resize(FPos + Count);
    std::memcpy(FData.data() + FPos, Buffer, Count);
    FPos += Count;
    return Count;
  }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    // The new position is not clamped; soEnd with Offset 0 lands on the size.
    FPos = (Origin == soBeginning ? 0 : Origin == soCurrent ? FPos : static_cast<int64_t>(FData.size())) + Offset;
    return FPos;
  }
  void SetSize(int64_t NewSize) override {
    FData.resize(NewSize);
    if (FPos > NewSize) FPos = NewSize;
  }
  void Clear() { FData.clear(); FPos = 0; }
  char* Memory() { return FData.data(); }

 private:
  std::vector<char> FData;
  int64_t FPos = 0;
};

// --- Variant -----------------------------------------------------------------

class Variant {
 public:
  struct NullTag {};
  Variant() = default;
  Variant(bool V) : FV(V) {}
  Variant(int V) : FV(static_cast<int64_t>(V)) {}
  Variant(int64_t V) : FV(V) {}
  Variant(double V) : FV(V) {}
  Variant(Currency V) : FV(static_cast<double>(V.AsExtended())) {}
  Variant(std::string V) : FV(std::move(V)) {}
  Variant(const char* V) : FV(std::string(V)) {}
  Variant(std::vector<Variant> V) : FV(std::move(V)) {}
  static Variant Null() { Variant v; v.FV = NullTag{}; return v; }
  static Variant FromDateTime(TDateTime D) { Variant v(D); v.FIsDate = true; return v; }
  // The index numbers used below follow FV's alternatives: 0 empty, 1 Null, 2 bool, 3 integer, 4
  // double, 5 char, 6 string, 7 array.
  bool IsEmpty() const { return FV.index() == 0; }
  bool IsNull() const { return FV.index() == 1; }
  bool IsArray() const { return FV.index() == 7; }
  bool IsString() const { return FV.index() == 6; }
  const std::vector<Variant>& Items() const { return std::get<7>(FV); }
  // True gives -1 and false 0; a double is truncated toward zero (2.9 gives 2); a string goes
  // through std::stoll, which throws its own exception on text without a number; other kinds raise
  // EVariantTypeCastError.
  int64_t AsInt64() const {
    switch (FV.index()) {
      case 2: return std::get<2>(FV) ? -1 : 0;
      case 3: return std::get<3>(FV);
      case 4: return static_cast<int64_t>(std::get<4>(FV));
      case 6: return std::stoll(std::get<6>(FV));
      default: throw EVariantTypeCastError("Could not convert variant");
    }
  }
  int AsInteger() const { return static_cast<int>(AsInt64()); }
  // Kinds other than double and string go through AsInt64, so true gives -1.0 and Null raises.
  double AsDouble() const {
    switch (FV.index()) {
      case 4: return std::get<4>(FV);
      case 6: return std::stod(std::get<6>(FV));
      default: return static_cast<double>(AsInt64());
    }
  }
  bool AsBoolean() const {
    if (FV.index() == 2) return std::get<2>(FV);
    return AsInt64() != 0;
  }
  // Empty and Null give an empty string; a double goes through std::to_string, so 1.5 gives
  // "1.500000".
  std::string AsString() const {
    switch (FV.index()) {
      case 0: case 1: return {};
      case 2: return std::get<2>(FV) ? "True" : "False";
      case 3: return std::to_string(std::get<3>(FV));
      case 4: { std::string s = std::to_string(std::get<4>(FV)); return s; }
      case 6: return std::get<6>(FV);
      default: throw EVariantTypeCastError("Could not convert variant");
    }
  }
  // A string on either side compares text, so Variant(30) equals "30" and Null equals "";
  // otherwise empty and Null equal only their own kind, and numbers compare as doubles, so 1
  // equals 1.0 but true (-1) differs from 1.
  friend bool operator==(const Variant& a, const Variant& b) {
    if (a.FV.index() == 6 || b.FV.index() == 6) return a.AsString() == b.AsString();
    if (a.IsEmpty() || a.IsNull() || b.IsEmpty() || b.IsNull()) return a.FV.index() == b.FV.index();
    return a.AsDouble() == b.AsDouble();
  }

 private:
  std::variant<std::monostate, NullTag, bool, int64_t, double, char, std::string, std::vector<Variant>> FV;
  bool FIsDate = false;
};

inline Variant Null() { return Variant::Null(); }
inline Variant Unassigned() { return Variant(); }
inline bool VarIsNull(const Variant& V) { return V.IsNull(); }
inline bool VarIsEmpty(const Variant& V) { return V.IsEmpty(); }
inline bool VarIsArray(const Variant& V) { return V.IsArray(); }
inline Variant VarArrayOf(std::vector<Variant> V) { return Variant(std::move(V)); }
inline std::string VarToStr(const Variant& V) { return V.AsString(); }

// --- Format (only %s and %d) and time stamps ----------------------------------
inline std::string Format(const std::string& F, const std::vector<Variant>& Args) {
  // Any letter after '%' takes the next argument as text; "%%" gives '%', a final lone '%' is
  // copied, and a specifier past the last argument adds nothing: Format("%s is %d", {"x", 3})
  // gives "x is 3".
  std::string r;
  size_t a = 0;
  for (size_t i = 0; i < F.size(); ++i) {
    if (F[i] == '%' && i + 1 < F.size()) {
      char c = F[++i];
      if (c == '%') { r += '%'; continue; }
      if (a < Args.size()) r += Args[a++].AsString();
      continue;
    }
    r += F[i];
  }
  return r;
}

struct TTimeStamp {
  int Time = 0;  // milliseconds since midnight
  int Date = 0;  // days since 0001-01-01, plus one
};
constexpr int DateDelta = 693594;
constexpr double MSecsPerDay = 86400000.0;
inline TTimeStamp DateTimeToTimeStamp(TDateTime D) {
  // Rounds to the nearest millisecond, half away from zero: D = 1.5 gives 129600000 ms, day 1,
  // Time 43200000 and Date 693595.
  int64_t ms = static_cast<int64_t>(D * MSecsPerDay + (D >= 0 ? 0.5 : -0.5));
  int64_t day = ms / 86400000, t = ms % 86400000;
  if (t < 0) t = -t;
  return TTimeStamp{static_cast<int>(t), static_cast<int>(day + DateDelta)};
}
inline TDateTime TimeStampToDateTime(const TTimeStamp& T) {
  double d = T.Date - DateDelta;
  // Date 693595 with Time 43200000 gives 1 + 0.5 = 1.5; for a negative day the time is subtracted.
  return d >= 0 ? d + T.Time / MSecsPerDay : d - T.Time / MSecsPerDay;
}
inline double TimeStampToMSecs(const TTimeStamp& T) { return static_cast<double>(T.Date) * MSecsPerDay + T.Time; }
inline TTimeStamp MSecsToTimeStamp(double M) {
  TTimeStamp t;
  t.Date = static_cast<int>(M / MSecsPerDay);
  t.Time = static_cast<int>(M - static_cast<double>(t.Date) * MSecsPerDay);
  return t;
}

// Only the whole days, as digits: 1.5 gives "1".
inline std::string DateToStr(TDateTime D) { return std::to_string(static_cast<int64_t>(D)); }
inline std::string TimeToStr(TDateTime D) { return std::to_string(D); }
inline std::string DateTimeToStr(TDateTime D) { return std::to_string(D); }
inline std::string FormatDateTime(const std::string&, TDateTime D) { return std::to_string(D); }
inline TDateTime StrToDateTime(const std::string& S) { return std::stod(S); }

}  // namespace vx
