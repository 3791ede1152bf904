#include "textio/host_errors.h"

#include <cerrno>
#include <optional>

#include "runtime/run_time_error.h"

namespace ravlin {
namespace {

// Faults of the device keep their numbers, whatever the step.
std::optional<int> deviceFault(HostError error) {
  switch (error) {
    case EROFS:
    case ETXTBSY:
    case EBUSY:
      return error::kPermissionDenied;
    case EIO:
      return error::kDeviceIoError;
    case ENXIO:
    case ENODEV:
      return error::kDeviceUnavailable;
    default:
      return std::nullopt;
  }
}

// A deletion refused for lack of access is 75; any other failure counts as the file not
// being there.
int deletionError(HostError error) {
  if (error == EACCES || error == EPERM) return error::kPathFileAccessError;
  return deviceFault(error).value_or(error::kFileNotFound);
}

// The reasons of a refused rename; "access refused" (the new name exists, or the file may
// not take a new name) is 58.
int renameError(HostError error, bool directoryMissing) {
  switch (error) {
    case ENOENT:
      return directoryMissing ? error::kPathNotFound : error::kFileNotFound;
    case ENOTDIR:
      return error::kPathNotFound;
    case EEXIST:
    case ENOTEMPTY:
    case EISDIR:
    case EACCES:
    case EPERM:
      return error::kFileAlreadyExists;
    case EXDEV:
      return error::kRenameAcrossDisks;
    case ENAMETOOLONG:
      return error::kBadFileName;
    default:
      return deviceFault(error).value_or(error::kIllegalFunctionCall);
  }
}

}  // namespace

int errorNumberFor(HostError error, HostStep step, bool directoryMissing) {
  if (step == HostStep::kOpenByName) {
    // A link where the name is taken as it is: the file is not the one asked for.
    if (error == ELOOP) return error::kPathFileAccessError;
    step = HostStep::kOpenForReading;
  }
  if (step == HostStep::kReplacedFile) return deletionError(error);
  if (step == HostStep::kRename) return renameError(error, directoryMissing);
  if (auto fault = deviceFault(error)) return *fault;
  switch (error) {
    case ENOENT:
      if (directoryMissing) return error::kPathNotFound;
      // O_CREAT fails with ENOENT only when a directory of the path is missing.
      if (step == HostStep::kCreate) return error::kPathNotFound;
      if (step == HostStep::kOpenForReading) return error::kFileNotFound;
      break;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:  // a new file's name taken again before it could be made
      return error::kPathFileAccessError;
    case ENOMEM:
      return error::kOutOfMemory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return error::kDiskFull;
    case EMFILE:
    case ENFILE:
      return error::kTooManyFiles;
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
    case HostStep::kCreate:
      return error::kTooManyFiles;
    default:
      return error::kPathFileAccessError;
  }
}

void raiseHostFailure(HostError error, HostStep step, const CallSite& site, bool directoryMissing) {
  if (error == EINTR) throw BreakRequest{};
  raiseError(errorNumberFor(error, step, directoryMissing), site);
}

}  // namespace ravlin
