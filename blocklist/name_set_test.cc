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

TEST(NameSetTest, AgreesWithAStandardSetAcrossGrowth) {
  NameSet names;
  std::set<std::string> reference;
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < 20000; ++i) {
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

}  // namespace
}  // namespace ravlin
