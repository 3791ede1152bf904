/*
 * Keeps a libvterm terminal in memory, feeds it a program's output and reads the screen back.
 * Bytes given to feed run through the libvterm parser, which calls back into Impl before feed
 * returns, so answers, bells and the cursor's look are recorded there. Row text and the cursor's
 * position are not copied but asked of libvterm at each call. Lines and columns count from 1
 * outside and from 0 in libvterm, so the reading methods convert.
 */
#include "testing/virtual_terminal.h"

#include <vterm.h>

#include "testing/utf8.h"

namespace ravlin {

// Its address is the user pointer that libvterm hands to each callback, so it must not move while
// vt lives; the heap allocation behind impl_ sees to that.
struct VirtualTerminal::Impl {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  int columns = 0;
  int lines = 0;
  std::string answers;
  bool cursorVisible = true;
  CursorShape cursorShape = CursorShape::kBlock;
  int bells = 0;

  static void output(const char* bytes, size_t length, void* user) {
    static_cast<Impl*>(user)->answers.append(bytes, length);
  }

  // Returning 1 tells libvterm that the property is accepted, also for those not recorded here.
  static int setTermProp(VTermProp prop, VTermValue* value, void* user) {
    Impl& self = *static_cast<Impl*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE:
        self.cursorVisible = value->boolean != 0;
        break;
      case VTERM_PROP_CURSORSHAPE:
        if (value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE) {
          self.cursorShape = CursorShape::kUnderline;
        } else if (value->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT) {
          self.cursorShape = CursorShape::kBar;
        } else {
          self.cursorShape = CursorShape::kBlock;
        }
        break;
      default:
        break;
    }
    return 1;
  }

  static int bell(void* user) {
    ++static_cast<Impl*>(user)->bells;
    return 1;
  }
};

VirtualTerminal::VirtualTerminal(int columns, int lines) : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.columns = columns;
  d.lines = lines;
  // libvterm takes rows before columns, the reverse of this class.
  d.vt = vterm_new(lines, columns);
  vterm_set_utf8(d.vt, 1);
  vterm_output_set_callback(d.vt, &Impl::output, &d);
  d.screen = vterm_obtain_screen(d.vt);
  // libvterm keeps the pointer, not a copy, so the table must outlive every terminal; sharing it
  // is fine, as the user pointer tells them apart.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = &Impl::setTermProp;
    c.bell = &Impl::bell;
    return c;
  }();
  vterm_screen_set_callbacks(d.screen, &callbacks, &d);
  // Comes after the callbacks are set, so the properties that the reset sets reach Impl too.
  vterm_screen_reset(d.screen, 1);
}

VirtualTerminal::~VirtualTerminal() { vterm_free(impl_->vt); }

void VirtualTerminal::feed(std::string_view bytes) {
  if (!latin1_) {
    vterm_input_write(impl_->vt, bytes.data(), bytes.size());
    return;
  }
  // Each byte is the code point of its value (80h to 9Fh the C1 controls).
  std::string utf8;
  // Without the cast a signed char E9h would widen to FFFFFFE9h; with it the code is E9h, written
  // as C3h A9h.
  for (const char byte : bytes) appendUtf8(utf8, static_cast<unsigned char>(byte));
  vterm_input_write(impl_->vt, utf8.data(), utf8.size());
}

void VirtualTerminal::resize(int columns, int lines) {
  impl_->columns = columns;
  impl_->lines = lines;
  vterm_set_size(impl_->vt, lines, columns);
}

std::string VirtualTerminal::takeAnswers() {
  std::string taken;
  // The swap leaves the store empty, so no answer is given twice.
  taken.swap(impl_->answers);
  return taken;
}

int VirtualTerminal::columns() const { return impl_->columns; }

int VirtualTerminal::lines() const { return impl_->lines; }

// Blank cells are appended like others, but only a non-blank one moves `kept`. With A, a blank and
// B in the first three of ten columns, the text grows to 10 bytes and is cut to 3, "A B".
std::string VirtualTerminal::row(int line) const {
  std::string text;
  std::size_t kept = 0;  // the length up to the last non-blank
  for (int column = 0; column < impl_->columns; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(impl_->screen, VTermPos{line - 1, column}, &cell);
    if (cell.width == 0) continue;  // the right half of a wide character
    if (cell.chars[0] == 0) {
      text.push_back(' ');
      continue;
    }
    // A cell may hold a base character with combining marks; a zero ends them unless the array is
    // full.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      appendUtf8(text, cell.chars[i]);
    }
    if (!(cell.chars[0] == ' ' && cell.chars[1] == 0)) kept = text.size();
  }
  text.resize(kept);
  return text;
}

std::vector<std::string> VirtualTerminal::rows() const {
  std::vector<std::string> all;
  for (int line = 1; line <= impl_->lines; ++line) all.push_back(row(line));
  return all;
}

std::string VirtualTerminal::text() const {
  std::string all;
  for (int line = 1; line <= impl_->lines; ++line) all += row(line) + "\n";
  return all;
}

int VirtualTerminal::cursorLine() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &position);
  return position.row + 1;
}

int VirtualTerminal::cursorColumn() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &position);
  return position.col + 1;
}

bool VirtualTerminal::cursorVisible() const { return impl_->cursorVisible; }

VirtualTerminal::CursorShape VirtualTerminal::cursorShape() const { return impl_->cursorShape; }

int VirtualTerminal::bells() const { return impl_->bells; }

}  // namespace ravlin
