#ifndef RAVLIN_CONFIG_SETUP_DIALOGUE_H_
#define RAVLIN_CONFIG_SETUP_DIALOGUE_H_

// Setup mode: asks the sysop for every value of the configuration afresh, saves GAVO.DAT
// after the last answer, and shows how to start the other two modes.

namespace ravlin {

struct Configuration;
struct Services;

void runSetup(Services& services, Configuration& configuration);

}  // namespace ravlin

#endif  // RAVLIN_CONFIG_SETUP_DIALOGUE_H_
