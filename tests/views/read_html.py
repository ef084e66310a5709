"""Reads an HTML view as a browser's parser would and prints what it shows:
the language, the title, the time below the screen, whether it holds a
script or refers to any other file, and then the screen's 25 rows, each as
its text and, on the next line, a letter per cell for its colours ("B"
white on blue, "b" light grey on blue, "." light grey on black, "?" other),
taken from the page's own style sheet in the VGA palette.

Usage: read_html.py VIEW
"""
import html.parser
import re
import sys

LOOKS = {("#FFFFFF", "#0000AA"): "B", ("#AAAAAA", "#0000AA"): "b", ("#AAAAAA", "#000000"): "."}


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.lang = ""
        self.title = ""
        self.time = ""
        self.style = ""
        self.external = False
        self.script = False
        self.cells = []  # (character, class)
        self.where = []
        self.classes = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "html":
            self.lang = attrs.get("lang", "")
        if tag == "script":
            self.script = True
        if any(name in attrs for name in ("src", "href")) or tag in ("link", "iframe", "img"):
            self.external = True
        if tag == "span":
            self.classes.append(attrs.get("class", ""))
        self.where.append(tag)

    def handle_endtag(self, tag):
        if tag == "span":
            self.classes.pop()
        self.where.pop()

    def handle_data(self, data):
        here = self.where[-1] if self.where else ""
        if here == "title":
            self.title += data
        elif here == "style":
            self.style += data
        elif here == "time":
            self.time += data
        elif "pre" in self.where:
            for c in data:
                self.cells.append((c, self.classes[-1] if self.classes else ""))


with open(sys.argv[1], "rb") as f:
    page = Page()
    page.feed(f.read().decode("utf-8", errors="strict"))
colours = {}
for name, rules in re.findall(r"\.(\w+)\s*\{([^}]*)\}", page.style):
    fg = re.search(r"(?<!-)color:\s*(#[0-9A-Fa-f]{6})", rules)
    bg = re.search(r"background:\s*(#[0-9A-Fa-f]{6})", rules)
    colours[name] = LOOKS.get((fg.group(1).upper() if fg else "", bg.group(1).upper() if bg else ""), "?")
print(page.lang)
print(page.title)
print(page.time)
print("script" if page.script else "no script", "external" if page.external else "standalone")
rows = [[]]
for c, cls in page.cells:
    if c == "\r":  # a browser reads CR LF as one line end
        continue
    if c == "\n":
        rows.append([])
    else:
        rows[-1].append((c, cls))
if rows and not rows[-1]:
    rows.pop()
print(len(rows))
for row in rows:
    print("".join(c for c, _ in row))
    print("".join(colours.get(cls, "?") for _, cls in row))
