#include "textio/text_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "platform/host.h"
#include "textio/host_errors.h"
#include "textio/text_file.h"

namespace ravlin {
namespace {

constexpr char kEndMark = 0x1A;
constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;

// Appends a byte to a value being gathered; a value stays shorter than 32767 bytes.
void gather(std::string& text, int byte, const CallSite& site) {
  text.push_back(static_cast<char>(byte));
  if (text.size() >= kLongestValue) raiseError(error::kIllegalFunctionCall, site);
}

// Gathers the first `n` of the ordinary bytes at once, consuming them. When the value
// reaches its longest length on the way, only the bytes up to that one are consumed, as
// byte by byte, and 5 is raised.
void gatherRun(std::string& text, ByteReader& in, std::string_view run, std::size_t n,
               const CallSite& site) {
  const std::size_t room = kLongestValue - text.size();
  const std::size_t taken = std::min(n, room);
  text.append(run.data(), taken);
  in.skip(taken);
  if (taken == room) raiseError(error::kIllegalFunctionCall, site);
}

// Bytes that end a run of an unquoted string item's text.
bool endsItemRun(char c) { return c == ',' || c == kCr || c == kLf; }

}  // namespace

void locateCrsBytewise(const char* bytes, std::size_t words, std::uint64_t* bits) {
  for (std::size_t word = 0; word < words; ++word, bytes += 64) {
    std::uint64_t found = 0;
    for (int i = 0; i < 64; ++i) found |= static_cast<std::uint64_t>(bytes[i] == kCr) << i;
    bits[word] = found;
  }
}

// Eight bytes at a time in a 64-bit register. Each byte's high bit is set exactly where the
// byte XOR CR is zero: the low seven bits plus 7Fh carry into the high bit unless they are
// all zero, and that add never carries into the next byte, so no byte's result disturbs
// another's. A multiply then gathers the eight high bits into the top byte, byte k to bit
// 56 + k; the partial products below bit 56 sum to less than 2^56, so none carries into it.
void locateCrsWordwise(const char* bytes, std::size_t words, std::uint64_t* bits) {
  constexpr std::uint64_t kCrs = 0x0D0D0D0D0D0D0D0Dull;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t kGather = 0x0102040810204080ull;
  for (std::size_t word = 0; word < words; ++word, bytes += 64) {
    std::uint64_t found = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      std::uint64_t eight;
      std::memcpy(&eight, bytes + 8 * i, sizeof eight);
      if constexpr (std::endian::native == std::endian::big) eight = __builtin_bswap64(eight);
      const std::uint64_t differ = eight ^ kCrs;
      const std::uint64_t zero = ~(((differ & kLow7) + kLow7) | differ | kLow7);
      found |= ((zero >> 7) * kGather >> 56) << (8 * i);
    }
    bits[word] = found;
  }
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx2")]] void locateCrsAvx2(const char* bytes, std::size_t words,
                                           std::uint64_t* bits) {
  const __m256i cr = _mm256_set1_epi8(kCr);
  for (std::size_t word = 0; word < words; ++word, bytes += 64) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
    const auto lowBits =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, cr)));
    const auto highBits =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, cr)));
    bits[word] = static_cast<std::uint64_t>(highBits) << 32 | lowBits;
  }
}

[[gnu::target("sse2")]] void locateCrsSse2(const char* bytes, std::size_t words,
                                           std::uint64_t* bits) {
  const __m128i cr = _mm_set1_epi8(kCr);
  for (std::size_t word = 0; word < words; ++word, bytes += 64) {
    std::uint64_t found = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
      found |= static_cast<std::uint64_t>(
                   static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, cr))))
               << (16 * i);
    }
    bits[word] = found;
  }
}
#endif

void locateCrs(const char* bytes, std::size_t words, std::uint64_t* bits) {
#if (defined(__x86_64__) || defined(__i386__)) && !defined(RAVLIN_PORTABLE_LINE_SCAN)
  // The widest compare the processor has: AVX2 on most x86 ones, SSE2 on all x86-64 ones.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  static const bool sse2 = __builtin_cpu_supports("sse2");
  if (avx2) return locateCrsAvx2(bytes, words, bits);
  if (sse2) return locateCrsSse2(bytes, words, bits);
#endif
  // Any other processor (and a build that asks for the portable way): eight bytes a step.
  locateCrsWordwise(bytes, words, bits);
}

ByteReader::ByteReader(Host& host, ReadBlock& block, HostHandle handle, const CallSite& site)
    : host_(host), in_(block), handle_(handle), site_(site) {}

int ByteReader::take() {
  if (in_.ended) return kEndOfBytes;
  if (in_.position == in_.count && !fill()) return kEndOfBytes;
  const char byte = in_.bytes[in_.position++];
  if (byte == kEndMark) {
    --in_.position;
    in_.ended = true;
    return kEndOfBytes;
  }
  return static_cast<unsigned char>(byte);
}

std::string_view ByteReader::ordinaryBytes() {
  if (in_.ended) return {};
  if (in_.position < in_.nulFrom || in_.position > in_.nul) {
    const char* from = in_.bytes.data() + in_.position;
    const void* found = std::memchr(from, 0, in_.count - in_.position);
    in_.nulFrom = in_.position;
    in_.nul = found ? static_cast<std::size_t>(static_cast<const char*>(found) - in_.bytes.data())
                    : in_.count;
  }
  return locatedOrdinaryBytes();
}

bool ByteReader::fill() {
  const bool linux = in_.lineEnds == ReadBlock::LineEnds::kLinux;
  std::vector<char>& into = linux ? in_.fetched : in_.bytes;
  if (linux && into.size() < in_.bytes.size() / 2) into.resize(in_.bytes.size() / 2);
  std::size_t got = 0;
  if (HostError e = host_.read(handle_, into.data(), linux ? into.size() : in_.bytes.size(), got)) {
    raiseHostFailure(e, HostStep::kTransfer, site_);
  }
  in_.position = 0;
  in_.count = got;
  if (in_.lineEnds == ReadBlock::LineEnds::kNotSeenYet) tellLineEnds(got);
  if (in_.lineEnds == ReadBlock::LineEnds::kLinux) {
    readLinuxLineEnds(in_.fetched, got);
    if (got > 0) in_.fetchEndedInCr = in_.fetched[got - 1] == kCr;
  }
  const void* mark = std::memchr(in_.bytes.data(), kEndMark, in_.count);
  in_.mark = mark ? static_cast<std::size_t>(static_cast<const char*>(mark) - in_.bytes.data())
                  : in_.count;
  in_.nulFrom = 1;  // looked for when first asked
  in_.nul = 0;
  locateBlockCrs();
  if (got == 0) in_.ended = true;
  return got != 0;
}

void ByteReader::locateBlockCrs() {
  const std::size_t words = (in_.count + 63) / 64;
  if (in_.crBits.size() < words) in_.crBits.resize(words);
  const char* bytes = in_.bytes.data();
  const std::size_t whole = in_.count / 64;
  locateCrs(bytes, whole, in_.crBits.data());
  if (whole < words) {  // the last bytes, as a word padded with NULs
    char last[64] = {};
    std::memcpy(last, bytes + 64 * whole, in_.count - 64 * whole);
    locateCrsBytewise(last, 1, &in_.crBits[whole]);
  }
}

// The first CR or LF of the file, before any end mark, tells its line ends. A block that
// becomes a Linux one is read from its start again, as fetched.
void ByteReader::tellLineEnds(std::size_t got) {
  for (std::size_t i = 0; i < got; ++i) {
    const char byte = in_.bytes[i];
    if (byte == kEndMark) return;
    if (byte == kCr) {
      in_.lineEnds = ReadBlock::LineEnds::kDos;
      return;
    }
    if (byte == kLf) {
      in_.lineEnds = ReadBlock::LineEnds::kLinux;
      in_.fetched.assign(in_.bytes.begin(), in_.bytes.begin() + static_cast<std::ptrdiff_t>(got));
      return;
    }
  }
}

// Every LF that no CR comes before becomes CR LF, so that the DOS rules read the file.
void ByteReader::readLinuxLineEnds(const std::vector<char>& fetched, std::size_t got) {
  if (in_.bytes.size() < 2 * got) in_.bytes.resize(2 * got);
  char* out = in_.bytes.data();
  bool afterCr = in_.fetchEndedInCr;
  for (std::size_t i = 0; i < got; ++i) {
    const char byte = fetched[i];
    if (byte == kLf && !afterCr) *out++ = kCr;
    *out++ = byte;
    afterCr = byte == kCr;
  }
  in_.count = static_cast<std::size_t>(out - in_.bytes.data());
}

// The item scan: gathers one item's text and consumes its delimiter.
std::string scanItem(ByteReader& in, ItemKind kind, const CallSite& site) {
  const bool numeric = kind == ItemKind::kNumeric;
  int c;
  do {
    c = in.take();
  } while (c == ' ');
  if (c == kEndOfBytes) raiseError(error::kInputPastEndOfFile, site);

  std::string text;
  bool afterDelimiter = false;  // behind a closing quote or a blank delimiter
  if (!numeric && c == '"') {
    text.push_back('"');
    for (;;) {
      const std::string_view run = in.ordinaryBytes();
      const std::size_t quote = run.find('"');
      const std::size_t n = quote == std::string_view::npos ? run.size() : quote;
      if (n > 0) gatherRun(text, in, run, n, site);
      c = in.take();
      if (c == kEndOfBytes || c == '"') break;
      if (c != 0) gather(text, c, site);
    }
    if (c == kEndOfBytes) return text;
    afterDelimiter = true;
  } else {
    bool afterLf = false;
    in.putBack();
    for (;;) {
      if (!numeric) {
        // The bytes that simply go into the text, taken a run at a time.
        const std::string_view run = in.ordinaryBytes();
        std::size_t n = 0;
        while (n < run.size() && !endsItemRun(run[n])) ++n;
        if (n > 0) {
          afterLf = false;
          gatherRun(text, in, run, n, site);
        }
      }
      c = in.take();
      if (c == kEndOfBytes || c == ',') return text;
      if (numeric && c == ' ') {
        afterDelimiter = true;
        break;
      }
      if (c == kCr) {
        if (!afterLf) break;
        afterLf = false;  // a CR behind LF bytes is dropped and does not end the item
        continue;
      }
      if (c == 0) continue;
      if (c == kLf) {
        afterLf = true;
        if (numeric) gather(text, c, site);
        continue;
      }
      afterLf = false;
      gather(text, c, site);
    }
  }

  if (afterDelimiter) {
    do {
      c = in.take();
    } while (c == ' ');
    if (c == kEndOfBytes || c == ',') return text;
    if (c != kCr) {
      in.putBack();
      return text;
    }
  }
  // Behind a CR: an LF is part of the line end.
  c = in.take();
  if (c != kEndOfBytes && c != kLf) in.putBack();
  return text;
}

std::string_view scanLine(ByteReader& in, std::string& line, const CallSite& site) {
  int c = in.take();
  if (c == kEndOfBytes) raiseError(error::kInputPastEndOfFile, site);
  in.putBack();
  line.clear();
  bool afterLf = false;
  for (;;) {
    // A run of ordinary bytes up to the CR that ends the line; a CR directly behind
    // an LF stays in the line.
    const std::string_view run = in.ordinaryBytes();
    std::size_t end = 0;
    bool atLineEnd = false;
    while (end < run.size()) {
      const void* found = std::memchr(run.data() + end, kCr, run.size() - end);
      if (!found) {
        end = run.size();
        break;
      }
      const std::size_t cr = static_cast<std::size_t>(static_cast<const char*>(found) - run.data());
      if (!(cr == 0 ? afterLf : run[cr - 1] == kLf)) {
        end = cr;
        atLineEnd = true;
        break;
      }
      end = cr + 1;
    }
    if (end > 0) {
      gatherRun(line, in, run, end, site);
      afterLf = run[end - 1] == kLf;
    }
    if (!atLineEnd) {
      // A NUL, the end mark, or the end of the block: one byte at a time.
      c = in.take();
      if (c == kEndOfBytes) return line;
      if (c == 0) continue;
      if (c != kCr || afterLf) {
        gather(line, c, site);
        afterLf = c == kLf;
        continue;
      }
    } else {
      in.skip(1);
    }
    // The CR that ends the line; an LF behind it belongs to the line end.
    c = in.take();
    if (c != kEndOfBytes && c != kLf) in.putBack();
    return line;
  }
}

}  // namespace ravlin
