#include "blocklist/name_set.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace ravlin {
namespace {

TEST(NameSetTest, HoldsExactlyTheNamesInsertedByteForByte) {
  NameSet names;
  const std::vector<std::string> held = {"TEST.ZIP", "test.zip", "A",       "LONGNAME.ZIP",
                                         "A B",      "\x82T\xE9.ZIP", "X\x01"};
  for (const std::string& name : held) names.insert(name);
  names.insert("TEST.ZIP");
  for (const std::string& name : held) EXPECT_TRUE(names.contains(name)) << name;
  // Prefixes, extensions, a trailing blank, names longer than 12 bytes.
  for (std::string_view name : {"TEST.ZI", "TEST.ZIP ", "B", "LONGNAME", "A ", "AB",
                                "LONGNAME.ZIPX", "X"}) {
    EXPECT_FALSE(names.contains(name)) << name;
  }
  names.insert("LONGNAME.ZIPX");  // can never be looked up, so never held
  EXPECT_FALSE(names.contains("LONGNAME.ZIPX"));
  EXPECT_FALSE(names.contains("LONGNAME.ZIP" "X"));
}

// Grown many times over, with every name asked about in the last table.
TEST(NameSetTest, AgreesWithAStandardSetAcrossGrowth) {
  NameSet names;
  std::set<std::string> reference;
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < 200000; ++i) {
    std::string name(1 + next() % 12, ' ');
    for (char& c : name) c = static_cast<char>('A' + next() % 4);
    names.insert(name);
    reference.insert(name);
  }
  for (const std::string& name : reference) EXPECT_TRUE(names.contains(name)) << name;
  for (int i = 0; i < 5000; ++i) {
    std::string probe(1 + next() % 12, ' ');
    for (char& c : probe) c = static_cast<char>('A' + next() % 4);
    EXPECT_EQ(reference.count(probe) == 1, names.contains(probe)) << probe;
  }
}

// Questions that follow the order of insertion, with names skipped, names never
// inserted, repeats and jumps: the answers are those of a standard set whichever way the
// set finds them.
TEST(NameSetTest, AgreesWithAStandardSetForQuestionsInTheOrderOfInsertion) {
  NameSet names;
  std::set<std::string> reference;
  std::vector<std::string> inserted;
  std::uint32_t seed = 777;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < 20000; ++i) {
    std::string name = "N" + std::to_string(next() % 30000);  // repeats among them
    names.insert(name);
    reference.insert(name);
    inserted.push_back(name);
  }
  std::size_t place = 0;
  int asked = 0;
  while (place < inserted.size()) {
    const std::uint32_t step = next() % 100;
    if (step < 3) {
      place = next() % inserted.size();  // a jump
    } else if (step < 8) {
      const std::string absent = "X" + std::to_string(next());
      EXPECT_FALSE(names.contains(absent)) << absent;
    } else {
      place += step < 80 ? 0 : next() % 12;  // names skipped
      if (place >= inserted.size()) break;
      EXPECT_TRUE(names.contains(inserted[place])) << inserted[place];
      ++place;
    }
    if (++asked % 7 == 0) {  // now and then a question in no order at all
      const std::string any = "N" + std::to_string(next() % 30000);
      EXPECT_EQ(reference.count(any) == 1, names.contains(any)) << any;
    }
  }
}

// Questions in no order for long enough that the set stops looking for the order, then
// in the order of insertion, then in no order again: every answer is a standard set's.
TEST(NameSetTest, AgreesWithAStandardSetWhenQuestionsLeaveTheOrderForGood) {
  NameSet names;
  std::set<std::string> reference;
  std::vector<std::string> inserted;
  for (int i = 0; i < 5000; ++i) {
    const std::string name = "F" + std::to_string(i * 7919 % 5003);
    names.insert(name);
    reference.insert(name);
    inserted.push_back(name);
  }
  std::uint32_t seed = 4242;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  auto askAtRandom = [&](int questions) {
    for (int i = 0; i < questions; ++i) {
      const std::string any = "F" + std::to_string(next() % 6000);
      EXPECT_EQ(reference.count(any) == 1, names.contains(any)) << any;
    }
  };
  askAtRandom(3000);
  for (const std::string& name : inserted) EXPECT_TRUE(names.contains(name)) << name;
  EXPECT_FALSE(names.contains("G1"));
  askAtRandom(3000);
}

}  // namespace
}  // namespace ravlin
