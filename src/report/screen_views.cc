// SPDX-License-Identifier: MIT
#include "report/render_views.h"
#include "text/cp437.h"

namespace {

constexpr char kSubstitute = '?';
// Column 80 is the blank to the right of the frame, so a text line leaves it out.
constexpr int kTextColumns = kScreenColumns - 1;

// Where char is signed, the border byte 0xC4 would be negative and count as below 0x20 without the
// cast.
bool IsControl(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// The attributes of a look, each stated whole so that a row does not depend
// on the row before it.
std::string_view SgrOf(CellLook look) {
  switch (look) {
    case CellLook::kBright:
      return "\x1b[0;1;44m";
    case CellLook::kNormal:
      return "\x1b[0;44m";
    case CellLook::kEmpty:
      break;
  }
  return "\x1b[0;40m";
}

}  // namespace

void RenderTextView(const Screen& screen, ViewOutput& out) {
  for (int row = 1; row <= screen.rows_drawn; ++row) {
    char line[kTextColumns];
    for (int column = 1; column <= kTextColumns; ++column) {
      char glyph = screen.At(row, column).glyph;
      // One byte replaces one byte, so a name holding ESC or CR keeps the columns aligned.
      line[column - 1] = IsControl(glyph) ? kSubstitute : glyph;
    }
    out.Put(std::string_view(line, kTextColumns));
    out.PutLineEnd();
  }
}

void RenderUtf8View(const Screen& screen, ViewOutput& out) {
  // Black is set before the clear because terminals commonly erase with the current background.
  out.Put(SgrOf(CellLook::kEmpty));
  out.Put("\x1b[2J");
  for (int row = 1; row <= screen.rows_drawn; ++row) {
    out.Put("\x1b[");
    out.PutNumber(static_cast<uint32_t>(row));
    out.Put(";1H");
    for (int column = 1; column <= kScreenColumns; ++column) {
      const ScreenCell& cell = screen.At(row, column);
      // Column 1 has no left neighbour, so its test must come first; later cells send a sequence
      // only when the look changes.
      if (column == 1 || cell.look != screen.At(row, column - 1).look) out.Put(SgrOf(cell.look));
      out.PutUnicode(Cp437GlyphToUnicode(static_cast<unsigned char>(cell.glyph)));
    }
  }
  out.PutLineEnd();
}
