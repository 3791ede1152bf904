#ifndef RAVLIN_TEXTIO_HOST_ERRORS_H_
#define RAVLIN_TEXTIO_HOST_ERRORS_H_

// The one place where errno values become the program's run-time error numbers.

#include "platform/host.h"

namespace ravlin {

/// The host step that failed; a few errno values mean different things in different steps.
enum class HostStep {
  kOpenForReading,   // ENOENT 53; other refusals 53
  kOpenForWriting,   // other refusals 67
  kCreate,           // creating a missing file: denied 75; other refusals 67
  kTransfer,         // reading, writing out, closing: other failures 75
  kDelete,           // deleting a file: denied 75; other failures 53
  kRename,           // renaming: the reason table (53, 76, 58, 74; other failures 5)
};

/// The error number for `error` (not 0) in `step`. `directoryMissing` tells an ENOENT
/// that comes from a missing directory of the path (76) from a missing file. Faults of
/// the device (EROFS, EBUSY 70, EIO 57, ENXIO 68) keep their numbers in every step.
int errorNumberFor(HostError error, HostStep step, bool directoryMissing = false);

}  // namespace ravlin

#endif  // RAVLIN_TEXTIO_HOST_ERRORS_H_
