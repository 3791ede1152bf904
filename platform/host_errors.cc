/*
 * Maps a failed host call's errno to the program's error number in two passes: first by the errno,
 * and where that settles nothing, by the step that failed.
 */
#include "platform/host_errors.h"

#include <cerrno>

#include "runtime/run_time_error.h"

namespace ravlin {

int errorNumberFor(HostError error, HostStep step, bool directoryMissing) {
  switch (error) {
    case ENOENT:
      if (directoryMissing) return error::kPathNotFound;
      // O_CREAT fails with ENOENT only when a directory of the path is missing.
      if (step == HostStep::kCreate) return error::kPathNotFound;
      if (step == HostStep::kOpenForReading) return error::kFileNotFound;
      // ENOENT with its directory present is left to the second switch: kOpenForWriting gives
      // kTooManyFiles, kTransfer gives kPathFileAccessError.
      break;
    case EACCES:
    case EPERM:
    case EISDIR:
      return error::kPathFileAccessError;
    case EROFS:
    case ETXTBSY:
    case EBUSY:
      return error::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
      return error::kDiskFull;
    case EMFILE:
    case ENFILE:
      return error::kTooManyFiles;
    case EIO:
      return error::kDeviceIoError;
    case ENXIO:
    case ENODEV:
      return error::kDeviceUnavailable;
    case ENAMETOOLONG:
      return error::kBadFileName;
    case ENOTDIR:
      return error::kPathNotFound;
    default:
      break;
  }
  switch (step) {
    case HostStep::kOpenForReading:
      return error::kFileNotFound;
    case HostStep::kOpenForWriting:
    case HostStep::kCreate:
      return error::kTooManyFiles;
    case HostStep::kTransfer:
      break;
  }
  // Reached by kTransfer when the first switch gave no number, ENOENT included.
  return error::kPathFileAccessError;
}

}  // namespace ravlin
