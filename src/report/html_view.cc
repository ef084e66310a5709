// SPDX-License-Identifier: MIT
#include <string_view>

#include "console/version.h"
#include "report/render_views.h"
#include "text/cp437.h"

namespace {

// The VGA palette's colours for the report's looks: the default foreground
// is light grey (7), bright is white (15), the frame's background blue (1).
// The cells keep one font weight, so every glyph has the same width; a row
// is a little taller than the font's size, so that no descender is cut off
// by the row below, and the box lines still meet.
constexpr std::string_view kHead =
    "<!DOCTYPE html>\r\n"
    "<html lang=\"en\">\r\n"
    "<head>\r\n"
    "<meta charset=\"utf-8\">\r\n"
    "<title>";
constexpr std::string_view kStyle =
    "</title>\r\n"
    "<style>\r\n"
    "body { margin: 0; padding: 16px; background: #000000; color: #AAAAAA; }\r\n"
    "pre { margin: 0; font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", monospace; "
    "font-size: 16px; line-height: 19px; }\r\n"
    ".b { background: #0000AA; color: #FFFFFF; }\r\n"
    ".n { background: #0000AA; color: #AAAAAA; }\r\n"
    ".e { background: #000000; color: #AAAAAA; }\r\n"
    "p { font-family: sans-serif; font-size: 14px; }\r\n"
    "</style>\r\n"
    "</head>\r\n"
    "<body>\r\n"
    "<pre>";

std::string_view ClassOf(CellLook look) {
  switch (look) {
    case CellLook::kBright:
      return "b";
    case CellLook::kNormal:
      return "n";
    case CellLook::kEmpty:
      break;
  }
  return "e";
}

// A cell's glyph as page text: the UTF-8 view's character, or its entity
// where HTML gives the character a meaning.
void PutGlyph(char glyph, ViewOutput& out) {
  switch (glyph) {
    case '&':
      out.Put("&amp;");
      return;
    case '<':
      out.Put("&lt;");
      return;
    case '>':
      out.Put("&gt;");
      return;
    case '"':
      out.Put("&quot;");
      return;
    default:
      break;
  }
  out.PutUnicode(Cp437GlyphToUnicode(static_cast<unsigned char>(glyph)));
}

// One screen row, a span for each stretch of cells of one look.
void PutRow(const Screen& screen, int row, ViewOutput& out) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    const ScreenCell& cell = screen.At(row, column);
    if (column == 1 || cell.look != screen.At(row, column - 1).look) {
      if (column != 1) out.Put("</span>");
      out.Put("<span class=\"");
      out.Put(ClassOf(cell.look));
      out.Put("\">");
    }
    PutGlyph(cell.glyph, out);
  }
  out.Put("</span>");
}

}  // namespace

void RenderHtmlView(const Screen& screen, const ShortText<>& time, ViewOutput& out) {
  out.Put(kHead);
  out.Put("Korvenal V");
  out.Put(kVersionText);
  out.Put(kCreditText);
  out.Put(kStyle);
  for (int row = 1; row <= kScreenRows; ++row) {
    PutRow(screen, row, out);
    out.PutLineEnd();
  }
  out.Put("</pre>\r\n<p>Written <time datetime=\"");
  out.Put(time.view());
  out.Put("\">");
  out.Put(time.view());
  out.Put("</time> (UTC).</p>\r\n</body>\r\n</html>\r\n");
}
