#ifndef RAVLIN_DRIVER_BOARD_OWNER_H_
#define RAVLIN_DRIVER_BOARD_OWNER_H_

// A run started by root gives no other user anything: before it opens anything of the
// board it becomes the board's owner, the owner of the directory that holds GAVO.DAT
// (the current directory), as logrotate's su does, so that the kernel decides what a link,
// a swapped name or a hostile GAVO.DAT may reach.

#include "runtime/run_time_error.h"

namespace ravlin {

class Host;

/// For a run started by root: takes the identity (user, group, supplementary groups) of
/// the current directory's owner when that owner is not root. Refuses with
/// kPermissionDenied, telling the operator why, where that user is unknown or cannot be
/// taken, or where a user other than root and that identity may write the current
/// directory or GAVO.DAT in it. Any other run is left as it is.
void takeBoardOwnersIdentity(Host& host, const CallSite& site = CallSite::current());

}  // namespace ravlin

#endif  // RAVLIN_DRIVER_BOARD_OWNER_H_
