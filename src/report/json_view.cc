// SPDX-License-Identifier: MIT
#include <string_view>

#include "report/render_views.h"
#include "text/cp437.h"

namespace {

// Writes the ranking as one JSON object, straight into the output in reading order. RenderJsonView
// puts the head fields and the punctuation between rows, PutRow one object for each row, and
// PutJsonName the only text that is escaped; the time goes out as it stands, so it must hold no
// quote or backslash.
constexpr char kHexDigits[] = "0123456789abcdef";

// A name as a JSON string: its code page 437 characters by the standard
// table, with the quote, the backslash, the control characters and DEL
// escaped.
void PutJsonName(const ShortText<kNameCapacity>& name, ViewOutput& out) {
  out.Put("\"");
  for (char c : name.view()) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      // The array has no closing NUL, so its length is passed along.
      const char escaped[2] = {'\\', c};
      out.Put(std::string_view(escaped, 2));
    } else if (byte < 0x20 || byte == 0x7F) {
      const char escaped[6] = {'\\', 'u', '0', '0', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
      out.Put(std::string_view(escaped, 6));
    } else {
      out.PutUnicode(Cp437ToUnicode(byte));
    }
  }
  out.Put("\"");
}

void PutRow(const ShownRow& row, ViewOutput& out) {
  out.Put("    {\"rank\": ");
  out.PutNumber(static_cast<uint32_t>(row.rank));
  out.Put(", \"name\": ");
  PutJsonName(row.name, out);
  out.Put(", \"count\": ");
  out.PutNumber(row.count);
  out.Put(", \"bar_cells\": ");
  out.PutNumber(static_cast<uint32_t>(row.bar_cells));
  out.Put("}");
}

}  // namespace

void RenderJsonView(const ShownRanking& shown, const ShortText<>& time, ViewOutput& out) {
  out.Put("{\r\n  \"time\": \"");
  out.Put(time.view());
  out.Put("\",\r\n  \"list_lines\": ");
  out.PutNumber(shown.list_lines);
  out.Put(",\r\n  \"total\": ");
  out.PutNumber(static_cast<uint32_t>(shown.total));
  out.Put(",\r\n  \"rows\": [");
  for (int16_t i = 0; i < shown.rows; ++i) {
    // The comma goes before each row but the first, so none trails the last.
    out.Put(i == 0 ? "\r\n" : ",\r\n");
    PutRow(shown.row[i], out);
  }
  out.Put(shown.rows == 0 ? "]\r\n}\r\n" : "\r\n  ]\r\n}\r\n");
}
