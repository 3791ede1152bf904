#ifndef RAVLIN_TESTING_VIRTUAL_TERMINAL_H_
#define RAVLIN_TESTING_VIRTUAL_TERMINAL_H_

// A terminal in memory (libvterm, xterm-like, UTF-8 or ISO-8859-1) for tests: it takes the bytes a
// program writes to its terminal, and gives back what the screen shows (rows as UTF-8,
// the cursor, its visibility and shape, bells) and the bytes the terminal itself sends
// (the answer to a cursor position question).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ravlin {

class VirtualTerminal {
 public:
  enum class CursorShape { kBlock, kUnderline, kBar };

  VirtualTerminal(int columns, int lines);
  ~VirtualTerminal();
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  /// Bytes written to the terminal.
  void feed(std::string_view bytes);
  /// From now on the terminal takes the bytes written to it as ISO-8859-1 (UTF-8 at
  /// first), as one set to Latin-1 does; rows are still given as UTF-8.
  void setLatin1(bool latin1) { latin1_ = latin1; }
  /// The window takes a new size, as a terminal window dragged by its corner does: its
  /// lines are cut or filled to the new width, none rewrapped.
  void resize(int columns, int lines);
  /// The bytes that the terminal sent back since the last call.
  std::string takeAnswers();

  int columns() const;
  int lines() const;
  /// A line's text (from 1), UTF-8, without trailing blanks.
  std::string row(int line) const;
  std::vector<std::string> rows() const;
  /// Every row, each ended by a newline: for failure messages.
  std::string text() const;

  /// The cursor, counted from 1.
  int cursorLine() const;
  int cursorColumn() const;
  bool cursorVisible() const;
  CursorShape cursorShape() const;
  int bells() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool latin1_ = false;
};

}  // namespace ravlin

#endif  // RAVLIN_TESTING_VIRTUAL_TERMINAL_H_
