#include "collect/scan_counter_file.h"

#include "collect/dir_table.h"
#include "console/fail_with.h"
#include "files/failure.h"
#include "files/text_file.h"
#include "scan/plain_counters.h"
#include "watch/phase_watch.h"

namespace {

// Downloads count modulo 65536.
void AddDownloads(DirEntry& entry, uint16_t count) {
  entry.Downloads = static_cast<uint16_t>(entry.Downloads + count);
}

ScanBuffer counter_file_buffer;

}  // namespace

constinit ScanFile CounterFile{counter_file_buffer};

uint16_t ScanCounterFile(const ShortText<>& name, int16_t row) {
  BindFile(CounterFile, name);
  OpenRead(CounterFile);
  if (uint16_t open_failure = TakeFailure()) return open_failure;

  DirEntry& entry = Row(row);
  for (;;) {
    // Nearly every counter is "@d" and a few digits: those are summed a
    // buffer at a time, and an "@" that the reads below would pass to no
    // effect is passed with them. The reads take whatever else stands at an
    // "@".
    uint64_t plain = SumPlainCounters(CounterFile);
    if (PhaseWatch.counters_added != nullptr) PhaseWatch.counters_added(plain);
    AddDownloads(entry, static_cast<uint16_t>(plain));
    // Anything but the "@" is the end of the text: a Ctrl-Z, the physical end
    // or a failed read. Consuming that Ctrl-Z changes nothing, since the scan
    // ends here, and it spares the AtEnd test per counter.
    if (ReadChar(CounterFile) != '@') break;
    // Consumed whatever it is: "@@d5" is no counter.
    if (ReadChar(CounterFile) != 'd') continue;
    int32_t value = ReadNumber(CounterFile);
    // A bad token ("@d3." is common in real descriptions) costs only itself.
    if (PendingFailure == kInvalidNumber) TakeFailure();
    // Only the low 16 bits count; adding the whole value could overflow an int.
    if (value > 0) {
      if (PhaseWatch.counters_added != nullptr) {
        PhaseWatch.counters_added(static_cast<uint64_t>(value));
      }
      AddDownloads(entry, static_cast<uint16_t>(value));
    }
  }
  uint16_t read_failure = TakeFailure();
  CloseFile(CounterFile);
  TakeFailure();  // the file was only read: a failed close loses nothing
  if (read_failure != 0) FailWith(JoinText("Read error: ", name));
  return 0;
}

void ResetCounterScan() { ResetScanFile(CounterFile); }
