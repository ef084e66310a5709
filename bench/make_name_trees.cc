// Writes two korvenal setups that differ only in how their trees are spelled,
// for timing the case-insensitive name lookup on directories of any size:
//
//   make_name_trees DIR AREAS
//
// DIR/folded has its areas in lower case (files/area000001/descript.ion) and
// DIR/exact spells them as the list does (FILES/AREA000001/DESCRIPT.ION);
// both hold the same upper-case AREAS.LST, KORVENAL.CFG and EXPECTED.TXT
// (each area's name and download sum), and each exact description file is a
// hard link to its folded twin, so only the lookups differ. All areas sit in
// one directory, the case that made lookups quadratic when a large directory
// was read anew for every line. The report goes into a directory of its own
// (folded/report, exact/REPORT), so that writing it leaves the top directory
// settled, as make_corpus.cc explains.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool Fail(const std::string& what) {
  std::fprintf(stderr, "make_name_trees: %s: %s\n", what.c_str(), std::strerror(errno));
  return false;
}

bool MakeDirectory(const std::string& path) {
  return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST || Fail("cannot create " + path);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  int handle = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (handle < 0) return Fail("cannot create " + path);
  bool written = write(handle, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return (close(handle) == 0 && written) || Fail("cannot write " + path);
}

bool Link(const std::string& from, const std::string& to) {
  return link(from.c_str(), to.c_str()) == 0 || Fail("cannot link " + to);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_name_trees DIR AREAS\n");
    return 2;
  }
  std::string root = argv[1];
  long areas = std::atol(argv[2]);
  if (areas < 1 || areas > 999999) {
    std::fprintf(stderr, "make_name_trees: AREAS must be 1 to 999999\n");
    return 2;
  }
  std::string folded = root + "/folded";
  std::string exact = root + "/exact";
  for (const std::string& directory : {root, folded, folded + "/files", folded + "/report", exact,
                                       exact + "/FILES", exact + "/REPORT"}) {
    if (!MakeDirectory(directory)) return 1;
  }
  std::string list;
  std::string expected;
  for (long area = 1; area <= areas; ++area) {
    char number[8];
    std::snprintf(number, sizeof number, "%06ld", area);
    // A few counters a file, sums that differ from area to area.
    unsigned sum = static_cast<unsigned>((area * 7919) % 60000);
    std::string description = "FILE" + std::string(number) + ".ZIP  A download @d" +
                              std::to_string(sum / 2) + "\r\nREADME.TXT  Notes @d" +
                              std::to_string(sum - sum / 2) + "\r\n";
    std::string folded_area = folded + "/files/area" + number;
    std::string exact_area = exact + "/FILES/AREA" + number;
    if (!MakeDirectory(folded_area) || !WriteFile(folded_area + "/descript.ion", description) ||
        !MakeDirectory(exact_area) ||
        !Link(folded_area + "/descript.ion", exact_area + "/DESCRIPT.ION")) {
      return 1;
    }
    list += std::string("AREA") + number + " C:FILES\\AREA" + number + " Area " + number + "\r\n";
    expected += std::string("AREA") + number + " " + std::to_string(sum) + "\n";
  }
  const std::string config =
      "/ Korvenal name lookup setup\r\nDIRFILE: AREAS.LST\r\nANSIFILE: REPORT\\TOP.ANS\r\n";
  for (const std::string& tree : {folded, exact}) {
    if (!WriteFile(tree + "/AREAS.LST", list) || !WriteFile(tree + "/EXPECTED.TXT", expected) ||
        !WriteFile(tree + "/KORVENAL.CFG", config)) {
      return 1;
    }
  }
  return 0;
}
