// Fuzz target: the item scan and line reading of a text file over arbitrary bytes.
//
// Input: the first byte gives how many of the following bytes are the script of reads
// (up to 31; each byte picks readField, readLine, readNumberField or atEnd); the rest is the
// file, repeated up to 40000 bytes when the first byte has 20h set (so that short inputs
// reach the longest value, 32767 bytes). The script runs over and over until a read meets
// the end. Properties: nothing but the reading errors (62, 5, and 6 and 13 of a number) is
// ever raised; every value is shorter than 32767 bytes and every number finite; each read
// that does not raise moves on or answers atEnd, so the run ends; once the end was met
// atEnd stays true and every read raises 62; the host is asked for no more than one block
// per 512 bytes, and once more at the end.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "runtime/run_time_error.h"
#include "testing/fake_host.h"
#include "testing/text_lines.h"
#include "textio/text_file.h"

namespace {

using ravlin::FakeHost;
using ravlin::lineOf;
using ravlin::RunTimeError;
using ravlin::TextFiles;
using ravlin::fuzz::require;

enum class Read { kField, kLine, kNumber, kAtEnd };

constexpr int kNumber = 2;
constexpr std::size_t kRepeatedLength = 40000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t scriptLength = std::min<std::size_t>(data[0] % 32, size - 1);
  const std::uint8_t* script = data + 1;
  const std::string_view given(reinterpret_cast<const char*>(data + 1 + scriptLength),
                               size - 1 - scriptLength);
  std::string repeated;
  if ((data[0] & 0x20) != 0 && !given.empty()) {
    while (repeated.size() < kRepeatedLength) repeated += given;
  }
  const std::string_view bytes = repeated.empty() ? given : std::string_view(repeated);

  FakeHost host;
  host.put("/IN.TXT", bytes);
  TextFiles files(host);
  files.openTextFile("C:\\IN.TXT", kNumber);

  bool onlyAtEnd = scriptLength > 0;
  for (std::size_t i = 0; i < scriptLength; ++i) onlyAtEnd = onlyAtEnd && script[i] % 4 == 3;
  // A script of atEnd alone reads nothing: it runs once. Any other runs until a read meets
  // the end; each round that does not raise takes at least one byte, or is an atEnd.
  const std::size_t limit = (bytes.size() + 2) * (scriptLength + 1);
  bool ended = false;
  for (std::size_t round = 0; !ended; ++round) {
    require(round <= limit, "reads move on through the file");
    if (onlyAtEnd && round == scriptLength) break;
    const Read read =
        scriptLength == 0 ? Read::kLine : static_cast<Read>(script[round % scriptLength] % 4);
    try {
      switch (read) {
        case Read::kField:
          require(files.readField(kNumber).size() < TextFiles::kLongestValue, "item length");
          break;
        case Read::kLine:
          require(lineOf(files, kNumber).size() < TextFiles::kLongestValue, "line length");
          break;
        case Read::kNumber:
          require(std::isfinite(files.readNumberField(kNumber)), "number finite");
          break;
        case Read::kAtEnd:
          files.atEnd(kNumber);
          break;
      }
    } catch (const RunTimeError& failure) {
      const int number = failure.number();
      require(number == ravlin::error::kInputPastEndOfFile ||
                  number == ravlin::error::kIllegalFunctionCall ||
                  number == ravlin::error::kOverflow || number == ravlin::error::kTypeMismatch,
              "only reading errors are raised");
      if (number == ravlin::error::kIllegalFunctionCall) {
        require(bytes.size() >= TextFiles::kLongestValue, "5 only for a text that long");
      }
      ended = number == ravlin::error::kInputPastEndOfFile;
    }
  }

  if (ended) {
    // After the end: atEnd true, and every read raises 62 whatever is asked.
    require(files.atEnd(kNumber), "a read that raised 62 leaves atEnd true");
    for (Read read : {Read::kField, Read::kLine, Read::kNumber}) {
      int raised = 0;
      try {
        if (read == Read::kField) files.readField(kNumber);
        if (read == Read::kLine) lineOf(files, kNumber);
        if (read == Read::kNumber) files.readNumberField(kNumber);
      } catch (const RunTimeError& failure) {
        raised = failure.number();
      }
      require(raised == ravlin::error::kInputPastEndOfFile, "reads at the end raise 62");
    }
  }

  const std::size_t blocks = (bytes.size() + TextFiles::kBlockSize - 1) / TextFiles::kBlockSize;
  require(host.logOf(ravlin::HostCall::kRead).size() <= blocks + 1,
          "no more than one host read per 512 bytes");
  files.closeAllTextFiles();
  require(host.openHandleCount() == 0, "closed");
  return 0;
}
