#include "dbf/DbfFieldCodec.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "dbf/DbfNumberText.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/NumConv.h"

namespace vx {

namespace {

// How an `E` subtype marks a missing value.
enum class Presence : uint8_t { None, Flag, Bit };

// How the value bytes are read.
enum class Kind : uint8_t {
  None,        // takes no room
  Int8, UInt8, Int16, UInt16, Int32, Int64,
  Real4, Real6, Real8, Real10,
  DateTimeReal8,   // date-time value as double
  MSecsReal8,      // the native millisecond double
  DateTimeReal6,   // date-time value as 6-byte real
  MSecsReal6,      // the native millisecond count as 6-byte real
  CountedString, FixedChar, WideString,
  Currency, BlockRef, Bcd, Date, Time, Offset32,
};

struct SubtypeInfo {
  Kind kind;
  Presence presence;
  uint8_t bytes;  // storage (for the strings: added to the length)
  uint8_t width;
  uint8_t decimals;
};

constexpr Presence N_ = Presence::None, F_ = Presence::Flag, B_ = Presence::Bit;

constexpr SubtypeInfo Subtypes[DbfTypeCount] = {
    {Kind::Int8, N_, 1, 4, 0},           {Kind::Int8, F_, 2, 4, 0},
    {Kind::UInt8, N_, 1, 4, 0},          {Kind::UInt8, F_, 2, 4, 0},
    {Kind::Int16, N_, 2, 6, 0},          {Kind::Int16, F_, 3, 6, 0},
    {Kind::UInt16, N_, 2, 6, 0},         {Kind::UInt16, F_, 3, 6, 0},
    {Kind::Int32, N_, 4, 11, 0},         {Kind::Int32, F_, 5, 11, 0},
    {Kind::Int32, N_, 4, 11, 0},         {Kind::Int32, F_, 5, 11, 0},
    {Kind::Int64, N_, 8, 21, 0},         {Kind::Int64, F_, 9, 21, 0},
    {Kind::Real4, N_, 4, 18, 8},         {Kind::Real4, F_, 5, 18, 8},
    {Kind::Real6, N_, 6, 26, 12},        {Kind::Real6, F_, 7, 26, 12},
    {Kind::Real8, N_, 8, 34, 16},        {Kind::Real8, F_, 9, 34, 16},
    {Kind::Real10, N_, 10, 42, 20},      {Kind::Real10, F_, 11, 42, 20},
    {Kind::DateTimeReal8, N_, 8, 8, 0},  {Kind::DateTimeReal8, F_, 9, 8, 0},
    {Kind::MSecsReal8, N_, 8, 8, 0},     {Kind::MSecsReal8, F_, 9, 8, 0},
    {Kind::CountedString, N_, 2, 0, 0},  {Kind::CountedString, F_, 3, 0, 0},
    {Kind::FixedChar, N_, 1, 0, 0},      {Kind::WideString, N_, 6, 0, 0},
    {Kind::Currency, N_, 8, 25, 4},      {Kind::Currency, F_, 9, 25, 4},
    {Kind::BlockRef, N_, 10, 10, 0},     {Kind::BlockRef, N_, 10, 10, 0},
    {Kind::BlockRef, N_, 10, 10, 0},     {Kind::BlockRef, N_, 10, 10, 0},
    {Kind::Bcd, N_, 34, 25, 4},
    {Kind::Date, N_, 4, 8, 0},           {Kind::Date, F_, 5, 8, 0},
    {Kind::Time, N_, 4, 6, 0},           {Kind::Time, F_, 5, 6, 0},
    {Kind::DateTimeReal6, N_, 6, 8, 0},  {Kind::DateTimeReal6, F_, 7, 8, 0},
    {Kind::UInt8, B_, 1, 3, 0},          {Kind::UInt16, B_, 2, 5, 0},
    {Kind::Int32, B_, 4, 10, 0},         {Kind::Real4, B_, 4, 18, 8},
    {Kind::Real6, B_, 6, 26, 12},        {Kind::Real8, B_, 8, 34, 16},
    {Kind::DateTimeReal8, B_, 8, 8, 0},  {Kind::MSecsReal8, B_, 8, 8, 0},
    {Kind::Currency, B_, 8, 25, 4},      {Kind::Date, B_, 4, 8, 0},
    {Kind::Time, B_, 4, 6, 0},           {Kind::MSecsReal6, B_, 6, 8, 0},
    {Kind::Offset32, B_, 4, 4, 0},       {Kind::Offset32, B_, 4, 4, 0},
    {Kind::Offset32, B_, 4, 4, 0},       {Kind::Offset32, B_, 4, 4, 0},
    {Kind::None, N_, 0, 0, 0},                                            // dbftUndefined
    {Kind::BlockRef, N_, 10, 10, 0},     {Kind::Offset32, B_, 4, 4, 0},   // nested tables
    {Kind::None, N_, 0, 0, 0}, {Kind::None, N_, 0, 0, 0}, {Kind::None, N_, 0, 0, 0},
    {Kind::None, N_, 0, 0, 0}, {Kind::None, N_, 0, 0, 0}, {Kind::None, N_, 0, 0, 0},
    {Kind::None, N_, 0, 0, 0}, {Kind::None, N_, 0, 0, 0}, {Kind::None, N_, 0, 0, 0},
    {Kind::None, N_, 0, 0, 0},
};

bool IsStringKind(Kind k) { return k == Kind::CountedString || k == Kind::FixedChar || k == Kind::WideString; }

// Dates, times and date-times: read as absent when they name no moment.
bool IsMomentKind(Kind k) {
  return k == Kind::Date || k == Kind::Time || k == Kind::DateTimeReal8 || k == Kind::DateTimeReal6 ||
         k == Kind::MSecsReal8 || k == Kind::MSecsReal6;
}

const SubtypeInfo* InfoOf(TVxDbfType t) { return t < DbfTypeCount ? &Subtypes[t] : nullptr; }

// Storage of a subtype with its length (strings); 0 when it takes no room.
int SubtypeStorage(const SubtypeInfo& info, int length) {
  switch (info.kind) {
    case Kind::None: return 0;
    case Kind::CountedString:
    case Kind::FixedChar: return length + info.bytes;
    // u32 byte count, UTF-16 characters, two zero bytes: a full-length value fits.
    case Kind::WideString: return 2 * length + info.bytes;
    default: return info.bytes;
  }
}

template <typename T>
T Load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Eight bytes at a time: a null date or memo reference is tested on every
// read of the field.
bool AllSpaces(const unsigned char* p, int n) {
  constexpr uint64_t Blanks = 0x2020202020202020ull;
  int i = 0;
  for (; i + 8 <= n; i += 8)
    if (Load<uint64_t>(p + i) != Blanks) return false;
  for (; i < n; ++i)
    if (p[i] != ' ') return false;
  return true;
}

template <typename T>
void Store(unsigned char* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// --- Dates --------------------------------------------------------------

constexpr int LastDayNumber = 3652059;  // 9999-12-31

// The framework's date-time value to its millisecond form, through the time
// stamp; false for a value no date can have (a damaged file).
bool DateTimeToMSecs(double dt, double& ms) {
  if (!std::isfinite(dt) || std::fabs(dt) > LastDayNumber) return false;
  ms = TimeStampToMSecs(DateTimeToTimeStamp(dt));
  return true;
}

double MSecsToDateTime(double ms) { return TimeStampToDateTime(MSecsToTimeStamp(ms)); }

// A stored millisecond count that names a moment of 0001-01-01 .. 9999-12-31
// (any other reads as absent).
bool ValidMSecs(double ms) {
  return std::isfinite(ms) && ms >= MSecsPerDay && ms < (LastDayNumber + 1.0) * MSecsPerDay;
}

// The eight digits of a `D` slot, each pair as one number in a 16-bit
// lane, the first pair lowest: YY YY MM DD. The year is put together only
// where it is asked for: whether a slot holds a day needs it for the 29th
// of February alone.
struct TDateDigits {
  uint64_t Pairs = 0;
  unsigned Year() const {
    return static_cast<unsigned>(Pairs & 0xFFFF) * 100 + static_cast<unsigned>((Pairs >> 16) & 0xFFFF);
  }
  unsigned Month() const { return static_cast<unsigned>((Pairs >> 32) & 0xFFFF); }
  unsigned Day() const { return static_cast<unsigned>(Pairs >> 48); }
  // The year 0000: both of its pairs 0.
  bool YearZero() const { return (Pairs & 0xFFFFFFFF) == 0; }
};

// Reads the slot's eight bytes when they are digits; false for any other
// bytes (a blank slot too).
[[gnu::always_inline]] inline bool ReadDateDigits(const unsigned char* slot, TDateDigits& date) {
  if constexpr (std::endian::native == std::endian::little) {
    // Eight digits at once: each byte 0x30..0x39, which adding 6 keeps
    // below 0x40. Then the two digits of each lane (the first digit is
    // the low byte) as one number.
    const uint64_t v = Load<uint64_t>(slot);
    constexpr uint64_t High = 0xF0F0F0F0F0F0F0F0ull, Zeros = 0x3030303030303030ull;
    if ((v & High) != Zeros || ((v + 0x0606060606060606ull) & High) != Zeros) return false;
    constexpr uint64_t Lanes = 0x00FF00FF00FF00FFull;
    const uint64_t x = v & 0x0F0F0F0F0F0F0F0Full;
    date.Pairs = (x & Lanes) * 10 + ((x >> 8) & Lanes);
  } else {
    date.Pairs = 0;
    for (int i = 0; i < 8; i += 2) {
      const unsigned hi = static_cast<unsigned>(slot[i]) - '0', lo = static_cast<unsigned>(slot[i + 1]) - '0';
      if (hi > 9 || lo > 9) return false;
      date.Pairs |= static_cast<uint64_t>(hi * 10 + lo) << (8 * i);
    }
  }
  return true;
}

// Whether the date names a day of the calendar (the dates
// TryEncodeDayNumber takes), without computing its number: the check of
// every read of whether a date field is Null.
inline bool CalendarDay(const TDateDigits& date) {
  // The days of each month in a common year; 0 for the numbers up to 99
  // that name no month.
  static constexpr uint8_t Days[100] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const unsigned m = date.Month(), d = date.Day();
  // Day 0 wraps round to the largest unsigned.
  if (d - 1 < Days[m]) return !date.YearZero();
  // Past the table: the 29th of February of a leap year alone.
  if (m != 2 || d != 29 || date.YearZero()) return false;
  const unsigned y = date.Year();
  return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

// --- Numbers as text ------------------------------------------------------

// The form nearly every `N` slot has: blanks, an optional sign, then up to
// 19 digits with at most one point among them and nothing after: the digits
// as one whole number and how many of them follow the point. Not Ok for any
// other text (the run-time's reader decides then).
struct TPlainNumber {
  uint64_t Digits = 0;
  int Fraction = 0;
  bool Negative = false;
  bool Point = false;
  bool Ok = false;
};

// The digits from p on while they last: their value (wrapping past 19 of
// them) into value; where they end.
inline const unsigned char* AddDigits(const unsigned char* p, const unsigned char* end, uint64_t& value) {
  for (unsigned d; p < end && (d = static_cast<unsigned>(*p) - '0') <= 9; ++p) value = value * 10 + d;
  return p;
}

[[gnu::always_inline]] inline TPlainNumber PlainDigits(const unsigned char* p, int n) {
  TPlainNumber x;
  const unsigned char* const end = p + n;
  // Right-aligned slots lead with blanks: skipped eight at a time.
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      const uint64_t other = Load<uint64_t>(p) ^ 0x2020202020202020ull;
      if (other != 0) {
        p += std::countr_zero(other) / 8;
        break;
      }
      p += 8;
    }
  }
  while (p < end && *p == ' ') ++p;
  if (p < end && (*p == '-' || *p == '+')) x.Negative = *p++ == '-';
  const unsigned char* const first = p;
  uint64_t value = 0;
  p = AddDigits(p, end, value);
  if (p < end) {
    if (*p != '.') return x;
    const unsigned char* const fraction = ++p;
    p = AddDigits(p, end, value);
    if (p < end) return x;
    x.Point = true;
    x.Fraction = static_cast<int>(end - fraction);
  }
  const int count = static_cast<int>(end - first) - x.Point;
  x.Digits = value;
  x.Ok = count > 0 && count <= 19;
  return x;
}

// The run-time's reader, for the texts PlainDigits leaves to it.
template <typename T>
[[gnu::noinline]] bool ValNumber(const unsigned char* p, int n, T& value) {
  std::string_view text(reinterpret_cast<const char*>(p), n);
  int code = 0;
  Val(text, value, code);
  return code == 0;
}

// An `N` slot's text as the run-time's Val reads it: leading blanks, a sign,
// the digits; anything after them (trailing blanks too) makes it unreadable.
// The plain form is read directly, to the same value: a whole number of up
// to 18 digits exactly, a real as DbfDecimalValue gives it.
template <typename T>
bool ParseNumber(const unsigned char* p, int n, T& value) {
  const TPlainNumber x = PlainDigits(p, n);
  if (x.Ok) {
    if constexpr (std::is_integral_v<T>) {
      if (!x.Point && x.Digits < 1000000000000000000ull) {
        value = x.Negative ? -static_cast<T>(x.Digits) : static_cast<T>(x.Digits);
        return true;
      }
    } else {
      const double v = DbfDecimalValue(x.Digits, x.Fraction);
      value = static_cast<T>(x.Negative ? -v : v);
      return true;
    }
  }
  return ValNumber(p, n, value);
}

// An integer `N` slot whose text is a whole number past the 64 bits of the
// field's native value: blanks, an optional sign, then digits only, and
// Val's 64-bit reading of them fails (a plain decimal text fails it only
// by its size). The digits without leading zeros, from First to End, and
// the sign; false for any other text (which the field reads or not, as
// its own reader decides).
struct TWholeDigits {
  const unsigned char* First = nullptr;
  const unsigned char* End = nullptr;
  bool Negative = false;
};

bool WholePastInt64(const unsigned char* p, int n, TWholeDigits& w) {
  const unsigned char* end = p + n;
  const unsigned char* q = p;
  while (q < end && *q == ' ') ++q;
  if (q < end && (*q == '-' || *q == '+')) w.Negative = *q++ == '-';
  if (q == end) return false;
  for (const unsigned char* d = q; d < end; ++d)
    if (*d < '0' || *d > '9') return false;
  int64_t whole = 0;
  if (ValNumber(p, n, whole)) return false;
  while (*q == '0') ++q;  // a number past 64 bits has a digit other than 0
  w.First = q;
  w.End = end;
  return true;
}

[[noreturn]] void RefuseNumber(const TVxDbfFieldDef& def, const std::string& text) {
  throw EDatabaseError("Field '" + def.Name() + "': value " + text + " does not fit N(" + std::to_string(def.len) +
                       "," + std::to_string(def.dec) + ")");
}

// A number into an `N` slot (its storage is its width), as STR writes it;
// one too wide for the slot (or not a number) is refused, never cut.
void PutNumber(const TVxDbfFieldDef& def, unsigned char* slot, const TDbfNumberText& number) {
  const int width = def.Storage();
  if (!DbfNumberFits(number.Finite(), number.Negative(), number.Magnitude(), width))
    RefuseNumber(def, number.Text());
  DbfPutNumber(number, reinterpret_cast<char*>(slot), width, TDbfNumberForm::Str);
}

// --- `E` values -----------------------------------------------------------

void SetPresenceBit(unsigned char* value, int bytes, bool on) {
  if (on)
    value[bytes - 1] |= 0x80;
  else
    value[bytes - 1] &= 0x7F;
}

// Reads the value bytes (the flag and presence bit already handled) into the native buffer.
bool GetEValue(const TVxDbfFieldDef& def, const SubtypeInfo& info, const unsigned char* v, int valueBytes,
               void* buffer) {
  unsigned char tmp[16];
  if (info.presence == Presence::Bit && valueBytes <= int(sizeof tmp)) {
    std::memcpy(tmp, v, valueBytes);
    SetPresenceBit(tmp, valueBytes, false);
    if (info.kind != Kind::Offset32) v = tmp;  // offsets keep bit 31
  }
  switch (info.kind) {
    case Kind::Int8: Store<int16_t>(static_cast<unsigned char*>(buffer), Load<int8_t>(v)); return true;
    case Kind::UInt8: Store<uint16_t>(static_cast<unsigned char*>(buffer), Load<uint8_t>(v)); return true;
    case Kind::Int16: Store<int16_t>(static_cast<unsigned char*>(buffer), Load<int16_t>(v)); return true;
    case Kind::UInt16: Store<uint16_t>(static_cast<unsigned char*>(buffer), Load<uint16_t>(v)); return true;
    case Kind::Int32:
    case Kind::Offset32: Store<int32_t>(static_cast<unsigned char*>(buffer), Load<int32_t>(v)); return true;
    // A day number or a time of day that none can be (a blank or damaged
    // slot) reads as absent, never as an error of the conversion that follows.
    case Kind::Date:
    case Kind::Time: {
      const int32_t n = Load<int32_t>(v);
      if (info.kind == Kind::Date ? n < 1 || n > LastDayNumber : n < 0 || n >= MSecsPerDay) return false;
      Store<int32_t>(static_cast<unsigned char*>(buffer), n);
      return true;
    }
    case Kind::Int64: Store<int64_t>(static_cast<unsigned char*>(buffer), Load<int64_t>(v)); return true;
    case Kind::Real4: Store<double>(static_cast<unsigned char*>(buffer), Load<float>(v)); return true;
    case Kind::Real6: Store<double>(static_cast<unsigned char*>(buffer), Real48ToDouble(v)); return true;
    case Kind::Real8:
    case Kind::Currency: Store<double>(static_cast<unsigned char*>(buffer), Load<double>(v)); return true;
    case Kind::MSecsReal8:
    case Kind::MSecsReal6: {
      const double ms = info.kind == Kind::MSecsReal8 ? Load<double>(v) : Real48ToDouble(v);
      if (!ValidMSecs(ms)) return false;
      Store<double>(static_cast<unsigned char*>(buffer), ms);
      return true;
    }
    case Kind::Real10: {
      static_assert(std::numeric_limits<long double>::digits == 64, "80-bit extended expected");
      long double x = 0;
      std::memcpy(&x, v, 10);
      Store<double>(static_cast<unsigned char*>(buffer), static_cast<double>(x));
      return true;
    }
    case Kind::DateTimeReal8:
    case Kind::DateTimeReal6: {
      double ms = 0;
      if (!DateTimeToMSecs(info.kind == Kind::DateTimeReal8 ? Load<double>(v) : Real48ToDouble(v), ms)) return false;
      Store<double>(static_cast<unsigned char*>(buffer), ms);
      return true;
    }
    case Kind::CountedString: {
      uint16_t count = Load<uint16_t>(v);
      if (count >= 0x2020) return false;
      int n = count < def.len ? count : def.len;  // a damaged count is cut to the field's size
      auto* out = static_cast<char*>(buffer);
      std::memcpy(out, v + 2, n);
      out[n] = 0;
      return true;
    }
    case Kind::FixedChar: {
      if (AllSpaces(v, def.len + 1)) return false;
      std::memcpy(buffer, v, def.len + 1);
      static_cast<char*>(buffer)[def.len] = 0;
      return true;
    }
    case Kind::WideString: {
      if (AllSpaces(v, def.len)) return false;
      uint32_t count = Load<uint32_t>(v);
      uint32_t max = 2u * def.len;
      if (count > max) count = max;
      count &= ~1u;
      auto* out = static_cast<unsigned char*>(buffer);
      Store<uint32_t>(out, count);
      std::memcpy(out + 4, v + 4, count);
      out[4 + count] = out[5 + count] = 0;
      return true;
    }
    case Kind::BlockRef:
      if (AllSpaces(v, 10)) return false;
      std::memcpy(buffer, v, 10);
      return true;
    case Kind::Bcd:
      if (!(v[1] & 0x40)) return false;
      std::memcpy(buffer, v, 34);
      return true;
    case Kind::None: return false;
  }
  return false;
}

void PutEValue(const TVxDbfFieldDef& def, const SubtypeInfo& info, unsigned char* v, int valueBytes,
               const void* buffer) {
  auto* in = static_cast<const unsigned char*>(buffer);
  switch (info.kind) {
    case Kind::Int8:
    case Kind::UInt8: v[0] = static_cast<unsigned char>(Load<uint16_t>(in)); break;
    case Kind::Int16:
    case Kind::UInt16: Store<uint16_t>(v, Load<uint16_t>(in)); break;
    case Kind::Int32:
    case Kind::Date:
    case Kind::Time:
    case Kind::Offset32: Store<int32_t>(v, Load<int32_t>(in)); break;
    case Kind::Int64: Store<int64_t>(v, Load<int64_t>(in)); break;
    case Kind::Real4: Store<float>(v, static_cast<float>(Load<double>(in))); break;
    case Kind::Real6: DoubleToReal48(Load<double>(in), v); break;
    case Kind::Real8:
    case Kind::Currency:
    case Kind::MSecsReal8: Store<double>(v, Load<double>(in)); break;
    case Kind::Real10: {
      long double x = Load<double>(in);
      std::memcpy(v, &x, 10);
      break;
    }
    case Kind::DateTimeReal8: Store<double>(v, MSecsToDateTime(Load<double>(in))); break;
    case Kind::DateTimeReal6: DoubleToReal48(MSecsToDateTime(Load<double>(in)), v); break;
    case Kind::MSecsReal6: DoubleToReal48(Load<double>(in), v); break;
    case Kind::CountedString: {
      const char* s = static_cast<const char*>(buffer);
      uint16_t n = static_cast<uint16_t>(strnlen(s, def.len));
      Store<uint16_t>(v, n);
      std::memcpy(v + 2, s, n);
      std::memset(v + 2 + n, 0, def.len - n);
      break;
    }
    case Kind::FixedChar: {
      const char* s = static_cast<const char*>(buffer);
      size_t n = strnlen(s, def.len);
      std::memcpy(v, s, n);
      std::memset(v + n, 0, def.len + 1 - n);
      break;
    }
    case Kind::WideString: {
      uint32_t count = Load<uint32_t>(in);
      uint32_t max = 2u * def.len;
      if (count > max) count = max;
      count &= ~1u;
      Store<uint32_t>(v, count);
      std::memcpy(v + 4, in + 4, count);
      std::memset(v + 4 + count, 0, max + 2 - count);
      break;
    }
    case Kind::BlockRef: std::memcpy(v, in, 10); break;
    case Kind::Bcd:
      std::memcpy(v, in, 34);
      v[1] |= 0x40;
      break;
    case Kind::None: return;
  }
  if (info.presence == Presence::Bit) SetPresenceBit(v, valueBytes, true);
}

}  // namespace

// --- Layout -----------------------------------------------------------------

int DbfFieldStorageSize(char FieldType, TVxDbfType ExtendType, int Length) {
  switch (FieldType) {
    case 'C':
    case 'N': return Length;
    case 'D': return 8;
    case 'L': return 1;
    case 'M': return 10;
    case 'E': {
      const SubtypeInfo* info = InfoOf(ExtendType);
      if (info == nullptr || info->kind == Kind::None) throw Exception("Extend_type incarect!");
      return SubtypeStorage(*info, Length);
    }
    default: throw Exception("Field_type incarect!");
  }
}

TDbfFieldLayout DbfFieldLayout(char FieldType, TVxDbfType ExtendType, int Length, int Decimals) {
  switch (FieldType) {
    case 'C': return {Length, Length, 0};
    case 'N': return {Length, Length, Decimals};
    case 'D': return {8, 8, 0};
    case 'L': return {1, 1, 0};
    case 'M': return {10, 10, 0};
    case 'E': {
      const SubtypeInfo* info = InfoOf(ExtendType);
      if (info == nullptr) return {};
      int storage = SubtypeStorage(*info, Length);
      if (IsStringKind(info->kind)) return {storage, Length, 0};
      return {storage, info->width, info->decimals};
    }
    default: return {};
  }
}

// --- Reading ----------------------------------------------------------------

bool DbfFieldHasValue(const TVxDbfFieldDef& Def, const unsigned char* Record) {
  const unsigned char* slot = Record + Def.Offset();
  switch (Def.field_type()) {
    case 'C': return true;
    case 'N': return DbfGetTypedFieldData<'N'>(Def, Record, nullptr);
    case 'D': return DbfGetTypedFieldData<'D'>(Def, Record, nullptr);
    case 'L': return DbfGetTypedFieldData<'L'>(Def, Record, nullptr);
    case 'M': return !AllSpaces(slot, Def.Storage());
    case 'E': break;
    default: return false;
  }
  const SubtypeInfo* info = InfoOf(Def.extend_type());
  if (info == nullptr || info->kind == Kind::None) return false;
  if (IsMomentKind(info->kind)) {
    // A date or time that no moment can be reads as absent: it is null too.
    double native = 0;
    return DbfGetFieldData(Def, Record, &native);
  }
  if (info->presence == Presence::Flag) return slot[0] != 0x20;
  if (info->presence == Presence::Bit) return (slot[Def.Storage() - 1] & 0x80) != 0;
  switch (info->kind) {
    case Kind::CountedString: return Load<uint16_t>(slot) != 0x2020;
    case Kind::FixedChar: return !AllSpaces(slot, Def.len + 1);
    case Kind::WideString: return !AllSpaces(slot, Def.len);
    case Kind::BlockRef: return !AllSpaces(slot, 10);
    case Kind::Bcd: return (slot[1] & 0x40) != 0;
    default: return true;
  }
}

namespace {

// DbfGetFieldData of an `E` field.
[[gnu::noinline]] bool GetExtendedFieldData(const TVxDbfFieldDef& Def, const unsigned char* slot, void* Buffer) {
  const int n = Def.Storage();
  const SubtypeInfo* info = InfoOf(Def.extend_type());
  if (info == nullptr || info->kind == Kind::None) return false;
  const unsigned char* v = slot;
  int valueBytes = n;
  if (info->presence == Presence::Flag) {
    if (slot[0] == 0x20) return false;
    ++v;
    --valueBytes;
  } else if (info->presence == Presence::Bit) {
    if (!(slot[n - 1] & 0x80)) return false;
  }
  return GetEValue(Def, *info, v, valueBytes, Buffer);
}

}  // namespace

namespace {

// DbfFieldHasValue of an `N` field: out of the read of its value. An
// integer past the 64 bits of the native value is a value too, which the
// field reads through DbfGetFieldReal and DbfGetFieldDigits.
[[gnu::noinline]] bool NumberSlotHasValue(const TVxDbfFieldDef& Def, const unsigned char* Record) {
  const unsigned char* slot = Record + Def.Offset();
  const int n = Def.Storage();
  if (AllSpaces(slot, n)) return false;
  alignas(8) unsigned char value[8];
  TWholeDigits whole;
  return DbfGetTypedFieldData<'N'>(Def, Record, value) || (Def.dec == 0 && WholePastInt64(slot, n, whole));
}

}  // namespace

template <char Type>
bool DbfGetTypedFieldData(const TVxDbfFieldDef& Def, const unsigned char* Record, void* Buffer) {
  const unsigned char* slot = Record + Def.Offset();
  const int n = Def.Storage();
  if (Buffer == nullptr) {
    if constexpr (Type == 'C') {
      return true;
    } else if constexpr (Type == 'M') {
      return !AllSpaces(slot, n);
    } else if constexpr (Type == 'D') {
      // A slot holds a value when it reads as one: an invalid date, a
      // logical of another letter, a damaged number are null, as blank
      // ones are.
      TDateDigits date;
      return ReadDateDigits(slot, date) && CalendarDay(date);
    } else if constexpr (Type == 'L') {
      bool value = false;
      return DbfLogicalByte(slot[0], value);
    } else {
      return NumberSlotHasValue(Def, Record);
    }
  }
  if constexpr (Type == 'C') {
    auto* out = static_cast<char*>(Buffer);
    std::memcpy(out, slot, n);
    out[n] = 0;
    return true;
  } else if constexpr (Type == 'N') {
    if (Def.dec > 0) {
      double v = 0;
      if (!ParseNumber(slot, n, v) || !std::isfinite(v)) return false;
      Store<double>(static_cast<unsigned char*>(Buffer), v);
      return true;
    }
    int64_t v = 0;
    if (!ParseNumber(slot, n, v)) return false;
    if (n <= 9) {
      Store<int32_t>(static_cast<unsigned char*>(Buffer), static_cast<int32_t>(v));
    } else {
      Store<int64_t>(static_cast<unsigned char*>(Buffer), v);
    }
    return true;
  } else if constexpr (Type == 'D') {
    TDateDigits date;
    int days = 0;
    if (!ReadDateDigits(slot, date) ||
        !TryEncodeDayNumber(static_cast<int>(date.Year()), static_cast<int>(date.Month()),
                            static_cast<int>(date.Day()), days))
      return false;
    Store<int32_t>(static_cast<unsigned char*>(Buffer), days);
    return true;
  } else if constexpr (Type == 'L') {
    bool v = false;
    if (!DbfLogicalByte(slot[0], v)) return false;
    Store<int16_t>(static_cast<unsigned char*>(Buffer), v ? -1 : 0);
    return true;
  } else {
    static_assert(Type == 'M');
    if (AllSpaces(slot, 10)) return false;
    std::memcpy(Buffer, slot, 10);
    return true;
  }
}

template bool DbfGetTypedFieldData<'C'>(const TVxDbfFieldDef&, const unsigned char*, void*);
template bool DbfGetTypedFieldData<'N'>(const TVxDbfFieldDef&, const unsigned char*, void*);
template bool DbfGetTypedFieldData<'D'>(const TVxDbfFieldDef&, const unsigned char*, void*);
template bool DbfGetTypedFieldData<'L'>(const TVxDbfFieldDef&, const unsigned char*, void*);
template bool DbfGetTypedFieldData<'M'>(const TVxDbfFieldDef&, const unsigned char*, void*);

bool DbfReadNumber(std::string_view Text, double& Value) {
  return ParseNumber(reinterpret_cast<const unsigned char*>(Text.data()), static_cast<int>(Text.size()), Value) &&
         std::isfinite(Value);
}

bool DbfReadNumber(std::string_view Text, int64_t& Value) {
  return ParseNumber(reinterpret_cast<const unsigned char*>(Text.data()), static_cast<int>(Text.size()), Value);
}

bool DbfGetFieldReal(const TVxDbfFieldDef& Def, const unsigned char* Record, double& Value) {
  if (Def.field_type() != 'N') return false;
  const unsigned char* slot = Record + Def.Offset();
  const int n = Def.Storage();
  if (Def.dec > 0) return ParseNumber(slot, n, Value) && std::isfinite(Value);
  int64_t whole = 0;
  if (ParseNumber(slot, n, whole)) {
    Value = static_cast<double>(whole);
    return true;
  }
  TWholeDigits beyond;
  return WholePastInt64(slot, n, beyond) && ParseNumber(slot, n, Value) && std::isfinite(Value);
}

bool DbfGetFieldDigits(const TVxDbfFieldDef& Def, const unsigned char* Record, std::string& Digits) {
  TWholeDigits whole;
  if (Def.field_type() != 'N' || Def.dec != 0 || !WholePastInt64(Record + Def.Offset(), Def.Storage(), whole))
    return false;
  Digits.clear();
  if (whole.Negative) Digits.push_back('-');
  Digits.append(reinterpret_cast<const char*>(whole.First), static_cast<size_t>(whole.End - whole.First));
  return true;
}

bool DbfGetFieldData(const TVxDbfFieldDef& Def, const unsigned char* Record, void* Buffer) {
  if (Buffer == nullptr) return DbfFieldHasValue(Def, Record);
  switch (Def.field_type()) {
    case 'C': return DbfGetTypedFieldData<'C'>(Def, Record, Buffer);
    case 'N': return DbfGetTypedFieldData<'N'>(Def, Record, Buffer);
    case 'D': return DbfGetTypedFieldData<'D'>(Def, Record, Buffer);
    case 'L': return DbfGetTypedFieldData<'L'>(Def, Record, Buffer);
    case 'M': return DbfGetTypedFieldData<'M'>(Def, Record, Buffer);
    case 'E': return GetExtendedFieldData(Def, Record + Def.Offset(), Buffer);
    default: return false;
  }
}

// --- Writing ----------------------------------------------------------------

void DbfSetFieldData(const TVxDbfFieldDef& Def, unsigned char* Record, const void* Buffer) {
  unsigned char* slot = Record + Def.Offset();
  const int n = Def.Storage();
  const char type = Def.field_type();
  if (Buffer == nullptr) {
    switch (type) {
      case 'C':
      case 'N':
      case 'D':
      case 'L':
      case 'M': std::memset(slot, ' ', n); return;
      case 'E': break;
      default: return;
    }
    const SubtypeInfo* info = InfoOf(Def.extend_type());
    if (info == nullptr) return;
    if (info->presence == Presence::Flag || info->kind == Kind::CountedString || info->kind == Kind::Bcd) {
      slot[0] = slot[1] = 0x20;
    } else if (info->presence == Presence::Bit) {
      SetPresenceBit(slot, n, false);
    } else if (info->kind == Kind::FixedChar) {
      std::memset(slot, ' ', Def.len + 1);
    } else if (info->kind == Kind::BlockRef) {
      std::memset(slot, ' ', 10);
    }
    return;
  }
  const auto* in = static_cast<const unsigned char*>(Buffer);
  switch (type) {
    case 'C': {
      const char* s = static_cast<const char*>(Buffer);
      size_t len = strnlen(s, n);
      std::memcpy(slot, s, len);
      std::memset(slot + len, ' ', n - len);
      return;
    }
    case 'N': {
      if (Def.dec > 0) {
        PutNumber(Def, slot, TDbfNumberText(Load<double>(in), Def.dec));
      } else {
        PutNumber(Def, slot, TDbfNumberText(n <= 9 ? Load<int32_t>(in) : Load<int64_t>(in)));
      }
      return;
    }
    case 'D': {
      int y = 0, m = 0, d = 0;
      int32_t day = Load<int32_t>(in);
      if (day >= 1 && day <= LastDayNumber) DecodeDate(day - DateDelta, y, m, d);
      if (y == 0)
        throw EDatabaseError("Field '" + Def.Name() + "': day number " + std::to_string(day) + " is not a date");
      const int parts[8] = {y / 1000, y / 100 % 10, y / 10 % 10, y % 10, m / 10, m % 10, d / 10, d % 10};
      for (int i = 0; i < 8; ++i) slot[i] = static_cast<unsigned char>('0' + parts[i]);
      return;
    }
    case 'L': slot[0] = Load<int16_t>(in) != 0 ? 'T' : 'F'; return;
    case 'M': std::memcpy(slot, in, 10); return;
    case 'E': break;
    default: return;
  }
  const SubtypeInfo* info = InfoOf(Def.extend_type());
  if (info == nullptr || info->kind == Kind::None) return;
  unsigned char* v = slot;
  int valueBytes = n;
  if (info->presence == Presence::Flag) {
    slot[0] = 0x01;
    ++v;
    --valueBytes;
  }
  PutEValue(Def, *info, v, valueBytes, Buffer);
}

void DbfSetFieldReal(const TVxDbfFieldDef& Def, unsigned char* Record, double Value) {
  if (Def.field_type() != 'N') throw EDatabaseError("Field '" + Def.Name() + "' is not a number field");
  PutNumber(Def, Record + Def.Offset(), TDbfNumberText(Value, Def.dec));
}

void DbfSetFieldDigits(const TVxDbfFieldDef& Def, unsigned char* Record, std::string_view Digits) {
  const bool negative = !Digits.empty() && Digits[0] == '-';
  const std::string_view magnitude = Digits.substr(negative ? 1 : 0);
  const bool whole = !magnitude.empty() && magnitude.find_first_not_of("0123456789") == std::string_view::npos;
  if (Def.field_type() != 'N' || Def.dec != 0 || !whole)
    throw EDatabaseError("Field '" + Def.Name() + "': '" + std::string(Digits) + "' is not a whole number it holds");
  const int width = Def.Storage();
  if (!DbfNumberFits(true, negative, magnitude, width)) RefuseNumber(Def, std::string(Digits));
  DbfPutNumber(true, negative, magnitude, reinterpret_cast<char*>(Record + Def.Offset()), width, TDbfNumberForm::Str);
}

// --- 6-byte reals -------------------------------------------------------------

double Real48ToDouble(const unsigned char* P) {
  if (P[0] == 0) return 0.0;
  uint64_t mant = 0;
  for (int i = 5; i >= 1; --i) mant = (mant << 8) | P[i];
  bool neg = (mant >> 39) & 1;
  mant &= (uint64_t(1) << 39) - 1;
  double v = std::ldexp(1.0 + std::ldexp(static_cast<double>(mant), -39), P[0] - 129);
  return neg ? -v : v;
}

void DoubleToReal48(double Value, unsigned char* P) {
  if (!std::isfinite(Value)) throw EOverflow("Floating point overflow");
  std::memset(P, 0, 6);
  if (Value == 0) return;
  bool neg = Value < 0;
  int e;
  double frac = std::frexp(std::fabs(Value), &e);  // 0.5 <= frac < 1, value = frac * 2^e
  // value = (1 + m / 2^39) * 2^(e - 1)
  uint64_t mant = static_cast<uint64_t>(std::llround(std::ldexp(frac * 2.0 - 1.0, 39)));
  if (mant >> 39) {  // rounded up to the next power of two
    mant = 0;
    ++e;
  }
  int biased = e - 1 + 129;
  if (biased > 255) throw EOverflow("Floating point overflow");
  if (biased < 1) return;  // below the smallest 6-byte real: 0
  P[0] = static_cast<unsigned char>(biased);
  if (neg) mant |= uint64_t(1) << 39;
  for (int i = 1; i <= 5; ++i) {
    P[i] = static_cast<unsigned char>(mant);
    mant >>= 8;
  }
}

}  // namespace vx
