#ifndef RAVLIN_TEXTIO_HOST_ERRORS_H_
#define RAVLIN_TEXTIO_HOST_ERRORS_H_

// The one place where errno values become the program's run-time error numbers.

#include "platform/host.h"
#include "runtime/run_time_error.h"

namespace ravlin {

/// The host step that failed; a few errno values mean different things in different steps.
enum class HostStep {
  kOpenForReading,  // a missing file, and other refusals: kFileNotFound
  kOpenByName,      // opening for reading by a name in a directory, never followed: a
                    // link kPathFileAccessError, else as kOpenForReading
  kCreate,          // making a new file for writing, and the steps that make way for it:
                    // denied kPathFileAccessError, else kTooManyFiles
  kTransfer,        // reading, writing out, closing: other failures kPathFileAccessError
  kReplacedFile,    // looking at the file that a replacement takes the place of:
                    // denied kPathFileAccessError, else kFileNotFound
  kRename,          // renaming: kFileNotFound, kPathNotFound, kFileAlreadyExists,
                    // kRenameAcrossDisks by the reason, other failures kIllegalFunctionCall
};

/// The error number for `error` (not 0) in `step`. `directoryMissing` tells an ENOENT
/// that comes from a missing directory of the path (kPathNotFound) from a missing file.
/// Faults of the device keep their numbers in every step: EROFS and EBUSY
/// kPermissionDenied, EIO kDeviceIoError, ENXIO kDeviceUnavailable.
int errorNumberFor(HostError error, HostStep step, bool directoryMissing = false);

/// Raises what a failed host step means: BreakRequest when an interrupt broke it off
/// (EINTR, Ctrl-C while no line is typed), else the run-time error of errorNumberFor.
[[noreturn]] void raiseHostFailure(HostError error, HostStep step, const CallSite& site,
                                   bool directoryMissing = false);

}  // namespace ravlin

#endif  // RAVLIN_TEXTIO_HOST_ERRORS_H_
