// SPDX-License-Identifier: MIT
#include "reference.h"

#include <algorithm>

namespace reference {

namespace {

constexpr char kCtrlZ = '\x1A';
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr size_t kMaxToken = 32;

// Counter files read bytes one at a time in this model, not lines.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
  bool AtEnd() const { return at_ == bytes_.size() || bytes_[at_] == kCtrlZ; }
  bool AtPhysicalEnd() const { return at_ == bytes_.size(); }
  char Peek() const { return bytes_[at_]; }
  // At the physical end a read gives Ctrl-Z and stays there.
  char Next() { return AtPhysicalEnd() ? kCtrlZ : bytes_[at_++]; }
  // Passes over every byte that is neither "@" nor Ctrl-Z, as reading them
  // one by one would.
  void SkipPlainText() {
    at_ = std::min(bytes_.find_first_of(std::string_view("@\x1A", 2), at_), bytes_.size());
  }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

bool IsTokenByte(char c) { return static_cast<unsigned char>(c) > 0x20; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<int32_t> Hexadecimal(std::string_view digits, bool negative) {
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (HexValue(c) < 0) return std::nullopt;
  }
  size_t first = digits.find_first_not_of('0');
  std::string_view significant = first == std::string_view::npos ? "" : digits.substr(first);
  if (significant.size() > 8) return std::nullopt;
  uint64_t pattern = 0;
  for (char c : significant) pattern = pattern * 16 + static_cast<uint64_t>(HexValue(c));
  if (negative) pattern = (uint64_t{1} << 32) - pattern;
  return static_cast<int32_t>(static_cast<uint32_t>(pattern));
}

std::optional<int32_t> Decimal(std::string_view digits, bool negative) {
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  size_t first = digits.find_first_not_of('0');
  std::string_view significant = first == std::string_view::npos ? "" : digits.substr(first);
  if (significant.size() > 10) return std::nullopt;
  int64_t magnitude = 0;
  for (char c : significant) magnitude = magnitude * 10 + (c - '0');
  int64_t value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

// Skips blanks and control bytes, then takes one token; 0 when no token comes
// before the end, and also for a token that is not a number.
int32_t ReadToken(ByteReader& reader) {
  while (!reader.AtEnd() && !IsTokenByte(reader.Peek())) reader.Next();
  std::string token;
  while (token.size() < kMaxToken && !reader.AtPhysicalEnd() && IsTokenByte(reader.Peek())) {
    token += reader.Next();
  }
  if (token.empty()) return 0;
  return NumberToken(token).value_or(0);
}

void SetValue(const std::string& line, std::string_view key, std::string& value) {
  size_t at = line.find(key);
  if (at == std::string::npos) return;
  std::string rest = line.substr(at + key.size());
  size_t first = rest.find_first_not_of(' ');
  rest = first == std::string::npos ? "" : rest.substr(first);
  value = rest.substr(0, kNameCapacity);
}

}  // namespace

std::vector<std::string> Lines(std::string_view bytes, size_t capacity) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size() && bytes[at] != kCtrlZ) {
    std::string line;
    while (line.size() < capacity && at < bytes.size() && bytes[at] != kCr && bytes[at] != kCtrlZ) {
      line += bytes[at++];
    }
    // The rest of the line, through its CR and one LF right behind it; a
    // Ctrl-Z stays where it is.
    while (at < bytes.size() && bytes[at] != kCtrlZ) {
      char c = bytes[at++];
      if (c == kCr) {
        if (at < bytes.size() && bytes[at] == kLf) ++at;
        break;
      }
    }
    lines.push_back(line);
  }
  return lines;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    switch (static_cast<unsigned char>(c)) {
      case 0x86:
        c = '\x8F';
        break;
      case 0x84:
        c = '\x8E';
        break;
      case 0x94:
        c = '\x99';
        break;
      default:
        break;
    }
  }
  return text;
}

ConfigValues Config(std::string_view bytes) {
  ConfigValues values;
  for (const std::string& line : Lines(bytes)) {
    if (line.empty() || line[0] == '/') continue;
    std::string upper = Upper(line);
    SetValue(upper, "DIRFILE:", values.dir_file);
    SetValue(upper, "ANSIFILE:", values.ansi_file);
  }
  return values;
}

DirLineParts SplitLine(std::string_view line) {
  DirLineParts parts;
  // Positions from 1, 0 for none, as the list format counts them.
  size_t length = line.size();
  size_t blank = line.find(' ') == std::string_view::npos ? 0 : line.find(' ') + 1;
  size_t colon = line.find(':') == std::string_view::npos ? 0 : line.find(':') + 1;
  parts.name = std::string(blank == 0 ? line : line.substr(0, blank - 1));

  // The candidate starts one before the colon (at 1 at least) and is
  // length - blank + 1 characters long, never past the end of the line.
  size_t start = colon >= 2 ? colon - 1 : 1;
  long count = static_cast<long>(length) - static_cast<long>(blank) + 1;
  std::string candidate;
  if (start <= length && count > 0) {
    candidate = std::string(line.substr(start - 1, static_cast<size_t>(count)));
  }
  size_t path_blank = candidate.find(' ');
  parts.path = path_blank == std::string::npos ? candidate : candidate.substr(0, path_blank);
  for (char& c : parts.path) {
    if (c == '/') c = '\\';
  }
  return parts;
}

std::optional<int32_t> NumberToken(std::string_view token) {
  bool negative = false;
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
    negative = token[0] == '-';
    token.remove_prefix(1);
  }
  if (!token.empty() && token[0] == '$') return Hexadecimal(token.substr(1), negative);
  return Decimal(token, negative);
}

uint16_t CounterSum(std::string_view bytes) {
  ByteReader reader(bytes);
  uint16_t sum = 0;
  while (!reader.AtEnd()) {
    reader.SkipPlainText();
    if (reader.AtEnd()) break;
    if (reader.Next() != '@') continue;
    // The byte behind "@" is taken whatever it is, even a Ctrl-Z.
    if (reader.Next() != 'd') continue;
    int32_t value = ReadToken(reader);
    if (value > 0) sum = static_cast<uint16_t>(sum + (static_cast<uint32_t>(value) & 0xFFFF));
  }
  return sum;
}

}  // namespace reference
