#include "blocklist/name_set.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace ravlin {
namespace {

TEST(NameSetTest, HoldsExactlyTheNamesInsertedByteForByte) {
  NameSet names;
  const std::vector<std::string> held = {"TEST.ZIP", "test.zip",      "A",    "LONGNAME.ZIP",
                                         "A B",      "\x82T\xE9.ZIP", "X\x01"};
  for (const std::string& name : held) names.insert(name);
  names.insert("TEST.ZIP");
  for (const std::string& name : held) EXPECT_TRUE(names.contains(name)) << name;
  // Prefixes, extensions, a trailing blank, names longer than 12 bytes.
  for (std::string_view name :
       {"TEST.ZI", "TEST.ZIP ", "B", "LONGNAME", "A ", "AB", "LONGNAME.ZIPX", "X"}) {
    EXPECT_FALSE(names.contains(name)) << name;
  }
  names.insert("LONGNAME.ZIPX");  // can never be looked up, so never held
  EXPECT_FALSE(names.contains("LONGNAME.ZIPX"));
  EXPECT_FALSE(
      names.contains("LONGNAME.ZIP"
                     "X"));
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

// A table sized for a number of names, then given fewer, exactly as many, or far more
// (so that it grows from the size it was given), among them a table of 6 million names'
// slots, which lies in huge pages: every answer, for the names held and
// for names never inserted, is that of a standard set, whatever the table's size.
TEST(NameSetTest, AgreesWithAStandardSetWhateverTheSizeItWasGiven) {
  struct Case {
    std::size_t reserved;
    int inserted;
  };
  for (const Case& c : {Case{100000, 1000}, Case{5003, 5003}, Case{4999, 5000}, Case{1000, 60000},
                        Case{0, 3000}, Case{6000000, 3000}}) {
    NameSet names;
    names.reserve(c.reserved);
    std::set<std::string> reference;
    std::uint32_t seed = 99 + c.inserted;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < c.inserted; ++i) {
      const std::string name = "N" + std::to_string(next() % 1000003);
      names.insert(name);
      reference.insert(name);
      if (i % 1000 == 0) names.reserve(c.reserved);  // sized again: changes no answer
    }
    for (const std::string& name : reference) {
      ASSERT_TRUE(names.contains(name)) << name << " reserved " << c.reserved;
    }
    for (int i = 0; i < 20000; ++i) {
      const std::string any = "N" + std::to_string(next() % 1000003);
      ASSERT_EQ(reference.count(any) == 1, names.contains(any)) << any;
    }
  }
}

// Questions between inserts, each placing the names pending: answers as a standard set's.
TEST(NameSetTest, AnswersBetweenInsertsAsAStandardSet) {
  NameSet names;
  names.reserve(2000);
  std::set<std::string> reference;
  for (int i = 0; i < 4000; ++i) {
    const std::string name = "F" + std::to_string(i * 7919 % 5003);
    names.insert(name);
    reference.insert(name);
    const std::string asked = "F" + std::to_string(i * 31 % 5003);
    EXPECT_EQ(reference.count(asked) == 1, names.contains(asked)) << asked;
  }
}

// Families of names alike in all but their last bytes, the largest so many that the probes
// of its names meet: the ones held, and only they, are found, whatever bytes the others
// differ in.
TEST(NameSetTest, TellsApartNamesThatDifferOnlyInTheirLastBytes) {
  struct Case {
    const char* prefix;
    int tailLength;  // bytes behind the prefix, each one of 'A' to 'P'
  };
  // Alike in the first word, alike in all but the last byte, alike in the first half word.
  for (const Case& c : {Case{"GAMEPACK", 4}, Case{"GAMEPACK.ZI", 1}, Case{"GAME", 4}}) {
    SCOPED_TRACE(c.prefix);
    std::vector<std::string> family = {c.prefix};
    for (int i = 0; i < c.tailLength; ++i) {
      std::vector<std::string> longer;
      for (const std::string& name : family) {
        for (char byte = 'A'; byte <= 'P'; ++byte) longer.push_back(name + byte);
      }
      family = longer;
    }
    NameSet names;
    for (std::size_t i = 0; i < family.size(); i += 2) names.insert(family[i]);
    for (std::size_t i = 0; i < family.size(); ++i) {
      EXPECT_EQ(i % 2 == 0, names.contains(family[i])) << family[i];
    }
    EXPECT_FALSE(names.contains(c.prefix)) << "the prefix alone";
  }
}

}  // namespace
}  // namespace ravlin
