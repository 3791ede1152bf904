/*
 * Turns a failure into a thrown RunTimeError: raiseError folds a hash of the call site into a
 * 16-bit offset, joins it to the fixed segment and throws that place with the number. Looking up a
 * message is separate from raising, and errorMessage searches a constant table for it. Nothing
 * here keeps state, so one site gives one place however often it fails.
 */
#include "runtime/run_time_error.h"

#include <array>
#include <utility>

namespace ravlin {
namespace {

// The segment at which the program's code is said to lie. One value for the build.
constexpr std::uint16_t kCodeSegment = 0x1A2B;

// The size is written out and must follow the rows: one row too many does not compile, and one too
// few leaves a row of 0 with an empty text, which errorMessage would then give for number 0.
constexpr std::array<std::pair<int, std::string_view>, 37> kMessages{{
    {2, "Syntax error"},
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {9, "Subscript out of range"},
    {10, "Duplicate definition"},
    {11, "Division by zero"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {16, "String formula too complex"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {40, "Variable required"},
    {51, "Internal error"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {59, "Bad record length"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {69, "Communication-buffer overflow"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {73, "Advanced feature unavailable"},
    {74, "Rename across disks"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {255, "Unprintable error"},
}};

// FNV-1a over the parts of a call site that do not depend on where the source tree lies:
// the file's own name, the line and the column.
std::uint32_t hashSite(const CallSite& site) {
  std::string_view file = site.file_name();
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  std::uint32_t hash = 2166136261u;
  // FNV-1a needs the XOR before the multiplication; the product wraps modulo 2^32, which unsigned
  // arithmetic defines.
  auto mix = [&hash](std::uint32_t byte) {
    hash ^= byte;
    hash *= 16777619u;
  };
  // The cast keeps a byte such as E9h at E9h where char is signed, instead of widening it to
  // FFFFFFE9h.
  for (char c : file) mix(static_cast<unsigned char>(c));
  for (std::uint32_t value : {site.line(), site.column()}) {
    for (int shift = 0; shift < 32; shift += 8) mix((value >> shift) & 0xFFu);
  }
  return hash;
}

}  // namespace

ErrorPlace ErrorPlace::of(const CallSite& site) {
  const std::uint32_t hash = hashSite(site);
  // XOR of the halves lets all 32 bits count: 12345678h gives 1234h ^ 5678h = 444Ch. Different
  // sites can still share an offset.
  return ErrorPlace{kCodeSegment, static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFFu))};
}

std::string_view errorMessage(int number) {
  for (const auto& [row, message] : kMessages) {
    if (row == number) return message;
  }
  return "Unprintable error";
}

void raiseError(int number, const CallSite& site) {
  throw RunTimeError(number, ErrorPlace::of(site));
}

}  // namespace ravlin
