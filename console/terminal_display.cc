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

#include "platform/console.h"

namespace ravlin {
namespace {

constexpr int kDefaultColumns = 80;
constexpr int kDefaultLines = 25;
// How long the terminal may take to answer the cursor position question, per byte, and
// how many bytes its answer may take.
constexpr int kPositionAnswerWaitMs = 200;
constexpr int kPositionAnswerMaxBytes = 32;

constexpr char kEscape = '\x1b';

constexpr char kSetup[] = "\x1b[0m\x1b[?25l";
constexpr char kResetScrollRegion[] = "\x1b" "7\x1b[r\x1b" "8";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kUnderlineCursor[] = "\x1b[3 q";
constexpr char kBlockCursor[] = "\x1b[1 q";
constexpr char kDefaultCursorShape[] = "\x1b[0 q";
constexpr char kClearWholeScreen[] = "\x1b[2J";
constexpr char kCancelSequence[] = "\x18";

// Code page 437: the glyph of every byte, as the PC display shows it.
constexpr char16_t kCodePage437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

void appendUtf8(std::string& out, char16_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// The glyph of a screen byte in the terminal's character set. A terminal that does not
// show UTF-8 gets the byte itself, except where the byte would act as a control there
// (C0, DEL, C1); those show as '?', and 00h as the blank that the PC display shows.
void appendGlyph(std::string& out, unsigned char byte, bool utf8) {
  if (byte >= 0x20 && byte < 0x7F) {
    out.push_back(static_cast<char>(byte));
  } else if (utf8) {
    appendUtf8(out, kCodePage437[byte]);
  } else if (byte == 0x00) {
    out.push_back(' ');
  } else if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0)) {
    out.push_back('?');
  } else {
    out.push_back(static_cast<char>(byte));
  }
}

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

struct Position {
  int line;
  int column;
};

// Asks the terminal where its cursor stands: ESC [ 6 n, answered by ESC [ row ; col R.
// Bytes that are not part of the answer are passed over. A terminal that does not answer
// is taken to have its cursor at the start of its last line, where a shell leaves it once
// the screen has filled: output then begins on the line above, after one scroll.
Position askCursorPosition(Console& console, int lines) {
  const Position unknown{lines, 1};
  if (!console.inputIsTerminal()) return unknown;
  console.enterRawMode();
  console.write("\x1b[6n");
  enum class State { kGround, kAfterEscape, kRow, kColumn } state = State::kGround;
  int row = 0;
  int column = 0;
  Position found = unknown;
  for (int count = 0; count < kPositionAnswerMaxBytes; ++count) {
    const int byte = console.readByte(kPositionAnswerWaitMs);
    if (byte < 0) break;
    if (byte == kEscape) {
      state = State::kAfterEscape;
      continue;
    }
    if (state == State::kAfterEscape) {
      state = byte == '[' ? State::kRow : State::kGround;
      row = 0;
      column = 0;
    } else if ((state == State::kRow || state == State::kColumn) && byte >= '0' &&
               byte <= '9') {
      int& value = state == State::kRow ? row : column;
      value = std::min(value * 10 + (byte - '0'), 9999);
    } else if (state == State::kRow && byte == ';') {
      state = State::kColumn;
    } else if (state == State::kColumn && byte == 'R' && row > 0 && column > 0) {
      found = Position{row, column};
      break;
    } else {
      state = State::kGround;
    }
  }
  console.leaveRawMode();
  return found;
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

void TerminalDisplay::start() {
  utf8_ = console_.outputIsUtf8();
  screen_ = measuredScreen(console_);
  screen_.setRecording(true);
  const Position start = askCursorPosition(console_, screen_.lines());
  screen_.startAt(start.line, std::min(start.column, screen_.columns()));
}

void TerminalDisplay::clearScreen() {
  screen_.clear();
  present();
}

void TerminalDisplay::fitItem(std::size_t length) { screen_.fitItem(length); }

void TerminalDisplay::write(std::string_view bytes) { screen_.write(bytes); }

void TerminalDisplay::endLine() { screen_.lineEnd(); }

void TerminalDisplay::present() {
  if (!screen_.changes().empty()) {
    setUp();
    for (const ScreenChange& change : screen_.changes()) draw(change);
    screen_.clearChanges();
  }
  if (!out_.empty()) {
    console_.write(out_);
    out_.clear();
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
      for (char byte : change.text) appendGlyph(out_, static_cast<unsigned char>(byte), utf8_);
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
  present();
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
