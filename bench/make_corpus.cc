// SPDX-License-Identifier: MIT
// Writes a benchmark setup for korvenal into a directory: KORVENAL.CFG,
// AREAS.LST, files/areaNNN/descript.ion for every area, each description
// file filled with believable 4DOS-style description lines that carry
// download counters, up to a given size. The report goes into the top
// directory (TOP.ANS), beside the list, as a service keeps it.
//
//   make_corpus [--games] DIR AREAS BYTES_PER_FILE [SEED]
//
// The tree is spelled in lower case and the list in upper case, as real setups
// are, so every open goes through the case-insensitive lookup.
//
// --games writes the other common shape instead: short lines of a games area
// ("GAME12345.ZIP demo patch tool ... @d417"), a counter of 0 to 900 on every
// line, about one every 72 bytes, no mail addresses, and the tree spelled
// exactly as the list spells it (FILES/AREA001/DESCRIPT.ION). The output
// depends on the arguments alone: the generator has its own random source.
// EXPECTED.TXT gets each area's name and its download sum modulo 65536, the
// figure korvenal and the grep pipeline must both arrive at.
//
// Every counter is written as "@d" and decimal digits followed by a blank or
// a line end, so a plain grep for "@d[0-9]*" finds the same values. Mail
// addresses put an "@" (sometimes "@d" and letters, an invalid counter) into
// the text, and code page 437 letters and box characters stand in some lines.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// splitmix64: tiny, fast and the same on every host and compiler.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, bound).
  uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(Next() % bound); }
  template <size_t N>
  const char* Pick(const char* const (&words)[N]) {
    return words[Below(N)];
  }

 private:
  uint64_t state_;
};

constexpr const char* kStems[] = {
    "PKZ204G", "ARJ241A",  "LHA255",   "QEDIT30",  "4DOS601", "TDRAW463", "DOOM19S",
    "WOLF3D",  "KEEN4",    "TELIX351", "TM400",    "BWAVE22", "QWKMAIL",  "SLMR25",
    "FDN220",  "BNU170",   "SCAN112",  "FPROT230", "TBAV700", "MODEM01",  "ANSIED",
    "THEDRAW", "ACIDVIEW", "GIFLIT",   "VPIC61",   "CSHOW89", "MOD4WIN",  "SCRMTRK",
    "FASTTRK", "GOLDED",   "TIMED",    "SQUISH",   "MAXIMUS", "RA202",    "TPASCAL",
    "DJGPP2",  "NASM098",  "A86V406",  "LIST92",   "SHEZ106", "DSZ0311",  "ZMODEM",
};
constexpr const char* kExtensions[] = {"ZIP", "ZIP", "ZIP", "ARJ", "LZH", "EXE", "TXT", "GIF"};
constexpr const char* kWords[] = {
    "shareware",   "freeware",     "utility",      "the",        "best",
    "fast",        "archiver",     "terminal",     "program",    "for",
    "DOS",         "with",         "support",      "registered", "version",
    "new",         "release",      "fixes",        "many",       "bugs",
    "and",         "adds",         "mouse",        "VGA",        "graphics",
    "sound",       "Blaster",      "offline",      "mail",       "reader",
    "QWK",         "packets",      "virus",        "scanner",    "editor",
    "ANSI",        "screens",      "game",         "levels",     "episode",
    "one",         "of",           "three",        "source",     "included",
    "requires",    "386",          "640K",         "EMS",        "XMS",
    "a",           "complete",     "BBS",          "door",       "FidoNet",
    "nodelist",    "compiler",     "assembler",    "tracker",    "modules",
    "Gr\224\341e",  // code page 437 letters, in octal: a hex escape would run on
    "M\201nchen",  "\xCD\xCD\xCD", "\xB0\xB1\xB2",
};
constexpr const char* kMailUsers[] = {"sysop", "jens", "mike", "support", "info", "dave"};
constexpr const char* kMailHosts[] = {"darkstar.org", "dialup.net",          "bbs.fi",
                                      "demon.co.uk",  "cix.compulink.co.uk", "fidonet.org"};

// A skewed download count: most files are fetched a few times, a few often.
uint32_t DownloadCount(Random& random) {
  switch (random.Below(10)) {
    case 0:
      return 100 + random.Below(900);
    case 1:
    case 2:
      return 10 + random.Below(90);
    default:
      return random.Below(10);
  }
}

void AppendWords(Random& random, std::string& line, int count) {
  for (int i = 0; i < count; ++i) {
    line += ' ';
    line += random.Pick(kWords);
  }
}

void AppendCounter(Random& random, std::string& line, uint32_t& sum) {
  uint32_t count = DownloadCount(random);
  char text[16];
  // Some tools pad their counters with zeros; the value is the same.
  std::snprintf(text, sizeof text, random.Below(8) == 0 ? "@d%05u" : "@d%u", count);
  line += text;
  sum += count;
}

// One description line, CR LF included; adds its counter to `sum`.
std::string DescriptionLine(Random& random, uint32_t& sum) {
  std::string line = random.Pick(kStems);
  if (random.Below(3) == 0) line += static_cast<char>('A' + random.Below(26));
  line += '.';
  line += random.Pick(kExtensions);
  line += random.Below(2) ? "  " : " ";
  line += random.Below(4) == 0 ? "\"" : "";
  AppendWords(random, line, 3 + static_cast<int>(random.Below(9)));
  line += '.';
  switch (random.Below(20)) {
    case 0:  // no counter yet
      break;
    case 1: {  // a mail address, and still a counter at the end
      line += " Contact ";
      line += random.Pick(kMailUsers);
      line += '@';
      line += random.Pick(kMailHosts);
      line += ' ';
      AppendCounter(random, line, sum);
      break;
    }
    case 2:  // the counter inside the line, more text behind it
    case 3:
      line += ' ';
      AppendCounter(random, line, sum);
      AppendWords(random, line, 2 + static_cast<int>(random.Below(4)));
      break;
    default:
      line += ' ';
      AppendCounter(random, line, sum);
      break;
  }
  line += "\r\n";
  return line;
}

constexpr const char* kGameWords[] = {"demo", "patch", "tool", "game", "level", "pack",
                                      "fix",  "update", "maps", "cheat", "shareware", "VGA",
                                      "sound", "music", "mod", "editor", "trainer", "v1.1"};

// One line of a games area, CR LF included: a name, words up to about 60
// bytes, and a counter of 0 to 900 at the end.
std::string GamesLine(Random& random, uint32_t& sum) {
  char name[32];
  std::snprintf(name, sizeof name, "GAME%05u.ZIP", random.Below(100000));
  std::string line = name;
  size_t width = 50 + random.Below(20);
  while (line.size() < width) {
    line += ' ';
    line += random.Pick(kGameWords);
  }
  uint32_t count = random.Below(901);
  line += " @d" + std::to_string(count) + "\r\n";
  sum += count;
  return line;
}

enum class Shape { kDescriptions, kGames };

bool MakeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
  std::fprintf(stderr, "make_corpus: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
  return false;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
      std::fclose(file) != 0) {
    std::fprintf(stderr, "make_corpus: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// A description file of at most `size` bytes (at least one line); returns
// its download sum modulo 65536 through `sum`.
std::string DescriptionFile(Random& random, Shape shape, size_t size, uint16_t& sum) {
  std::string file;
  file.reserve(size);
  uint32_t total = 0;
  for (;;) {
    uint32_t line_sum = 0;
    std::string line = shape == Shape::kGames ? GamesLine(random, line_sum)
                                              : DescriptionLine(random, line_sum);
    if (!file.empty() && file.size() + line.size() > size) break;
    file += line;
    total += line_sum;
  }
  sum = static_cast<uint16_t>(total);
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  Shape shape = Shape::kDescriptions;
  if (argc > 1 && std::strcmp(argv[1], "--games") == 0) {
    shape = Shape::kGames;
    --argc;
    ++argv;
  }
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: make_corpus [--games] DIR AREAS BYTES_PER_FILE [SEED]\n");
    return 2;
  }
  std::string root = argv[1];
  int areas = std::atoi(argv[2]);
  size_t size = std::strtoull(argv[3], nullptr, 10);
  Random random(argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 1994);
  if (areas < 1 || areas > 999 || size == 0) {
    std::fprintf(stderr, "make_corpus: AREAS must be 1 to 999, BYTES_PER_FILE above 0\n");
    return 2;
  }

  // The games shape spells the tree as the list does.
  const bool as_listed = shape == Shape::kGames;
  const std::string files = as_listed ? "/FILES" : "/files";
  if (!MakeDirectory(root) || !MakeDirectory(root + files)) {
    return 1;
  }
  std::string list;
  std::string expected;
  for (int area = 1; area <= areas; ++area) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d", area);
    std::string directory = root + files + (as_listed ? "/AREA" : "/area") + name;
    std::string description = as_listed ? "/DESCRIPT.ION" : "/descript.ion";
    uint16_t sum = 0;
    if (!MakeDirectory(directory) ||
        !WriteFile(directory + description, DescriptionFile(random, shape, size, sum))) {
      return 1;
    }
    list +=
        std::string("AREA") + name + " C:FILES\\AREA" + name + " Uploads, area " + name + "\r\n";
    expected += std::string("AREA") + name + " " + std::to_string(sum) + "\n";
  }
  bool written =
      WriteFile(root + "/AREAS.LST", list) && WriteFile(root + "/EXPECTED.TXT", expected) &&
      WriteFile(
          root + "/KORVENAL.CFG",
          "/ Korvenal benchmark setup\r\nDIRFILE: AREAS.LST\r\nANSIFILE: TOP.ANS\r\n");
  return written ? 0 : 1;
}
