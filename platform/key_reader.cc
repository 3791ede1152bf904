#include "platform/key_reader.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string_view>

#include "platform/console.h"
#include "platform/interrupt_flag.h"
#include "platform/terminal_hold.h"

namespace ravlin {

int KeyReader::readByte(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // An interrupt is held like a typed Ctrl-C, also when it ends a wait.
    if (takePendingInterrupt()) return 0x03;
    if (!typedAhead_.empty()) return typedAhead_.take();
    int wait = -1;
    if (timeoutMs >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      wait = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    // A job in the background that needs a key stops, as the terminal would stop it
    // (SIGTTIN); continued in the foreground, its caller looks at the screen first, at once.
    if (!inForeground(STDIN_FILENO)) {
      ::kill(0, SIGTTIN);
      if (inForeground(STDIN_FILENO)) return Console::kTimedOut;
    }
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    const int count = ::poll(&ready, 1, wait);
    if (count < 0) {
      if (errno == EINTR) continue;
      return Console::kEndOfInput;
    }
    if (count == 0) return Console::kTimedOut;
    unsigned char byte = 0;
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (got != 1) return Console::kEndOfInput;  // end of file, or a terminal that hung up (EIO)
    if (typedBeforeTheHold_ > 0) {
      --typedBeforeTheHold_;
      if (byte == '\n') byte = '\r';
    }
    // The answer to a question asked long ago is no key; anything else behind an Esc is.
    if (byte == 0x1B && question_.lateAnswerOnInput()) {
      if (question_.takeLateAnswerBehindEscape()) continue;
      byte = typedAhead_.take();
    }
    return byte;
  }
}

void KeyReader::holdBegins() {
  int waiting = 0;
  typedBeforeTheHold_ = ::ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 ? waiting : 0;
}

void KeyReader::giveBackUnusedKeys() {
  typedBeforeTheHold_ = 0;
  if (typedAhead_.empty()) return;  // what is waiting is in its place already
  // Those still waiting are read first, so that all go back in the order they were typed.
  for (int waiting = 0; ::ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting > 0;) {
    char bytes[256];
    const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (got <= 0) break;
    typedAhead_.keep(std::string_view(bytes, static_cast<std::size_t>(got)));
  }
  while (!typedAhead_.empty()) {
    char byte = static_cast<char>(typedAhead_.take());
    if (::ioctl(STDIN_FILENO, TIOCSTI, &byte) != 0) break;
  }
  typedAhead_.clear();
}

}  // namespace ravlin
