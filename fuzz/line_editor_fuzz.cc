// Fuzz target: the line editor over arbitrary key sequences.
//
// Input: the screen's columns (1 to 100) and lines (2 to 31) and the column where the
// typed line starts, then bytes as a terminal sends them, decoded into keys (the byte FEh
// stands for a wait in which nothing came). Enter and the break key end a line and the next
// one begins on the next screen line. Properties: the line never holds more than 255
// characters; its position lies within it; the cursor stays on the screen; and every
// character of the line that is still in the text window stands in its place on the screen.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "console/key_decoder.h"
#include "console/line_editor.h"
#include "console/screen.h"
#include "fuzz/fuzz_check.h"
#include "testing/fake_character_set.h"

namespace {

using ravlin::FakeCharacterSet;
using ravlin::Key;
using ravlin::KeyDecoder;
using ravlin::LineEditor;
using ravlin::Screen;
using ravlin::fuzz::require;

constexpr std::uint8_t kWaitByte = 0xFE;

// Where the typed line began, and how far the window had scrolled then.
struct Origin {
  int line;
  int column;
  long scrolls;
};

void checkLine(const LineEditor& editor, const Screen& screen, const Origin& origin) {
  require(editor.text().size() <= LineEditor::kMaxLength, "at most 255 characters");
  require(editor.position() <= editor.text().size(), "position within the line");
  require(screen.line() >= 1 && screen.line() <= screen.windowLastLine(), "cursor line");
  require(screen.column() >= 1 && screen.column() <= screen.columns() + 1, "cursor column");
  const long scrolled = screen.scrollCount() - origin.scrolls;
  long rowLine = 0;
  std::string row;
  for (std::size_t i = 0; i < editor.text().size(); ++i) {
    const long cell = origin.column - 1 + static_cast<long>(i);
    const long line = origin.line - scrolled + cell / screen.columns();
    if (line < 1 || line > screen.windowLastLine()) continue;
    if (line != rowLine) {
      rowLine = line;
      row = screen.row(static_cast<int>(line));
    }
    const auto column = static_cast<std::size_t>(cell % screen.columns());
    require(row[column] == editor.text()[i], "the line's characters stand on the screen");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  Screen screen(1 + data[0] % 100, 2 + data[1] % 30);
  screen.setCursor(screen.windowLastLine() / 2 + 1, 1 + data[2] % (screen.columns() + 1));
  LineEditor editor(screen);
  const FakeCharacterSet utf8(FakeCharacterSet::Kind::kUtf8);
  KeyDecoder decoder(utf8);

  std::optional<Origin> origin;
  const auto begin = [&] {
    editor.start();
    origin = Origin{screen.line(), screen.column(), screen.scrollCount()};
  };
  begin();
  const auto feed = [&](const Key& key) {
    const LineEditor::Step step = editor.feed(key);
    checkLine(editor, screen, *origin);
    if (step == LineEditor::Step::kEnded || step == LineEditor::Step::kBreak) {
      editor.finish();
      checkLine(editor, screen, *origin);
      screen.lineEnd();
      begin();
    }
  };

  for (std::size_t i = 3; i < size; ++i) {
    if (data[i] == kWaitByte) {
      decoder.timedOut();
    } else {
      decoder.feed(data[i]);
    }
    while (const std::optional<Key> key = decoder.nextKey()) feed(*key);
  }
  decoder.timedOut();
  while (const std::optional<Key> key = decoder.nextKey()) feed(*key);
  editor.finish();
  checkLine(editor, screen, *origin);
  return 0;
}
