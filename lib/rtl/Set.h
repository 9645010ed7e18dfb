// Sets of enumerations and of characters, in the manner of the class library's
// `set of`: a fixed bit set with inclusion, exclusion and the set operators.
#pragma once

#include <bitset>
#include <cstddef>
#include <initializer_list>
#include <type_traits>

namespace vx {

// A set of the enumeration E, whose values must lie in 0 .. N-1.
template <typename E, std::size_t N = 64>
class Set {
  static_assert(std::is_enum_v<E>, "Set<E> takes an enumeration");

 public:
  constexpr Set() = default;
  Set(std::initializer_list<E> values) {
    for (E v : values) Include(v);
  }

  bool Contains(E v) const { return FBits.test(Index(v)); }
  Set& Include(E v) {
    FBits.set(Index(v));
    return *this;
  }
  Set& Exclude(E v) {
    FBits.reset(Index(v));
    return *this;
  }
  bool Empty() const { return FBits.none(); }
  std::size_t Count() const { return FBits.count(); }
  // The bits as an integer (bit n set when value n is in the set), as the
  // class library stores small sets.
  unsigned long long Bits() const { return FBits.to_ullong(); }
  static Set FromBits(unsigned long long bits) {
    Set s;
    s.FBits = std::bitset<N>(bits);
    return s;
  }

  friend Set operator+(Set a, const Set& b) {
    a.FBits |= b.FBits;
    return a;
  }
  friend Set operator-(Set a, const Set& b) {
    a.FBits &= ~b.FBits;
    return a;
  }
  friend Set operator*(Set a, const Set& b) {
    a.FBits &= b.FBits;
    return a;
  }
  Set& operator+=(const Set& b) { return *this = *this + b; }
  Set& operator-=(const Set& b) { return *this = *this - b; }
  friend bool operator==(const Set& a, const Set& b) { return a.FBits == b.FBits; }
  // a <= b: every member of a is in b.
  friend bool operator<=(const Set& a, const Set& b) { return (a.FBits & ~b.FBits).none(); }

 private:
  static std::size_t Index(E v) { return static_cast<std::size_t>(v); }
  std::bitset<N> FBits;
};

// A set of bytes (`set of Char`).
class CharSet {
 public:
  CharSet() = default;
  CharSet(std::initializer_list<char> chars) {
    for (char c : chars) Include(c);
  }
  // The bytes from `first` to `last`, both included.
  static CharSet Range(unsigned char first, unsigned char last) {
    CharSet s;
    for (unsigned c = first; c <= last; ++c) s.FBits.set(c);
    return s;
  }

  bool Contains(char c) const { return FBits.test(static_cast<unsigned char>(c)); }
  CharSet& Include(char c) {
    FBits.set(static_cast<unsigned char>(c));
    return *this;
  }
  CharSet& Exclude(char c) {
    FBits.reset(static_cast<unsigned char>(c));
    return *this;
  }
  bool Empty() const { return FBits.none(); }

  friend CharSet operator+(CharSet a, const CharSet& b) {
    a.FBits |= b.FBits;
    return a;
  }
  friend CharSet operator-(CharSet a, const CharSet& b) {
    a.FBits &= ~b.FBits;
    return a;
  }
  friend bool operator==(const CharSet& a, const CharSet& b) { return a.FBits == b.FBits; }

 private:
  std::bitset<256> FBits;
};

}  // namespace vx
