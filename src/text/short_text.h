// SPDX-License-Identifier: MIT
// Bounded text values: every text of the program is a ShortText of at most 255
// one-byte characters (code page 437) in fixed storage of its own capacity.
// No operation here allocates or fails: out-of-range positions are clamped by
// rule and whatever does not fit is cut off without notice. Positions,
// counts and lengths are plain ints; every value that a 16-bit index or count
// can hold behaves as the rules below say.
#ifndef KORVENAL_TEXT_SHORT_TEXT_H_
#define KORVENAL_TEXT_SHORT_TEXT_H_

#include <cstdint>
#include <cstring>
#include <string_view>

inline constexpr int kMaxTextLength = 255;
inline constexpr int kNameCapacity = 79;  // DirFile, AnsiFile and a DirEntry's Name

// A text of capacity `Capacity`. Storing a longer value keeps its first
// `Capacity` characters. Positions count from 1, as the text operations do.
template <int Capacity = kMaxTextLength>
class ShortText {
  static_assert(Capacity >= 1 && Capacity <= kMaxTextLength);

 public:
  constexpr ShortText() = default;
  // Deliberately implicit: a literal or another ShortText is stored as a
  // value, cut to this capacity, wherever a text is expected.
  ShortText(std::string_view value) { Assign(value.data(), value.size()); }
  ShortText(const char* value) : ShortText(std::string_view(value)) {}
  template <int Other>
  ShortText(const ShortText<Other>& value) {
    Assign(value.data(), value.length());
  }
  template <int Other>
  ShortText& operator=(const ShortText<Other>& value) {
    Assign(value.data(), value.length());
    return *this;
  }

  static constexpr int capacity() { return Capacity; }
  int length() const { return length_; }
  bool empty() const { return length_ == 0; }
  const char* data() const { return chars_; }
  std::string_view view() const { return {chars_, length_}; }

  // Character access at positions 1..length().
  char at(int position) const { return chars_[position - 1]; }
  void set(int position, char c) { chars_[position - 1] = c; }

  // Appends as much of `value` as fits.
  void Append(const char* value, size_t size) {
    size_t room = Capacity - length_;
    size_t taken = size < room ? size : room;
    std::memcpy(chars_ + length_, value, taken);
    length_ = static_cast<uint8_t>(length_ + taken);
  }
  void Append(std::string_view value) { Append(value.data(), value.size()); }
  void Append(char c) { Append(&c, 1); }
  // Removes `count` characters from position `index` on; both already valid.
  void Erase(int index, int count) {
    std::memmove(chars_ + index - 1, chars_ + index - 1 + count, length_ - (index - 1 + count));
    length_ = static_cast<uint8_t>(length_ - count);
  }
  void Clear() { length_ = 0; }

 private:
  void Assign(const char* value, size_t size) {
    length_ = 0;
    Append(value, size);
  }

  uint8_t length_ = 0;
  char chars_[Capacity] = {};
};

// The stretch of `text` from `index` for `count` characters: an index below 1
// counts as 1, one past the end gives the empty text, a negative count as 0,
// and the stretch never runs past the end.
template <int N>
ShortText<> SubText(const ShortText<N>& text, int index, int count) {
  ShortText<> result;
  if (index < 1) index = 1;
  if (index > text.length() || count <= 0) return result;
  int rest = text.length() - index + 1;
  result.Append(text.data() + index - 1, count < rest ? count : rest);
  return result;
}

// Position of the leftmost whole occurrence of `pattern` in `text`, or 0; an
// empty pattern is never found. Bytes compare exactly.
template <int P, int N>
int FindText(const ShortText<P>& pattern, const ShortText<N>& text) {
  if (pattern.empty()) return 0;
  size_t at = text.view().find(pattern.view());
  return at == std::string_view::npos ? 0 : static_cast<int>(at + 1);
}

// Removes up to `count` characters from `index` on; an index out of 1..length
// or a count below 1 changes nothing.
template <int N>
void DeleteText(ShortText<N>& text, int index, int count) {
  if (count <= 0 || index <= 0 || index > text.length()) return;
  int rest = text.length() - index + 1;
  text.Erase(index, count < rest ? count : rest);
}

// The texts one after the other, cut at 255 characters at every step.
template <typename... Texts>
ShortText<> JoinText(const Texts&... texts) {
  ShortText<> result;
  (result.Append(ShortText<>(texts).view()), ...);
  return result;
}

template <int A, int B>
bool TextEquals(const ShortText<A>& a, const ShortText<B>& b) {
  return a.view() == b.view();
}

// a..z become A..Z; every other byte, 0x80 upwards included, is unchanged.
constexpr char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// UpperChar over the whole text, then the three Nordic letters of code page
// 437 that have a capital there: the small a-ring, a-umlaut and o-umlaut.
char UpperNordic(char c);
template <int N>
void UpperText(ShortText<N>& text) {
  for (int i = 1; i <= text.length(); ++i) text.set(i, UpperNordic(UpperChar(text.at(i))));
}

// Decimal digits without leading zeros, with "-" for a negative value.
ShortText<> IntToText(int32_t value);

#endif  // KORVENAL_TEXT_SHORT_TEXT_H_
