/*
 * One process-wide flag that a signal handler can write; interrupts that come before it is taken
 * count as one.
 */
#include "platform/interrupt_flag.h"

#include <csignal>

namespace ravlin {
namespace {

volatile std::sig_atomic_t interrupted = 0;

}  // namespace

bool interruptIsPending() { return interrupted != 0; }

void setInterruptPending() { interrupted = 1; }

bool takePendingInterrupt() {
  if (!interrupted) return false;
  interrupted = 0;
  return true;
}

void clearPendingInterrupt() { interrupted = 0; }

}  // namespace ravlin
