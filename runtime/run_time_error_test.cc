/*
 * Checks the error numbers' texts, the stability of a call site's place, and that raiseError
 * throws both number and place unchanged. The place tests compare computed places with each other
 * and hold no fixed offsets, so they don't depend on the file's name.
 */
#include "runtime/run_time_error.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

namespace ravlin {
namespace {

TEST(ErrorMessageTest, NamesEachErrorByItsMessage) {
  // The last rows probe the gaps and edges of the table: 0, 1, 3, 77, 254 and 256 have no row and
  // get the fallback, while 255 has a row with the same text.
  const std::pair<int, const char*> rows[] = {
      {2, "Syntax error"},
      {5, "Illegal function call"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {9, "Subscript out of range"},
      {13, "Type mismatch"},
      {14, "Out of string space"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {54, "Bad file mode"},
      {55, "File already open"},
      {57, "Device I/O error"},
      {58, "File already exists"},
      {61, "Disk full"},
      {62, "Input past end of file"},
      {64, "Bad file name"},
      {67, "Too many files"},
      {68, "Device unavailable"},
      {69, "Communication-buffer overflow"},
      {70, "Permission denied"},
      {73, "Advanced feature unavailable"},
      {74, "Rename across disks"},
      {75, "Path/File access error"},
      {76, "Path not found"},
      {0, "Unprintable error"},
      {1, "Unprintable error"},
      {3, "Unprintable error"},
      {77, "Unprintable error"},
      {254, "Unprintable error"},
      {255, "Unprintable error"},
      {256, "Unprintable error"},
  };
  for (const auto& [number, message] : rows) {
    SCOPED_TRACE(number);
    EXPECT_EQ(std::string_view(message), errorMessage(number));
  }
}

TEST(ErrorPlaceTest, OneCallSiteOnePlace) {
  // The default argument is evaluated where placeOf is called, so each written call brings its own
  // line and column.
  auto placeOf = [](const CallSite& site = CallSite::current()) { return ErrorPlace::of(site); };
  std::vector<ErrorPlace> places;
  places.reserve(2);
  // One call expression run twice: both passes have the same line and column, hence equal places.
  for (int i = 0; i < 2; ++i) places.push_back(placeOf());
  const ErrorPlace other = placeOf();
  EXPECT_EQ(places[0], places[1]);
  // This call stands on another line, which changes the hash. Since offsets have 16 bits, the
  // inequality holds for these two sites and is no promise for every pair.
  EXPECT_NE(places[0].offset, other.offset);
  EXPECT_EQ(places[0].segment, other.segment) << "one segment for the build";
}

TEST(RaiseErrorTest, ThrowsTheNumberWithThePlaceOfTheCall) {
  const CallSite site = CallSite::current();
  try {
    // The site is taken beforehand so that the expected place can be computed from the same value
    // in the handler.
    raiseError(61, site);
    ADD_FAILURE() << "raiseError returned";
  } catch (const RunTimeError& raised) {
    EXPECT_EQ(61, raised.number());
    EXPECT_EQ(ErrorPlace::of(site), raised.place());
  }
}

}  // namespace
}  // namespace ravlin
