#ifndef RAVLIN_BLOCKLIST_LIST_MODES_H_
#define RAVLIN_BLOCKLIST_LIST_MODES_H_

// The two list modes. The full build writes RAVLIN.BBS afresh from the allfiles list; the
// update writes TEMP.BBS (the patterns, the allfiles entries the old list does not hold,
// then the old list's entries) and puts it in the old list's place.

namespace ravlin {

struct Configuration;
struct Services;

/// Full build mode: the patterns, then every entry line's name, each shown with "Adding ".
void buildList(Services& services, const Configuration& configuration);

/// Update mode. Needs a list made before; waits for one typed line before the old
/// entries are copied; leaves the work directory current.
void updateList(Services& services, const Configuration& configuration);

}  // namespace ravlin

#endif  // RAVLIN_BLOCKLIST_LIST_MODES_H_
