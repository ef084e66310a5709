// SPDX-License-Identifier: MIT
// Writes korvenal setups that differ only in how their lists or trees are
// spelled, for timing the case-insensitive name lookup on directories of
// any size:
//
//   make_name_trees DIR AREAS
//   make_name_trees --parents PARENTS DIR AREAS_PER_PARENT
//
// The first form: DIR/folded has its areas in lower case
// (files/area000001/descript.ion) and DIR/exact spells them as the list does
// (FILES/AREA000001/DESCRIPT.ION); both hold the same upper-case AREAS.LST,
// KORVENAL.CFG and EXPECTED.TXT (each area's name and download sum), and
// each exact description file is a hard link to its folded twin, so only the
// lookups differ. All areas sit in one directory, the case that made
// lookups quadratic when a large directory was read anew for every line.
//
// The second form spreads the areas over PARENTS directories
// (DIR/files/p01/area000001/descript.ion, in lower case) and writes two runs
// of the same areas that differ only in the order of their lists:
// DIR/round-robin lists one area of each parent in turn, as a list sorted
// by name across several disks does, DIR/grouped lists each parent's areas
// together. Their lists name the areas on drive C: (C:\FILES\P01\...), to
// be run with --drive C=DIR.
//
// Each run's report goes into its top directory (TOP.ANS), beside the list,
// as a service keeps it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// The description of area `number` and its download sum: a few counters a
// file, sums that differ from area to area.
std::string Description(long number, const char* name, unsigned& sum) {
  sum = static_cast<unsigned>((number * 7919) % 60000);
  return "FILE" + std::string(name) + ".ZIP  A download @d" + std::to_string(sum / 2) +
         "\r\nREADME.TXT  Notes @d" + std::to_string(sum - sum / 2) + "\r\n";
}

bool WriteRun(const std::string& top, const std::string& list, const std::string& expected,
              const std::string& title) {
  const std::string config =
      "/ Korvenal " + title + "\r\nDIRFILE: AREAS.LST\r\nANSIFILE: TOP.ANS\r\n";
  return MakeDirectory(top) && WriteFile(top + "/AREAS.LST", list) &&
         WriteFile(top + "/EXPECTED.TXT", expected) && WriteFile(top + "/KORVENAL.CFG", config);
}

int WriteSpelledTwins(const std::string& root, long areas) {
  std::string folded = root + "/folded";
  std::string exact = root + "/exact";
  for (const std::string& directory :
       {root, folded, folded + "/files", exact, exact + "/FILES"}) {
    if (!MakeDirectory(directory)) return 1;
  }
  std::string list;
  std::string expected;
  for (long area = 1; area <= areas; ++area) {
    char number[24];
    std::snprintf(number, sizeof number, "%06ld", area);
    unsigned sum = 0;
    std::string description = Description(area, number, sum);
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
  return WriteRun(folded, list, expected, "name lookup setup") &&
                 WriteRun(exact, list, expected, "name lookup setup")
             ? 0
             : 1;
}

int WriteParents(const std::string& root, long parents, long per_parent) {
  if (!MakeDirectory(root) || !MakeDirectory(root + "/files")) return 1;
  // lines[parent][area], in the order the grouped list has them.
  std::string round_robin_list, round_robin_expected, grouped_list, grouped_expected;
  std::vector<std::string> lines(static_cast<size_t>(parents * per_parent));
  std::vector<std::string> sums(lines.size());
  for (long parent = 1; parent <= parents; ++parent) {
    char parent_name[24];
    std::snprintf(parent_name, sizeof parent_name, "%02ld", parent);
    std::string parent_dir = root + "/files/p" + parent_name;
    if (!MakeDirectory(parent_dir)) return 1;
    for (long area = 1; area <= per_parent; ++area) {
      char number[24];
      std::snprintf(number, sizeof number, "%06ld", area);
      const std::string name = std::string("P") + parent_name + "_" + number;
      unsigned sum = 0;
      std::string description =
          Description((parent - 1) * per_parent + area, name.c_str(), sum);
      std::string area_dir = parent_dir + "/area" + number;
      if (!MakeDirectory(area_dir) || !WriteFile(area_dir + "/descript.ion", description)) {
        return 1;
      }
      size_t at = static_cast<size_t>((parent - 1) * per_parent + area - 1);
      lines[at] = name + " C:\\FILES\\P" + parent_name + "\\AREA" + number + " Area\r\n";
      sums[at] = name + " " + std::to_string(sum) + "\n";
      grouped_list += lines[at];
      grouped_expected += sums[at];
    }
  }
  for (long area = 0; area < per_parent; ++area) {
    for (long parent = 0; parent < parents; ++parent) {
      size_t at = static_cast<size_t>(parent * per_parent + area);
      round_robin_list += lines[at];
      round_robin_expected += sums[at];
    }
  }
  return WriteRun(root + "/round-robin", round_robin_list, round_robin_expected,
                  "round-robin setup") &&
                 WriteRun(root + "/grouped", grouped_list, grouped_expected, "grouped setup")
             ? 0
             : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool by_parents = argc == 5 && std::strcmp(argv[1], "--parents") == 0;
  if (argc != 3 && !by_parents) {
    std::fprintf(stderr,
                 "usage: make_name_trees DIR AREAS\n"
                 "       make_name_trees --parents PARENTS DIR AREAS_PER_PARENT\n");
    return 2;
  }
  if (by_parents) {
    long parents = std::atol(argv[2]);
    long per_parent = std::atol(argv[4]);
    if (parents < 1 || parents > 99 || per_parent < 1 || per_parent > 999999) {
      std::fprintf(stderr, "make_name_trees: PARENTS must be 1 to 99, AREAS_PER_PARENT 1 to 999999\n");
      return 2;
    }
    return WriteParents(argv[3], parents, per_parent);
  }
  long areas = std::atol(argv[2]);
  if (areas < 1 || areas > 999999) {
    std::fprintf(stderr, "make_name_trees: AREAS must be 1 to 999999\n");
    return 2;
  }
  return WriteSpelledTwins(argv[1], areas);
}
