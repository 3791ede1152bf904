#include "blocklist/name_set.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ravlin {
namespace {

TEST(NameSetTest, HoldsExactlyTheNamesInsertedByteForByte) {
  NameSet names;
  const std::string nul("A\0B", 3);
  for (std::string_view name : {"TEST.ZIP", "test.zip", "", "A", "LONGNAME.ZIP"}) {
    names.insert(name);
  }
  names.insert(nul);
  names.insert("TEST.ZIP");
  for (std::string_view name : {"TEST.ZIP", "test.zip", "", "A", "LONGNAME.ZIP"}) {
    EXPECT_TRUE(names.contains(name)) << name;
  }
  EXPECT_TRUE(names.contains(nul));
  const std::string nulTail("A\0", 2);
  for (std::string_view name : {std::string_view("TEST.ZI"), std::string_view("TEST.ZIP "),
                                std::string_view("B"), std::string_view("LONGNAME"),
                                std::string_view(nulTail)}) {
    EXPECT_FALSE(names.contains(name)) << name;
  }
}

TEST(NameSetTest, AgreesWithAStandardSetAcrossGrowth) {
  NameSet names;
  std::set<std::string> reference;
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < 20000; ++i) {
    std::string name(next() % 14, ' ');
    for (char& c : name) c = static_cast<char>('A' + next() % 4);
    names.insert(name);
    reference.insert(name);
  }
  for (const std::string& name : reference) EXPECT_TRUE(names.contains(name)) << name;
  for (int i = 0; i < 5000; ++i) {
    std::string probe(next() % 14, ' ');
    for (char& c : probe) c = static_cast<char>('A' + next() % 4);
    EXPECT_EQ(reference.count(probe) == 1, names.contains(probe)) << probe;
  }
}

}  // namespace
}  // namespace ravlin
