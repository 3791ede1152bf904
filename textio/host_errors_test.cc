#include "textio/host_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "testing/run_time_errors.h"

namespace ravlin {
namespace {

struct MappingRow {
  HostError error;
  HostStep step;
  bool directoryMissing;
  int number;
};

std::string nameOf(HostStep step) {
  switch (step) {
    case HostStep::kOpenForReading:
      return "open for reading";
    case HostStep::kOpenByName:
      return "open by name";
    case HostStep::kCreate:
      return "create";
    case HostStep::kTransfer:
      return "transfer";
    case HostStep::kReplacedFile:
      return "replaced file";
    case HostStep::kRename:
      return "rename";
  }
  return "?";
}

constexpr bool kMissing = true;
constexpr bool kThere = false;

const MappingRow kRows[] = {
    // Opening for reading: a missing file, and any refusal without a row of its own, is 53.
    {ENOENT, HostStep::kOpenForReading, kThere, 53},
    {ENOENT, HostStep::kOpenForReading, kMissing, 76},
    {ENOTDIR, HostStep::kOpenForReading, kThere, 76},
    {ENAMETOOLONG, HostStep::kOpenForReading, kThere, 64},
    {EACCES, HostStep::kOpenForReading, kThere, 75},
    {EINVAL, HostStep::kOpenForReading, kThere, 53},
    // Opening by a name never followed: a link there is not the file asked for.
    {ELOOP, HostStep::kOpenByName, kThere, 75},
    {ENOENT, HostStep::kOpenByName, kThere, 53},
    {EACCES, HostStep::kOpenByName, kThere, 75},
    // Making a new file for writing: denied is 75, no free entry, no free handle and any
    // other refusal 67; a missing directory of the path 76.
    {ENOENT, HostStep::kCreate, kMissing, 76},
    {ENOENT, HostStep::kCreate, kThere, 76},
    {EACCES, HostStep::kCreate, kThere, 75},
    {EPERM, HostStep::kCreate, kThere, 75},
    {EMFILE, HostStep::kCreate, kThere, 67},
    {ENFILE, HostStep::kCreate, kThere, 67},
    {EINVAL, HostStep::kCreate, kThere, 67},
    // Reading, writing out, closing: no room is 61, the rest 75.
    {ENOSPC, HostStep::kTransfer, kThere, 61},
    {EDQUOT, HostStep::kTransfer, kThere, 61},
    {EFBIG, HostStep::kTransfer, kThere, 61},
    {EBADF, HostStep::kTransfer, kThere, 75},
    {EINVAL, HostStep::kTransfer, kThere, 75},
    {EPERM, HostStep::kTransfer, kThere, 75},
    // Looking at the file a replacement takes the place of: denied is 75, the rest 53.
    {EACCES, HostStep::kReplacedFile, kThere, 75},
    {EINVAL, HostStep::kReplacedFile, kThere, 53},
    {ENOENT, HostStep::kReplacedFile, kThere, 53},
    // Renaming, by the reason; any other failure is 5.
    {ENOENT, HostStep::kRename, kThere, 53},
    {ENOENT, HostStep::kRename, kMissing, 76},
    {ENOTDIR, HostStep::kRename, kThere, 76},
    {EACCES, HostStep::kRename, kThere, 58},
    {EEXIST, HostStep::kRename, kThere, 58},
    {EXDEV, HostStep::kRename, kThere, 74},
    {EMLINK, HostStep::kRename, kThere, 5},
};

TEST(HostErrorsTest, EachErrnoGivesTheNumberOfItsStep) {
  for (const MappingRow& row : kRows) {
    SCOPED_TRACE(nameOf(row.step) + ": " + std::strerror(row.error) +
                 (row.directoryMissing ? ", directory missing" : ""));
    EXPECT_EQ(row.number, errorNumberFor(row.error, row.step, row.directoryMissing));
  }
}

// Faults of the device keep their numbers in every step: write-protected, sharing or lock
// violation 70, a unit the system does not know 68, any other fault 57.
TEST(HostErrorsTest, DeviceFaultsKeepTheirNumbersInEveryStep) {
  const struct {
    HostError error;
    int number;
  } faults[] = {{EROFS, 70}, {ETXTBSY, 70}, {EBUSY, 70}, {ENXIO, 68}, {ENODEV, 68}, {EIO, 57}};
  for (const HostStep step : {HostStep::kOpenForReading, HostStep::kCreate, HostStep::kTransfer,
                              HostStep::kReplacedFile, HostStep::kRename}) {
    for (const auto& fault : faults) {
      SCOPED_TRACE(nameOf(step) + ": " + std::strerror(fault.error));
      EXPECT_EQ(fault.number, errorNumberFor(fault.error, step));
    }
  }
}

TEST(HostErrorsTest, RaiseHostFailureRaisesTheNumberWithThePlace) {
  const CallSite site = CallSite::current();
  const auto raised = errorRaisedBy([&] { raiseHostFailure(ENOSPC, HostStep::kTransfer, site); });
  ASSERT_TRUE(raised.has_value());
  EXPECT_EQ(61, raised->number());
  EXPECT_EQ(ErrorPlace::of(site), raised->place());
}

TEST(HostErrorsTest, AnInterruptedStepIsABreak) {
  EXPECT_THROW(raiseHostFailure(EINTR, HostStep::kTransfer, CallSite::current()), BreakRequest);
  EXPECT_THROW(raiseHostFailure(EINTR, HostStep::kOpenForReading, CallSite::current()),
               BreakRequest);
}

}  // namespace
}  // namespace ravlin
