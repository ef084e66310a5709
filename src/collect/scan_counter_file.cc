// SPDX-License-Identifier: MIT
#include "collect/scan_counter_file.h"

#include "collect/dir_table.h"
#include "console/fail_with.h"
#include "files/failure.h"
#include "files/text_file.h"
#include "scan/plain_counters.h"
#include "watch/phase_watch.h"

namespace {

// Downloads count modulo 65536.
void AddDownloads(uint16_t& downloads, uint16_t count) {
  downloads = static_cast<uint16_t>(downloads + count);
}

ScanBuffer counter_file_buffer;

}  // namespace

constinit ScanFile CounterFile{counter_file_buffer};

CounterSum SumOpenCounterFile(ScanFile& file) {
  CounterSum sum;
  for (;;) {
    // Nearly every counter is "@d" and a few digits: those are summed a
    // buffer at a time, and an "@" that the reads below would pass to no
    // effect is passed with them. The reads take whatever else stands at an
    // "@".
    uint64_t plain = SumPlainCounters(file);
    sum.counted += plain;
    AddDownloads(sum.downloads, static_cast<uint16_t>(plain));
    // Anything but the "@" is the end of the text: a Ctrl-Z, the physical end
    // or a failed read. Consuming that Ctrl-Z changes nothing, since the scan
    // ends here, and it spares the AtEnd test per counter.
    if (ReadChar(file) != '@') break;
    // Consumed whatever it is: "@@d5" is no counter.
    if (ReadChar(file) != 'd') continue;
    int32_t value = ReadNumber(file);
    // A bad token ("@d3." is common in real descriptions) costs only itself.
    if (PendingFailure == kInvalidNumber) TakeFailure();
    // Only the low 16 bits count; adding the whole value could overflow an int.
    if (value > 0) {
      sum.counted += static_cast<uint64_t>(value);
      AddDownloads(sum.downloads, static_cast<uint16_t>(value));
    }
  }
  sum.read_failure = TakeFailure();
  CloseFile(file);
  TakeFailure();  // the file was only read: a failed close loses nothing
  return sum;
}

void CommitCounterSum(const CounterSum& sum, const ShortText<>& name, int16_t row) {
  if (PhaseWatch.counters_added != nullptr && sum.counted != 0) {
    PhaseWatch.counters_added(sum.counted);
  }
  AddDownloads(Row(row).Downloads, sum.downloads);
  if (sum.read_failure != 0) FailWith(JoinText("Read error: ", name));
}

uint16_t ScanCounterFile(const ShortText<>& name, int16_t row) {
  BindFile(CounterFile, name);
  OpenRead(CounterFile);
  if (uint16_t open_failure = TakeFailure()) return open_failure;
  CommitCounterSum(SumOpenCounterFile(CounterFile), name, row);
  return 0;
}

void ResetCounterScan() { ResetScanFile(CounterFile); }
