#include "textio/host_errors.h"

#include <cerrno>
#include <vector>

#include <gtest/gtest.h>

namespace ravlin {
namespace {

TEST(HostErrorsTest, MapsErrnoByStep) {
  struct Case {
    HostError error;
    HostStep step;
    bool directoryMissing;
    int number;
  };
  const std::vector<Case> cases = {
      {ENOENT, HostStep::kOpenForReading, false, 53},
      {ENOENT, HostStep::kOpenForReading, true, 76},
      {ENOENT, HostStep::kOpenForWriting, true, 76},
      {ENOENT, HostStep::kCreate, false, 76},
      {ENOTDIR, HostStep::kOpenForReading, false, 76},
      {EACCES, HostStep::kOpenForReading, false, 75},
      {EPERM, HostStep::kOpenForWriting, false, 75},
      {EACCES, HostStep::kCreate, false, 75},
      {EISDIR, HostStep::kOpenForWriting, false, 75},
      {EROFS, HostStep::kCreate, false, 70},
      {ETXTBSY, HostStep::kOpenForWriting, false, 70},
      {EBUSY, HostStep::kTransfer, false, 70},
      {ENOSPC, HostStep::kTransfer, false, 61},
      {EDQUOT, HostStep::kCreate, false, 61},
      {EMFILE, HostStep::kOpenForReading, false, 67},
      {ENFILE, HostStep::kOpenForWriting, false, 67},
      {EIO, HostStep::kTransfer, false, 57},
      {EIO, HostStep::kOpenForReading, false, 57},
      {ENXIO, HostStep::kOpenForReading, false, 68},
      {ENODEV, HostStep::kOpenForWriting, false, 68},
      {ENAMETOOLONG, HostStep::kOpenForReading, false, 64},
      // Failures without a row of their own take the step's.
      {ELOOP, HostStep::kOpenForReading, false, 53},
      {ELOOP, HostStep::kOpenForWriting, false, 67},
      {ELOOP, HostStep::kCreate, false, 67},
      {EBADF, HostStep::kTransfer, false, 75},
      {ENOENT, HostStep::kTransfer, false, 75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "errno " << c.error << " step "
                                    << static_cast<int>(c.step));
    EXPECT_EQ(errorNumberFor(c.error, c.step, c.directoryMissing), c.number);
  }
}

}  // namespace
}  // namespace ravlin
