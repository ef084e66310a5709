#include "collect/scan_counter_file.h"

#include "collect/dir_table.h"
#include "driver/driver.h"
#include "files/failure.h"

void ScanCounterFile(const ShortText<>& name, int16_t row) {
  BindFile(CounterFile, name);
  OpenRead(CounterFile);
  if (TakeFailure() != 0) return;

  DirEntry& entry = Row(row);
  for (;;) {
    SkipToByte(CounterFile, '@');
    if (AtEnd(CounterFile)) break;
    ReadChar(CounterFile);  // the "@"
    // Consumed whatever it is: "@@d5" is no counter.
    if (ReadChar(CounterFile) != 'd') continue;
    int32_t value = ReadNumber(CounterFile);
    // A bad token ("@d3." is common in real descriptions) costs only itself.
    if (PendingFailure == kInvalidNumber) TakeFailure();
    if (value > 0) entry.Downloads = static_cast<uint16_t>(entry.Downloads + value);
  }
  uint16_t read_failure = TakeFailure();
  CloseFile(CounterFile);
  TakeFailure();  // the file was only read: a failed close loses nothing
  if (read_failure != 0) FailWith(JoinText("Read error: ", name));
}
