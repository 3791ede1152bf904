#include "platform/output_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace ravlin {
namespace {

class OutputBufferTest : public ::testing::Test {
 protected:
  // What one drain hands on, empty when it hands on nothing.
  std::string drained() {
    std::string taken;
    int calls = 0;
    buffer_.drain([&](std::string_view bytes) {
      ++calls;
      taken += bytes;
      return bytes.size();
    });
    EXPECT_LE(calls, 1);
    return taken;
  }

  char bytes_[8] = {};
  OutputBuffer buffer_{bytes_, sizeof bytes_};
};

// A drain may come between a reserve and its commit (a timer signal): it sees only what
// was committed, each byte once, in order.
TEST_F(OutputBufferTest, ADrainTakesWhatWasCommittedOnce) {
  char* room = buffer_.reserve(3);
  ASSERT_NE(room, nullptr);
  room[0] = 'a';
  room[1] = 'b';
  EXPECT_EQ(drained(), "") << "nothing committed yet";
  buffer_.commit(2);
  EXPECT_EQ(drained(), "ab");
  EXPECT_EQ(drained(), "") << "drained bytes are not handed on again";
  ASSERT_TRUE(buffer_.append("cde"));
  EXPECT_EQ(buffer_.undrained(), "cde");
  EXPECT_EQ(drained(), "cde");
}

// Drained bytes still take room until the buffer is cleared: a drain in a handler never
// moves what the writer fills.
TEST_F(OutputBufferTest, RoomEndsAtTheCapacityUntilCleared) {
  ASSERT_TRUE(buffer_.append("12345"));
  EXPECT_EQ(drained(), "12345");
  EXPECT_EQ(buffer_.reserve(4), nullptr);
  EXPECT_FALSE(buffer_.append("6789")) << "8 bytes hold no 9";
  EXPECT_EQ(buffer_.undrained(), "") << "a refused append writes nothing";
  ASSERT_TRUE(buffer_.append("678"));
  EXPECT_EQ(buffer_.reserve(1), nullptr);
  EXPECT_NE(buffer_.reserve(0), nullptr);
  buffer_.clear();
  EXPECT_EQ(buffer_.undrained(), "");
  ASSERT_TRUE(buffer_.append("abcdefgh"));
  EXPECT_EQ(drained(), "abcdefgh");
}

}  // namespace
}  // namespace ravlin
