#ifndef RAVLIN_PLATFORM_INTERRUPT_FLAG_H_
#define RAVLIN_PLATFORM_INTERRUPT_FLAG_H_

// The interrupt flag: set by the SIGINT handler, taken by the program at its next read of
// a key, like a typed Ctrl-C. The host's calls look at it too, so that Ctrl-C breaks off a
// wait on a FIFO or a device.

namespace ravlin {

/// True while an interrupt has come that no one has taken yet.
bool interruptIsPending();
/// Sets the flag. Async-signal-safe.
void setInterruptPending();
/// True once per interrupt: clears the flag.
bool takePendingInterrupt();
/// Clears the flag (an interrupt thrown away with the keys typed ahead).
void clearPendingInterrupt();

}  // namespace ravlin

#endif  // RAVLIN_PLATFORM_INTERRUPT_FLAG_H_
