#ifndef RAVLIN_PLATFORM_TYPE_AHEAD_H_
#define RAVLIN_PLATFORM_TYPE_AHEAD_H_

// Keys read from the input terminal that the program has not taken yet, in the order they
// were typed: shared by the byte reader and the cursor question, which reads keys typed
// while it waits for its answer.

#include <deque>
#include <string_view>

namespace ravlin {

class TypeAhead {
 public:
  void keep(unsigned char byte) { keys_.push_back(byte); }
  void keep(std::string_view bytes) { keys_.insert(keys_.end(), bytes.begin(), bytes.end()); }
  bool empty() const { return keys_.empty(); }
  /// The first key, taken; only when not empty().
  unsigned char take() {
    const unsigned char byte = keys_.front();
    keys_.pop_front();
    return byte;
  }
  void clear() { keys_.clear(); }

 private:
  std::deque<unsigned char> keys_;
};

}  // namespace ravlin

#endif  // RAVLIN_PLATFORM_TYPE_AHEAD_H_
