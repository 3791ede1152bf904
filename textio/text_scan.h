#ifndef RAVLIN_TEXTIO_TEXT_SCAN_H_
#define RAVLIN_TEXTIO_TEXT_SCAN_H_

// The scanner of a file that is read: its block of bytes from the host, the bytes taken one
// at a time up to the end or an end mark (1Ah), and the item scan and the line scan of the
// text file rules over them. The scans take ordinary bytes (neither NUL nor the end mark) a
// run at a time, located once per block.
//
// A file whose first line end is an LF that no CR comes before was written on Linux: in
// it every such LF reads as the CR LF of a DOS file, for lines and items alike. A file
// whose first line end is a CR reads by the DOS rules, byte for byte.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/run_time_error.h"

namespace ravlin {

class Host;
using HostHandle = int;

/// What ByteReader::take gives at the end of the file or at an end mark.
inline constexpr int kEndOfBytes = -1;
/// A value read (an item or a line) stays shorter than this many bytes.
inline constexpr std::size_t kLongestValue = 32767;

/// The block of a file being read, with what the scans need to know about its bytes.
struct ReadBlock {
  enum class LineEnds { kNotSeenYet, kDos, kLinux };

  std::vector<char> bytes;
  std::size_t count = 0;     // bytes the block holds
  std::size_t position = 0;  // next byte to take
  bool ended = false;        // the end or an end mark was met
  // The first end mark in the block (count when there is none): nothing behind it is
  // ever delivered, so it is looked for once per fetch.
  std::size_t mark = 0;
  // No NUL lies in [nulFrom, nul); nul is the first at or behind nulFrom, or count.
  std::size_t nulFrom = 0;
  std::size_t nul = 0;
  // What the file's first line end told; until it is seen, nothing needs telling.
  LineEnds lineEnds = LineEnds::kNotSeenYet;
  // The last byte fetched was a CR, so an LF that begins the next fetch follows it.
  bool fetchEndedInCr = false;
  // A Linux file's bytes as fetched, before each LF is read as CR LF.
  std::vector<char> fetched;
  // The block's CRs, located once per fetch so that the line scan finds a line's end
  // without a search of its own: bit i % 64 of crBits[i / 64] is set when byte i is one.
  std::vector<std::uint64_t> crBits;
};

/// The bytes of a file being read, fetched into its block as the scans need them. A
/// failed fetch raises its run-time error with the place of `site`.
class ByteReader {
 public:
  ByteReader(Host& host, ReadBlock& block, HostHandle handle, const CallSite& site);

  /// The next byte (0 to 255), or kEndOfBytes. An end mark is put back and ends the file,
  /// so neither it nor any byte behind it is ever delivered.
  int take();
  /// True when take() gives a byte without fetching: one lies before the block's end mark.
  static bool byteInBlock(const ReadBlock& in) { return !in.ended && in.position < in.mark; }
  /// Puts back the byte last taken; the block still holds it.
  void putBack() { --in_.position; }
  /// The unread bytes that hold neither NUL nor an end mark, from the next byte on; empty
  /// when the next byte is one of them or the block is used up (take() then goes on).
  std::string_view ordinaryBytes();
  /// The same as far as the block's NUL and end mark are located already; empty when
  /// they are not, so that the quick takes below leave the rest to the scans.
  std::string_view locatedOrdinaryBytes() const { return locatedOrdinaryBytes(in_); }
  static std::string_view locatedOrdinaryBytes(const ReadBlock& in) {
    if (in.ended || in.position < in.nulFrom || in.position > in.nul) return {};
    const std::size_t end = std::min(in.nul, in.mark);
    if (in.position >= end) return {};
    return std::string_view(in.bytes.data() + in.position, end - in.position);
  }
  /// Consumes `n` of the ordinary bytes.
  void skip(std::size_t n) { in_.position += n; }
  /// The common line, taken in one piece: ordinary bytes up to a CR that no LF comes
  /// before, all in the block with the byte behind the CR. Consumes it and its line end,
  /// and gives it; a view of no data (a null pointer, unlike an empty line's) when the
  /// line is any other. It needs no fetch, so it takes the block alone.
  static std::string_view wholeLine(ReadBlock& in) {
    const std::string_view run = locatedOrdinaryBytes(in);
    if (run.empty()) return {};
    const std::size_t cr = firstCrFrom(in, in.position) - in.position;
    if (cr + 1 >= run.size() || (cr > 0 && run[cr - 1] == '\n') || cr >= kLongestValue) {
      return {};
    }
    in.position += run[cr + 1] == '\n' ? cr + 2 : cr + 1;
    return run.substr(0, cr);
  }

 private:
  // The place of the first CR at or behind `from` (which lies in the block), or a place
  // at or behind the block's end.
  static std::size_t firstCrFrom(const ReadBlock& in, std::size_t from) {
    const std::size_t word = from / 64;
    const std::uint64_t here = in.crBits[word] >> (from % 64);
    if (here != 0) return from + static_cast<std::size_t>(std::countr_zero(here));
    for (std::size_t w = word + 1; 64 * w < in.count; ++w) {
      if (in.crBits[w] != 0) {
        return 64 * w + static_cast<std::size_t>(std::countr_zero(in.crBits[w]));
      }
    }
    return in.count;
  }

  bool fill();
  void locateBlockCrs();
  void tellLineEnds(std::size_t got);
  void readLinuxLineEnds(const std::vector<char>& fetched, std::size_t got);

  Host& host_;
  ReadBlock& in_;
  HostHandle handle_;
  const CallSite& site_;
};

/// Sets bit i % 64 of bits[i / 64] exactly where bytes[i] is a CR, for the `words` words of
/// 64 bytes at `bytes`, with the widest compare the processor has (chosen once, at the
/// first call; off x86, eight bytes at a time in a 64-bit word). The others do the same
/// with one way each: byte by byte, a 64-bit word at a time, SSE2, AVX2 (only on a
/// processor that has it).
void locateCrs(const char* bytes, std::size_t words, std::uint64_t* bits);
void locateCrsBytewise(const char* bytes, std::size_t words, std::uint64_t* bits);
void locateCrsWordwise(const char* bytes, std::size_t words, std::uint64_t* bits);
#if defined(__x86_64__) || defined(__i386__)
void locateCrsSse2(const char* bytes, std::size_t words, std::uint64_t* bits);
void locateCrsAvx2(const char* bytes, std::size_t words, std::uint64_t* bits);
#endif
enum class ItemKind { kString, kNumeric };

/// The item scan: gathers one item's text and consumes its delimiter. Raises
/// kInputPastEndOfFile when the end comes before the item, kIllegalFunctionCall when the
/// text reaches kLongestValue bytes.
std::string scanItem(ByteReader& in, ItemKind kind, const CallSite& site);

/// One line, without its line end, gathered in `line` (ByteReader::wholeLine takes the
/// common line first). Raises as scanItem does.
std::string_view scanLine(ByteReader& in, std::string& line, const CallSite& site);

}  // namespace ravlin

#endif  // RAVLIN_TEXTIO_TEXT_SCAN_H_
