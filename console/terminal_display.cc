// Drawing the screen model on a terminal from its changes.
//
// Every control sequence sent to the terminal (ECMA-48 / xterm):
//
//   ESC [ 6 n            DSR: asks where the cursor stands; the answer is ESC [ row ; col R
//   ESC [ 0 m            SGR: default colours, the screen's attribute 07h
//   ESC [ ? 25 l / h     DECTCEM: hides / shows the cursor
//   ESC [ top ; bottom r DECSTBM: the scroll region is the text window, so that scrolling
//                        leaves the last line alone
//   ESC [ r              DECSTBM: the whole screen scrolls again (at the end)
//   ESC 7 / ESC 8        DECSC / DECRC: keep the cursor's place across ESC [ r, which homes it
//   ESC [ row ; col H    CUP: cursor to a line and column
//   ESC [ 2 J            ED: blanks the whole screen
//   ESC [ 3 SP q         DECSCUSR: blinking underline cursor (overwrite mode)
//   ESC [ 1 SP q         DECSCUSR: blinking block cursor (insert mode)
//   ESC [ 0 SP q         DECSCUSR: the terminal's own cursor shape again (at the end)
//   CR, CR LF            column 1; the next line, or at the window's last line a scroll
//   BEL                  the bell
//   CAN                  ends a sequence cut short (only before the restore bytes that a
//                        terminating signal writes)

#include "console/terminal_display.h"

#include <algorithm>
#include <string>

#include "console/code_page_437.h"
#include "platform/console.h"

namespace ravlin {
namespace {

constexpr int kDefaultColumns = 80;
constexpr int kDefaultLines = 25;

constexpr char kSetup[] = "\x1b[0m\x1b[?25l";
constexpr char kResetScrollRegion[] =
    "\x1b"
    "7\x1b[r\x1b"
    "8";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kUnderlineCursor[] = "\x1b[3 q";
constexpr char kBlockCursor[] = "\x1b[1 q";
constexpr char kDefaultCursorShape[] = "\x1b[0 q";
constexpr char kClearWholeScreen[] = "\x1b[2J";
constexpr char kCancelSequence[] = "\x18";

void appendNumber(std::string& out, int value) { out += std::to_string(value); }

void appendCursorPosition(std::string& out, int line, int column) {
  out += "\x1b[";
  appendNumber(out, line);
  if (column != 1) {
    out.push_back(';');
    appendNumber(out, column);
  }
  out.push_back('H');
}

// The terminal window's size; 80 x 25 when it is not known.
Screen measuredScreen(Console& console) {
  int columns = 0;
  int lines = 0;
  if (console.windowSize(columns, lines) && columns > 0 && lines > 0) {
    return Screen(columns, lines);
  }
  return Screen(kDefaultColumns, kDefaultLines);
}

}  // namespace

TerminalDisplay::TerminalDisplay(Console& console)
    : console_(console), screen_(kDefaultColumns, kDefaultLines) {}

TerminalDisplay::~TerminalDisplay() { restoreTerminal(); }

// The terminal is asked where its cursor stands when the program first draws, so a run
// that shows nothing asks nothing. A terminal that does not answer is taken to have its
// cursor at the start of its last line, where a shell leaves it once the screen has
// filled: output then begins on the line above, after one scroll.
void TerminalDisplay::start() {
  if (started_) return;
  started_ = true;
  glyphs_ = glyphTable(console_.characterSet());
  screen_ = measuredScreen(console_);
  screen_.setRecording(true);
  windowChangesSeen_ = console_.windowChanges();
  resumptionsSeen_ = console_.resumptions();
  int line = screen_.lines();
  int column = 1;
  if (!console_.inForeground()) {
    screen_.startAt(line, column);
    enterBackground();
    return;
  }
  if (!console_.cursorPosition(line, column)) {
    line = screen_.lines();
    column = 1;
  }
  screen_.startAt(line, std::min(column, screen_.columns()));
}

bool TerminalDisplay::catchUpWithTerminal(int& linesUp) {
  linesUp = 0;
  if (!started_) return false;
  const unsigned windowChanges = console_.windowChanges();
  const unsigned resumptions = console_.resumptions();
  if (windowChanges == windowChangesSeen_ && resumptions == resumptionsSeen_) return false;
  const bool resumed = resumptions != resumptionsSeen_;
  if (background_ && !resumed) return false;  // the window is measured once back
  windowChangesSeen_ = windowChanges;
  resumptionsSeen_ = resumptions;
  if (!console_.inForeground()) {
    if (!background_) enterBackground();
    return false;
  }
  if (background_) {
    takeTerminalAgain();
    return true;
  }
  int columns = 0;
  int lines = 0;
  if (console_.windowSize(columns, lines) && columns > 0 && lines > 0 &&
      (columns != screen_.columns() || lines != screen_.lines())) {
    linesUp = screen_.resize(columns, lines);
  } else {
    screen_.redrawAll();
  }
  // The terminal may show anything now: the scroll region, the cursor and every line are
  // set anew.
  setUp_ = false;
  cursorKnown_ = false;
  present();
  return true;
}

Screen* TerminalDisplay::screen() {
  start();
  return &screen_;
}

void TerminalDisplay::clearScreen() {
  start();
  screen_.clear();
  present();
}

void TerminalDisplay::fitItem(std::size_t length) {
  start();
  int linesUp = 0;
  catchUpWithTerminal(linesUp);
  screen_.fitItem(length);
}

void TerminalDisplay::write(std::string_view bytes) {
  start();
  screen_.write(bytes);
}

void TerminalDisplay::endLine() {
  start();
  screen_.lineEnd();
}

void TerminalDisplay::enterBackground() {
  background_ = true;
  plainLine_ = screen_.line();
  plainColumn_ = screen_.column();
  // The stop gave the terminal back; nothing is to be given back until the job is back.
  setUp_ = false;
  cursorVisible_ = false;
  cursorShapeSet_ = false;
  cursorKnown_ = false;
  console_.setRestoreSequence({});
}

// The terminal shows the shell's lines and the job's plain ones: the screen model begins
// again where the cursor stands.
void TerminalDisplay::takeTerminalAgain() {
  background_ = false;
  screen_ = measuredScreen(console_);
  screen_.setRecording(true);
  int line = screen_.lines();
  int column = 1;
  if (!console_.cursorPosition(line, column)) {
    line = screen_.lines();
    column = 1;
  }
  screen_.startAt(line, std::min(column, screen_.columns()));
  setUp_ = false;
  cursorKnown_ = false;
}

// A plain run's output: the text of each change, a line end where a change begins on
// another line or further left, blanks where it begins further right.
void TerminalDisplay::drawPlain(const ScreenChange& change) {
  switch (change.kind) {
    case ScreenChange::Kind::kText:
      if (change.line != plainLine_ || change.column < plainColumn_) {
        out_ += "\r\n";
        plainLine_ = change.line;
        plainColumn_ = 1;
      }
      if (change.column > plainColumn_) {
        out_.append(static_cast<std::size_t>(change.column - plainColumn_), ' ');
      }
      for (char byte : change.text) out_ += glyphs_[static_cast<unsigned char>(byte)];
      plainColumn_ = change.column + static_cast<int>(change.text.size());
      return;
    case ScreenChange::Kind::kBell:
      out_.append(static_cast<std::size_t>(change.count), '\a');
      return;
    case ScreenChange::Kind::kScroll:
    case ScreenChange::Kind::kClear:
      return;  // nothing over the shell's lines
  }
}

void TerminalDisplay::present() {
  if (background_) {
    for (const ScreenChange& change : screen_.changes()) drawPlain(change);
    screen_.clearChanges();
    if (!out_.empty()) {
      console_.write(out_);
      out_.clear();
    }
    return;
  }
  if (!screen_.changes().empty()) {
    setUp();
    for (const ScreenChange& change : screen_.changes()) draw(change);
    screen_.clearChanges();
  }
  if (!out_.empty()) {
    console_.write(out_);
    out_.clear();
    console_.setCursorPastLineStart(!cursorKnown_ || terminalColumn_ != 1);
  }
}

void TerminalDisplay::setUp() {
  if (setUp_) return;
  setUp_ = true;
  out_ += kSetup;
  out_ += "\x1b[1;";
  appendNumber(out_, screen_.windowLastLine());
  out_.push_back('r');
  cursorVisible_ = false;
  cursorKnown_ = false;  // the scroll region homes the cursor
  updateRestoreSequence();
}

void TerminalDisplay::updateRestoreSequence() {
  std::string restore = kCancelSequence;
  restore += kResetScrollRegion;
  restore += kShowCursor;
  if (cursorShapeSet_) restore += kDefaultCursorShape;
  console_.setRestoreSequence(restore);
}

void TerminalDisplay::moveTo(int line, int column) {
  if (cursorKnown_ && line == terminalLine_ && column == terminalColumn_) return;
  if (cursorKnown_ && column == 1 && line == terminalLine_) {
    out_.push_back('\r');
  } else if (cursorKnown_ && column == 1 && line == terminalLine_ + 1 &&
             line <= screen_.windowLastLine()) {
    out_ += "\r\n";  // inside the scroll region, so it does not scroll
  } else {
    appendCursorPosition(out_, line, column);
  }
  terminalLine_ = line;
  terminalColumn_ = column;
  cursorKnown_ = true;
}

void TerminalDisplay::moveToCursor() {
  moveTo(screen_.line(), std::min(screen_.column(), screen_.columns()));
}

void TerminalDisplay::draw(const ScreenChange& change) {
  switch (change.kind) {
    case ScreenChange::Kind::kText:
      moveTo(change.line, change.column);
      for (char byte : change.text) out_ += glyphs_[static_cast<unsigned char>(byte)];
      terminalColumn_ += static_cast<int>(change.text.size());
      // After the last column the terminal waits to wrap; only a cursor move is sure then.
      if (terminalColumn_ > screen_.columns()) cursorKnown_ = false;
      return;
    case ScreenChange::Kind::kScroll:
      if (!cursorKnown_ || terminalLine_ != screen_.windowLastLine()) {
        appendCursorPosition(out_, screen_.windowLastLine(), 1);
      }
      for (int i = 0; i < change.count; ++i) out_ += "\r\n";
      terminalLine_ = screen_.windowLastLine();
      terminalColumn_ = 1;
      cursorKnown_ = true;
      return;
    case ScreenChange::Kind::kClear:
      out_ += kClearWholeScreen;
      return;
    case ScreenChange::Kind::kBell:
      out_.append(static_cast<std::size_t>(change.count), '\a');
      return;
  }
}

void TerminalDisplay::showCursor(CursorShape shape) {
  start();
  present();
  if (background_) return;
  setUp();
  moveToCursor();
  out_ += shape == CursorShape::kUnderline ? kUnderlineCursor : kBlockCursor;
  out_ += kShowCursor;
  cursorVisible_ = true;
  if (!cursorShapeSet_) {
    cursorShapeSet_ = true;
    updateRestoreSequence();
  }
  present();
}

void TerminalDisplay::hideCursor() {
  if (!cursorVisible_) return;
  out_ += kHideCursor;
  cursorVisible_ = false;
  present();
}

void TerminalDisplay::flush() {
  present();
  console_.flush();
}

void TerminalDisplay::restoreTerminal() {
  present();
  if (setUp_) {
    // The shell goes on where the program's cursor stands.
    moveToCursor();
    out_ += kResetScrollRegion;
    out_ += kShowCursor;
    if (cursorShapeSet_) out_ += kDefaultCursorShape;
    setUp_ = false;
    cursorVisible_ = false;
    cursorShapeSet_ = false;
    cursorKnown_ = false;
    console_.setRestoreSequence({});
    present();
  }
  console_.flush();
}

}  // namespace ravlin
