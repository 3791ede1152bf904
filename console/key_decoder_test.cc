#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "testing/fake_character_set.h"

namespace ravlin {
namespace {

// A readable name of a key, for the messages of failed checks.
std::string keyName(const Key& key) {
  static constexpr std::array<std::string_view, 25> kNames{
      "Character", "Enter", "Backspace", "Del",       "Right",    "Left",     "CtrlRight",
      "CtrlLeft",  "Home",  "End",       "CtrlEnd",   "CtrlHome", "Up",       "Down",
      "PgUp",      "PgDn",  "Ins",       "Esc",       "Tab",      "LineFeed", "Legend",
      "F",         "Break", "Unknown",   "EndOfInput"};
  std::string name(kNames[static_cast<std::size_t>(key.code)]);
  if (key.code == KeyCode::kCharacter) {
    static constexpr std::string_view kHex = "0123456789ABCDEF";
    name += ' ';
    name += kHex[key.byte >> 4];
    name += kHex[key.byte & 0x0F];
    name += 'h';
  } else if (key.code == KeyCode::kFunction) {
    name += std::to_string(key.function);
  }
  return name;
}

Key k(KeyCode code) { return Key::of(code); }
Key ch(char byte) { return Key::character(static_cast<unsigned char>(byte)); }
Key fn(int number) { return Key::functionKey(number); }

std::string names(const std::vector<Key>& keys) {
  std::string text;
  for (const Key& key : keys) {
    if (!text.empty()) text += ", ";
    text += keyName(key);
  }
  return text;
}

// Feeds each chunk as the terminal reader does: bytes that arrive together, then, when a
// sequence is still open, the timed-out event of the short wait.
std::vector<Key> decode(const std::vector<std::string>& chunks,
                        FakeCharacterSet::Kind set = FakeCharacterSet::Kind::kAscii) {
  const FakeCharacterSet characters(set);
  KeyDecoder decoder(characters);
  std::vector<Key> keys;
  for (const std::string& chunk : chunks) {
    for (const char byte : chunk) decoder.feed(static_cast<unsigned char>(byte));
    if (decoder.inSequence()) decoder.timedOut();
    while (const std::optional<Key> key = decoder.nextKey()) keys.push_back(*key);
  }
  return keys;
}

struct DecoderCase {
  std::vector<std::string> chunks;
  std::vector<Key> expected;
};

TEST(KeyDecoderTest, DecodesTerminalSequences) {
  const DecoderCase cases[] = {
      // Cursor keys, CSI and SS3 forms.
      {{"\x1b[A"}, {k(KeyCode::kUp)}},
      {{"\x1b[B"}, {k(KeyCode::kDown)}},
      {{"\x1b[C"}, {k(KeyCode::kRight)}},
      {{"\x1b[D"}, {k(KeyCode::kLeft)}},
      {{"\x1bOA"}, {k(KeyCode::kUp)}},
      {{"\x1bOB"}, {k(KeyCode::kDown)}},
      // Ctrl with the arrows, Home and End.
      {{"\x1b[1;5C"}, {k(KeyCode::kCtrlRight)}},
      {{"\x1b[1;5D"}, {k(KeyCode::kCtrlLeft)}},
      {{"\x1bO5C"}, {k(KeyCode::kCtrlRight)}},
      {{"\x1b[1;5F"}, {k(KeyCode::kCtrlEnd)}},
      {{"\x1b[1;5H"}, {k(KeyCode::kCtrlHome)}},
      {{"\x1b[4;5~"}, {k(KeyCode::kCtrlEnd)}},
      {{"\x1b[1;5~"}, {k(KeyCode::kCtrlHome)}},
      // Home and End in all their forms.
      {{"\x1b[H"}, {k(KeyCode::kHome)}},
      {{"\x1b[F"}, {k(KeyCode::kEnd)}},
      {{"\x1bOH"}, {k(KeyCode::kHome)}},
      {{"\x1bOF"}, {k(KeyCode::kEnd)}},
      {{"\x1b[1~"}, {k(KeyCode::kHome)}},
      {{"\x1b[7~"}, {k(KeyCode::kHome)}},
      {{"\x1b[4~"}, {k(KeyCode::kEnd)}},
      {{"\x1b[8~"}, {k(KeyCode::kEnd)}},
      // The VT220 editing keypad.
      {{"\x1b[2~"}, {k(KeyCode::kIns)}},
      {{"\x1b[3~"}, {k(KeyCode::kDel)}},
      {{"\x1b[5~"}, {k(KeyCode::kPgUp)}},
      {{"\x1b[6~"}, {k(KeyCode::kPgDn)}},
      // Function keys.
      {{"\x1bOP"}, {fn(1)}},
      {{"\x1bOQ"}, {fn(2)}},
      {{"\x1bOR"}, {fn(3)}},
      {{"\x1bOS"}, {fn(4)}},
      {{"\x1b[11~"}, {fn(1)}},
      {{"\x1b[12~"}, {fn(2)}},
      {{"\x1b[13~"}, {fn(3)}},
      {{"\x1b[14~"}, {fn(4)}},
      {{"\x1b[15~"}, {fn(5)}},
      {{"\x1b[17~"}, {fn(6)}},
      {{"\x1b[18~"}, {fn(7)}},
      {{"\x1b[19~"}, {fn(8)}},
      {{"\x1b[20~"}, {fn(9)}},
      {{"\x1b[21~"}, {fn(10)}},
      {{"\x1b[23~"}, {fn(11)}},
      {{"\x1b[24~"}, {fn(12)}},
      {{"\x1b[1;2P"}, {fn(1)}},
      {{"\x1b[[A"}, {fn(1)}},
      {{"\x1b[[E"}, {fn(5)}},
      // Shift is tolerated; Ctrl+Shift still counts as Ctrl; with Alt a key is the bell's.
      {{"\x1b[1;2C"}, {k(KeyCode::kRight)}},
      {{"\x1b[1;3D"}, {k(KeyCode::kUnknown)}},
      {{"\x1b[1;6C"}, {k(KeyCode::kCtrlRight)}},
      {{"\x1b[1;8D"}, {k(KeyCode::kUnknown)}},
      {{"\x1b[3;2~"}, {k(KeyCode::kDel)}},
      {{"\x1b[15;4~"}, {k(KeyCode::kUnknown)}},
      {{"\x1b[24;7~"}, {k(KeyCode::kUnknown)}},
      // Sequences that name no key sound the bell, and nothing of them is typed.
      {{"\x1b[16~"}, {k(KeyCode::kUnknown)}},
      {{"\x1b[30~"}, {k(KeyCode::kUnknown)}},
      {{"\x1b[1;5^"}, {k(KeyCode::kUnknown)}},
      {{"\x1b[1;9C"}, {k(KeyCode::kUnknown)}},
      {{"\x1b[2C"}, {k(KeyCode::kUnknown)}},
      {{"\x1b[Z"}, {k(KeyCode::kUnknown)}},
      {{"\x1b[?1;2c"}, {k(KeyCode::kUnknown)}},
      {{"\x1b[1;2;3C"}, {k(KeyCode::kUnknown)}},
      {{"\x1b[1 C"}, {k(KeyCode::kUnknown)}},
      {{"\x1b[11111111111111111111~"}, {k(KeyCode::kUnknown)}},
      {{"\x1bOx"}, {k(KeyCode::kUnknown)}},
      // Keys after a sequence are read normally.
      {{"\x1b[Dab\x1b[3~c"}, {k(KeyCode::kLeft), ch('a'), ch('b'), k(KeyCode::kDel), ch('c')}},
  };
  for (const DecoderCase& c : cases) {
    SCOPED_TRACE(names(c.expected));
    EXPECT_EQ(names(decode(c.chunks)), names(c.expected));
  }
}

// What each of the common terminals sends for the keys of line entry, in the normal
// cursor mode that the program leaves the terminal in.
TEST(KeyDecoderTest, DecodesTheKeysOfEachCommonTerminal) {
  struct TerminalKey {
    const char* sequence;
    Key expected;
  };
  struct TerminalCase {
    const char* terminal;
    std::vector<TerminalKey> keys;
  };
  const Key up = k(KeyCode::kUp), down = k(KeyCode::kDown), left = k(KeyCode::kLeft),
            right = k(KeyCode::kRight), ctrlLeft = k(KeyCode::kCtrlLeft),
            ctrlRight = k(KeyCode::kCtrlRight), home = k(KeyCode::kHome), end = k(KeyCode::kEnd),
            ctrlHome = k(KeyCode::kCtrlHome), ctrlEnd = k(KeyCode::kCtrlEnd),
            ins = k(KeyCode::kIns), del = k(KeyCode::kDel), pgUp = k(KeyCode::kPgUp),
            pgDn = k(KeyCode::kPgDn);
  const TerminalCase cases[] = {
      {"xterm and VTE",
       {{"\x1b[A", up},
        {"\x1b[B", down},
        {"\x1b[C", right},
        {"\x1b[D", left},
        {"\x1b[1;5C", ctrlRight},
        {"\x1b[1;5D", ctrlLeft},
        {"\x1b[1;2C", right},
        {"\x1b[1;3D", k(KeyCode::kUnknown)},
        {"\x1b[H", home},
        {"\x1b[F", end},
        {"\x1bOH", home},
        {"\x1bOF", end},
        {"\x1b[1;5H", ctrlHome},
        {"\x1b[1;5F", ctrlEnd},
        {"\x1b[2~", ins},
        {"\x1b[3~", del},
        {"\x1b[3;5~", del},
        {"\x1b[5~", pgUp},
        {"\x1b[6~", pgDn},
        {"\x1bOP", fn(1)},
        {"\x1bOS", fn(4)},
        {"\x1b[15~", fn(5)},
        {"\x1b[24~", fn(12)},
        {"\x1b[1;2P", fn(1)},
        {"\x1b[1;5S", fn(4)},
        {"\x1b[15;2~", fn(5)},
        {"\x1bOM", k(KeyCode::kEnter)}}},
      {"rxvt",
       {{"\x1b[A", up},        {"\x1b[D", left},     {"\x1bOd", ctrlLeft}, {"\x1bOc", ctrlRight},
        {"\x1bOa", up},        {"\x1bOb", down},     {"\x1b[a", up},       {"\x1b[b", down},
        {"\x1b[c", right},     {"\x1b[d", left},     {"\x1b[7~", home},    {"\x1b[8~", end},
        {"\x1b[7^", ctrlHome}, {"\x1b[8^", ctrlEnd}, {"\x1b[7$", home},    {"\x1b[8$", end},
        {"\x1b[7@", ctrlHome}, {"\x1b[8@", ctrlEnd}, {"\x1b[2^", ins},     {"\x1b[3^", del},
        {"\x1b[3$", del},      {"\x1b[5^", pgUp},    {"\x1b[6$", pgDn},    {"\x1b[11~", fn(1)},
        {"\x1b[14~", fn(4)},   {"\x1b[11^", fn(1)},  {"\x1b[23$", fn(11)}, {"\x1b[24@", fn(12)},
        {"\x1b[25~", fn(3)},   {"\x1b[34~", fn(10)}}},
      {"PuTTY",
       {{"\x1b[A", up},
        {"\x1b[C", right},
        {"\x1b[D", left},
        {"\x1bOD", ctrlLeft},
        {"\x1bOC", ctrlRight},
        {"\x1bOA", up},
        {"\x1bOB", down},
        {"\x1b[1~", home},
        {"\x1b[4~", end},
        {"\x1b[2~", ins},
        {"\x1b[3~", del},
        {"\x1b[5~", pgUp},
        {"\x1b[6~", pgDn},
        {"\x1b[11~", fn(1)},
        {"\x1b[15~", fn(5)},
        {"\x1b[[A", fn(1)}}},
      {"the Linux console",
       {{"\x1b[C", right},
        {"\x1b[D", left},
        {"\x1b[1~", home},
        {"\x1b[4~", end},
        {"\x1b[2~", ins},
        {"\x1b[3~", del},
        {"\x1b[5~", pgUp},
        {"\x1b[6~", pgDn},
        {"\x1b[[A", fn(1)},
        {"\x1b[[B", fn(2)},
        {"\x1b[[C", fn(3)},
        {"\x1b[[D", fn(4)},
        {"\x1b[[E", fn(5)},
        {"\x1b[17~", fn(6)},
        {"\x1b[24~", fn(12)},
        {"\x1b[25~", fn(3)}}},
      {"tmux and screen",
       {{"\x1b[C", right},
        {"\x1b[D", left},
        {"\x1b[1;5C", ctrlRight},
        {"\x1b[1;5D", ctrlLeft},
        {"\x1b[1~", home},
        {"\x1b[4~", end},
        {"\x1b[1;5H", ctrlHome},
        {"\x1b[1;5F", ctrlEnd},
        {"\x1b[2~", ins},
        {"\x1b[3~", del},
        {"\x1bOP", fn(1)},
        {"\x1b[24~", fn(12)}}},
  };
  for (const TerminalCase& c : cases) {
    for (const TerminalKey& key : c.keys) {
      SCOPED_TRACE(std::string(c.terminal) + ": " +
                   testing::PrintToString(std::string(key.sequence)));
      // Alone, and between characters typed around it.
      EXPECT_EQ(names(decode({key.sequence})), names({key.expected}));
      EXPECT_EQ(names(decode({std::string("a") + key.sequence + "b"})),
                names({ch('a'), key.expected, ch('b')}));
    }
  }
}

TEST(KeyDecoderTest, TellsLoneEscFromSequenceByTimeout) {
  const DecoderCase cases[] = {
      {{"\x1b"}, {k(KeyCode::kEsc)}},
      {{"\x1b", "a"}, {k(KeyCode::kEsc), ch('a')}},
      {{"\x1b", "[A"}, {k(KeyCode::kEsc), ch('['), ch('A')}},
      {{"\x1b", "\r"}, {k(KeyCode::kEsc), k(KeyCode::kEnter)}},
      {{"\x1b", "\x1b"}, {k(KeyCode::kEsc), k(KeyCode::kEsc)}},
      // A sequence cut short by the wait sounds the bell; what follows is read afresh.
      {{"\x1b[", "A"}, {k(KeyCode::kUnknown), ch('A')}},
      {{"\x1b[1;5", "C"}, {k(KeyCode::kUnknown), ch('C')}},
      {{"\x1bO", "P"}, {k(KeyCode::kUnknown), ch('P')}},
      // A control byte breaks a sequence off and acts as itself.
      {{"\x1b[1\r"}, {k(KeyCode::kUnknown), k(KeyCode::kEnter)}},
      {{"\x1b[\x1b[B"}, {k(KeyCode::kUnknown), k(KeyCode::kDown)}},
  };
  for (const DecoderCase& c : cases) {
    SCOPED_TRACE(names(c.expected));
    EXPECT_EQ(names(decode(c.chunks)), names(c.expected));
  }
}

// Esc with a key behind it, as a terminal sends the key with Alt, is one key that only
// sounds the bell: it neither ends nor clears nor edits the line. The break stays the break.
TEST(KeyDecoderTest, EveryAltKeyIsOneUnknownKey) {
  const Key bell = k(KeyCode::kUnknown);
  const DecoderCase cases[] = {
      {{"\x1bx"}, {bell}},
      {{"\x1bX"}, {bell}},
      {{"\x1b\r"}, {bell}},    // Alt+Enter
      {{"\x1b\x7f"}, {bell}},  // Alt+Backspace
      {{"\x1b\x08"}, {bell}},
      {{"\x1b\t"}, {bell}},  // Alt+Tab
      {{"\x1b\n"}, {bell}},
      {{"\x1b\x15"}, {bell}},
      {{"\x1b\x0b"}, {bell}},
      {{"\x1b\x1b"}, {bell}},     // Alt+Esc
      {{"\x1b\x1b[A"}, {bell}},   // Alt+Up as rxvt sends it
      {{"\x1b\x1b[3~"}, {bell}},  // Alt+Del
      {{"\x1b["}, {bell}},        // Alt+[
      {{"\x1bO"}, {bell}},        // Alt+O
      {{"\x1b\x1b\x1b"}, {bell, k(KeyCode::kEsc)}},
      {{"\x1b\x03"}, {k(KeyCode::kBreak)}},
      {{"\x1b\rab"}, {bell, ch('a'), ch('b')}},
      {{"\x1b\x7f\x7f"}, {bell, k(KeyCode::kBackspace)}},
  };
  for (const DecoderCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.chunks));
    EXPECT_EQ(names(decode(c.chunks)), names(c.expected));
  }
}

TEST(KeyDecoderTest, WaitsOnlyInsideSequence) {
  const FakeCharacterSet ascii(FakeCharacterSet::Kind::kAscii);
  KeyDecoder decoder(ascii);
  decoder.feed('a');
  EXPECT_FALSE(decoder.inSequence());
  decoder.feed(0x1B);
  EXPECT_TRUE(decoder.inSequence());
  decoder.feed('[');
  decoder.feed('3');
  EXPECT_TRUE(decoder.inSequence());
  decoder.feed('~');
  EXPECT_FALSE(decoder.inSequence());
  EXPECT_EQ(decoder.nextKey(), ch('a'));
  EXPECT_EQ(decoder.nextKey(), k(KeyCode::kDel));
  EXPECT_EQ(decoder.nextKey(), std::nullopt);
}

TEST(KeyDecoderTest, MapsTerminalBackspaceAndControlBytes) {
  const DecoderCase cases[] = {
      {{"\x7f"}, {k(KeyCode::kBackspace)}},
      {{"\x08"}, {k(KeyCode::kBackspace)}},
      {{"\r"}, {k(KeyCode::kEnter)}},
      {{"\n"}, {k(KeyCode::kLineFeed)}},
      {{"\x03"}, {k(KeyCode::kBreak)}},
      {{"\t"}, {k(KeyCode::kTab)}},
      {{"\x0b\x0e\x05"}, {k(KeyCode::kHome), k(KeyCode::kEnd), k(KeyCode::kCtrlEnd)}},
  };
  for (const DecoderCase& c : cases) {
    SCOPED_TRACE(names(c.expected));
    EXPECT_EQ(names(decode(c.chunks)), names(c.expected));
  }
}

// A typed character of the terminal's character set enters as the code page 437 byte of
// its glyph; one the code page lacks, and bytes that make no character of the set, ring
// the bell, and what follows them is read afresh.
TEST(KeyDecoderTest, EntersCharactersOfTheCharacterSetAsCodePageBytes) {
  using Kind = FakeCharacterSet::Kind;
  struct CharacterCase {
    Kind set;
    std::vector<std::string> chunks;
    std::vector<Key> expected;
  };
  const Key bell = k(KeyCode::kUnknown);
  const CharacterCase cases[] = {
      // UTF-8: é ü Ü ░ █ α, the euro sign (not in the code page), a character in pieces.
      {Kind::kUtf8, {"\xc3\xa9\xc3\xbc\xc3\x9c"}, {ch('\x82'), ch('\x81'), ch('\x9a')}},
      {Kind::kUtf8, {"\xe2\x96\x91\xe2\x96\x88\xce\xb1"}, {ch('\xb0'), ch('\xdb'), ch('\xe0')}},
      {Kind::kUtf8, {"\xe2\x82\xac"}, {bell}},
      {Kind::kUtf8, {"\xc3", "\xa9"}, {bell, bell}},
      {Kind::kUtf8,
       {"a\xc3\xa9"
        "b"},
       {ch('a'), ch('\x82'), ch('b')}},
      // Broken or overlong forms: the bell, then the breaking byte as itself.
      {Kind::kUtf8,
       {"\xc3"
        "a"},
       {bell, ch('a')}},
      {Kind::kUtf8, {"\xe2\x82\r"}, {bell, k(KeyCode::kEnter)}},
      {Kind::kUtf8, {"\xc0\xa9"}, {bell, bell}},
      {Kind::kUtf8, {"\xe0\x80\xa9"}, {bell, bell, bell}},
      {Kind::kUtf8, {"\xc3\xc3\xa9"}, {bell, ch('\x82')}},
      {Kind::kUtf8, {"\xc2\x85"}, {bell}},  // a control character of Unicode
      // ISO-8859-1: é ü Ü as one byte each; the soft hyphen has no glyph.
      {Kind::kLatin1, {"\xe9\xfc\xdc"}, {ch('\x82'), ch('\x81'), ch('\x9a')}},
      {Kind::kLatin1, {"\xb0\xa0\xad"}, {ch('\xf8'), ch('\xff'), bell}},
      // ASCII, the C locale's: every byte from 80h up rings the bell; é as UTF-8 twice.
      {Kind::kAscii, {"\xe9"}, {bell}},
      {Kind::kAscii, {"\xc3\xa9"}, {bell, bell}},
      {Kind::kAscii,
       {"\x80\xff"
        "a"},
       {bell, bell, ch('a')}},
  };
  for (const CharacterCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.chunks));
    EXPECT_EQ(names(decode(c.chunks, c.set)), names(c.expected));
  }
}

TEST(KeyOfByteTest, GivesEveryControlByteItsEditingKey) {
  struct ByteCase {
    unsigned char byte;
    Key expected;
  };
  const ByteCase cases[] = {
      {0x00, k(KeyCode::kUnknown)},
      {0x01, ch('\x01')},
      {0x02, k(KeyCode::kCtrlLeft)},
      {0x03, k(KeyCode::kBreak)},
      {0x04, ch('\x04')},
      {0x05, k(KeyCode::kCtrlEnd)},
      {0x06, k(KeyCode::kCtrlRight)},
      {0x07, k(KeyCode::kUnknown)},
      {0x08, k(KeyCode::kBackspace)},
      {0x09, k(KeyCode::kTab)},
      {0x0A, k(KeyCode::kLineFeed)},
      {0x0B, k(KeyCode::kHome)},
      {0x0C, k(KeyCode::kUnknown)},
      {0x0D, k(KeyCode::kEnter)},
      {0x0E, k(KeyCode::kEnd)},
      {0x0F, ch('\x0f')},
      {0x10, ch('\x10')},
      {0x11, ch('\x11')},
      {0x12, k(KeyCode::kIns)},
      {0x13, ch('\x13')},
      {0x14, k(KeyCode::kLegend)},
      {0x15, k(KeyCode::kEsc)},
      {0x16, ch('\x16')},
      {0x17, ch('\x17')},
      {0x18, ch('\x18')},
      {0x19, ch('\x19')},
      {0x1A, ch('\x1a')},
      {0x1B, k(KeyCode::kEsc)},
      {0x1C, k(KeyCode::kRight)},
      {0x1D, k(KeyCode::kLeft)},
      {0x1E, k(KeyCode::kUnknown)},
      {0x1F, k(KeyCode::kUnknown)},
      {0x20, ch(' ')},
      {0x7F, ch('\x7f')},
      {0xFF, ch('\xff')},
  };
  for (const ByteCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(keyName(keyOfByte(c.byte)), keyName(c.expected));
  }
}

TEST(RedirectedKeysTest, CountsEachLineEndOnce) {
  struct RedirectedCase {
    std::string bytes;
    std::vector<Key> expected;
  };
  const Key enter = k(KeyCode::kEnter);
  const RedirectedCase cases[] = {
      {"ab\r\ncd\r\n", {ch('a'), ch('b'), enter, ch('c'), ch('d'), enter}},
      {"ab\ncd\n", {ch('a'), ch('b'), enter, ch('c'), ch('d'), enter}},
      {"ab\rcd\r", {ch('a'), ch('b'), enter, ch('c'), ch('d'), enter}},
      {"\r\n\r\n", {enter, enter}},
      {"\n\n", {enter, enter}},
      {"\r\r\n", {enter, enter}},
      {"\n\r", {enter, enter}},
      // Bytes are keys as typed: no Backspace for 7Fh, no sequences behind Esc.
      {"\x7f\x1b[A", {ch('\x7f'), k(KeyCode::kEsc), ch('['), ch('A')}},
      {"x\x08\x03", {ch('x'), k(KeyCode::kBackspace), k(KeyCode::kBreak)}},
  };
  for (const RedirectedCase& c : cases) {
    SCOPED_TRACE(names(c.expected));
    RedirectedKeys reader;
    std::vector<Key> keys;
    for (const char byte : c.bytes) {
      if (const std::optional<Key> key = reader.feed(static_cast<unsigned char>(byte))) {
        keys.push_back(*key);
      }
    }
    EXPECT_EQ(names(keys), names(c.expected));
  }
}

// One reader serves every line of the run: an LF that follows the CR which ended the line
// before is swallowed, and only that LF.
TEST(RedirectedKeysTest, SwallowsTheLineFeedBehindTheCarriageReturnOfTheLineBefore) {
  RedirectedKeys reader;
  EXPECT_EQ(reader.feed('a'), Key::character('a'));
  EXPECT_EQ(reader.feed('\r'), Key::of(KeyCode::kEnter));  // the first line ends
  EXPECT_EQ(reader.feed('\n'), std::nullopt);              // the next begins with its LF
  EXPECT_EQ(reader.feed('\n'), Key::of(KeyCode::kEnter));
  EXPECT_EQ(reader.feed('\r'), Key::of(KeyCode::kEnter));
  EXPECT_EQ(reader.feed('b'), Key::character('b'));
  EXPECT_EQ(reader.feed('\n'), Key::of(KeyCode::kEnter)) << "an LF after a key ends a line";
}

}  // namespace
}  // namespace ravlin
