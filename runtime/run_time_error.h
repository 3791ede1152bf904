#ifndef RAVLIN_RUNTIME_RUN_TIME_ERROR_H_
#define RAVLIN_RUNTIME_RUN_TIME_ERROR_H_

// Run-time errors: the one way a failing service step reports a failure.
//
// A service step (a file, number, screen or name operation) that fails throws a
// RunTimeError holding the error's number and the place it was called from. runProgram
// catches it and ends the run through the end sequence; the program's own logic never
// tests for an error. Steps that must look at a value without ending the run (the answers
// of the dialogue, a directory to change to) ask a check that returns what it found.

#include <cstdint>
#include <string_view>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace ravlin {

/// The call site of a service step, taken by a defaulted last parameter so that the place
/// in the error report is that of the call in the program's own code.
#if defined(__cpp_lib_source_location)
using CallSite = std::source_location;
#else
// clang++ with a standard library whose source_location it cannot build: the same
// interface on the location builtins.
class CallSite {
 public:
  static constexpr CallSite current(const char* file = __builtin_FILE(),
                                    std::uint_least32_t line = __builtin_LINE(),
                                    std::uint_least32_t column = __builtin_COLUMN()) noexcept {
    return CallSite(file, line, column);
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr std::uint_least32_t line() const noexcept { return line_; }
  constexpr std::uint_least32_t column() const noexcept { return column_; }

 private:
  constexpr CallSite(const char* file, std::uint_least32_t line, std::uint_least32_t column)
      : file_(file), line_(line), column_(column) {}
  const char* file_;
  std::uint_least32_t line_;
  std::uint_least32_t column_;
};
#endif

/// Where the failing step was called from: a fixed code segment for the build and an
/// offset that is stable for each call site.
struct ErrorPlace {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;

  static ErrorPlace of(const CallSite& site);
  friend bool operator==(const ErrorPlace&, const ErrorPlace&) = default;
};

/// The run-time error numbers that the program raises.
namespace error {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kFileAlreadyExists = 58;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEndOfFile = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kRenameAcrossDisks = 74;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace error

/// The message of an error number; a number without a row gives "Unprintable error".
std::string_view errorMessage(int number);

/// A failed service step: its error number (1 to 255) and the place of its call.
class RunTimeError {
 public:
  RunTimeError(int number, ErrorPlace place) : number_(number), place_(place) {}
  int number() const { return number_; }
  ErrorPlace place() const { return place_; }

 private:
  int number_;
  ErrorPlace place_;
};

/// Thrown by the line editing of a question when the break key (Ctrl-C, Ctrl-Break) is
/// read; runProgram catches it and ends through endOnBreak.
struct BreakRequest {};

/// Throws the run-time error `number` with the place of `site`.
[[noreturn]] void raiseError(int number, const CallSite& site);

}  // namespace ravlin

#endif  // RAVLIN_RUNTIME_RUN_TIME_ERROR_H_
