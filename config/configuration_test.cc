/*
 * Drives loading and saving through a fake host and checks fields, saved bytes and error numbers.
 * The cases of a test share one TextFiles, so file 1 has to be closed again before the next case
 * loads.
 */
#include "config/configuration.h"

#include <gtest/gtest.h>

#include "testing/fake_host.h"
#include "testing/run_time_errors.h"
#include "textio/text_file.h"

namespace ravlin {
namespace {

class ConfigurationTest : public testing::Test {
 protected:
  ConfigurationTest() { host_.setCurrentDirectory("/lm/ravlin"); }

  // Each call starts from a fresh record, so no extension from an earlier case can pass for one
  // just read.
  Configuration load(std::string_view bytes) {
    host_.put("/lm/ravlin/GAVO.DAT", bytes);
    Configuration configuration;
    loadConfiguration(files_, configuration);
    return configuration;
  }

  FakeHost host_;
  TextFiles files_{host_};
};

TEST_F(ConfigurationTest, LoadsTheRecordAndDropsOneTrailingBackslash) {
  struct Case {
    const char* title;
    std::string bytes;
    std::string work, allfilesDirectory, allfilesName;
    float count;
    std::vector<std::string> extensions;
  };
  // In the second case FILES has two backslashes in the file and keeps one, while the one behind
  // NAME stays, since only directories are trimmed.
  const Case cases[] = {
      {"plain",
       "C:\\LM\\WORK\r\nC:\\LM\\FILES\r\nALLFILES.TXT\r\n 2 \r\nEXE\r\nCOM\r\n",
       "C:\\LM\\WORK",
       "C:\\LM\\FILES",
       "ALLFILES.TXT",
       2.0f,
       {"EXE", "COM"}},
      {"trailing backslashes",
       "C:\\LM\\WORK\\\r\nFILES\\\\\r\nNAME\\\r\n 0 \r\n",
       "C:\\LM\\WORK",
       "FILES\\",
       "NAME\\",
       0.0f,
       {}},
      {"drive root", "C:\\\r\n\\\r\nA\r\n 0 \r\n", "C:", "", "A", 0.0f, {}},
      {"empty directories", "\r\n\r\nA\r\n 0 \r\n", "", "", "A", 0.0f, {}},
      {"count 2.5 reads two",
       "W\r\nF\r\nA\r\n 2.5 \r\nEXE\r\nCOM\r\nNOT.READ\r\n",
       "W",
       "F",
       "A",
       2.5f,
       {"EXE", "COM"}},
      {"below 1 reads none", "W\r\nF\r\nA\r\n .5 \r\nEXE\r\n", "W", "F", "A", 0.5f, {}},
      {"lower case and blanks kept",
       "  c:\\lm\\work  \r\nf\r\nall files.txt\r\n 1 \r\nzip\r\n",
       "c:\\lm\\work",
       "f",
       "all files.txt",
       1.0f,
       {"zip"}},
      {"quoted value", "\"C:\\A,B\\\"\r\nF\r\nA\r\n 0 \r\n", "C:\\A,B", "F", "A", 0.0f, {}},
      {"count not a number", "W\r\nF\r\nA\r\nmany\r\n", "W", "F", "A", 0.0f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const Configuration configuration = load(c.bytes);
    EXPECT_EQ(c.work, configuration.workDirectory);
    EXPECT_EQ(c.allfilesDirectory, configuration.allfilesDirectory);
    EXPECT_EQ(c.allfilesName, configuration.allfilesName);
    EXPECT_EQ(c.count, configuration.extensionCount);
    for (std::size_t i = 0; i < c.extensions.size(); ++i) {
      EXPECT_EQ(c.extensions[i], configuration.extensions[i]);
    }
    // The slot behind the last expected one must be untouched: with a count of 2.5, index 3 is
    // past the bound, so NOT.READ must not reach slot 3.
    EXPECT_EQ("", configuration.extensions[c.extensions.size()]);
    EXPECT_EQ(0u, host_.openHandleCount());
  }
}

TEST_F(ConfigurationTest, FailuresOfLoading) {
  struct Case {
    const char* title;
    std::string bytes;
    int error;
  };
  // The count of 21 comes with a single extension line, so error 9 instead of 62 shows that the
  // check runs before any extension is read. 1E30 still fits a single and fails the slot check;
  // 1E39 is beyond its largest value, about 3.4E38, and fails earlier, as the number is read.
  const Case cases[] = {
      {"empty file", "", 62},
      {"fewer extension lines than the count", "W\r\nF\r\nA\r\n 3 \r\nEXE\r\n", 62},
      {"count above the slots", "W\r\nF\r\nA\r\n 21 \r\nEXE\r\n", 9},
      {"count far above the slots", "W\r\nF\r\nA\r\n 1E30 \r\n", 9},
      {"count too large for a single", "W\r\nF\r\nA\r\n 1E39 \r\n", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(c.error, errorOf([&] { load(c.bytes); }));
    // A failed load raises before its own close, so file 1 is freed here for the next case.
    files_.closeAllTextFiles();
  }
  host_.put("/lm/ravlin/GAVO.DAT", "x");
  host_.setCurrentDirectory("/lm");
  Configuration configuration;
  EXPECT_EQ(53, errorOf([&] { loadConfiguration(files_, configuration); }))
      << "a GAVO.DAT in another directory is not found";
}

TEST_F(ConfigurationTest, SavesOneValuePerLineAndLoadsItBack) {
  Configuration typed;
  typed.workDirectory = "C:\\LM\\WORK\\";
  typed.allfilesDirectory = "C:\\LM\\FILES";
  typed.allfilesName = "ALLFILES.TXT";
  typed.extensionCount = 2.5f;
  typed.extensions[0] = "EXE";
  typed.extensions[1] = ".COM";
  // Slot 3 is filled although 2.5 calls for two slots, to show that the count, not the contents,
  // decides what is written.
  typed.extensions[2] = "unused";
  saveConfiguration(host_, files_, typed);
  EXPECT_EQ("C:\\LM\\WORK\\\r\nC:\\LM\\FILES\r\nALLFILES.TXT\r\n 2.5 \r\nEXE\r\n.COM\r\n",
            host_.text("/lm/ravlin/GAVO.DAT"));

  Configuration loaded;
  loadConfiguration(files_, loaded);
  EXPECT_EQ("C:\\LM\\WORK", loaded.workDirectory);
  EXPECT_EQ(2.5f, loaded.extensionCount);
  EXPECT_EQ(".COM", loaded.extensions[1]);
  EXPECT_EQ("", loaded.extensions[2]);

  // This save is shorter than the first; an exact match shows that no extension line of the old
  // file remains.
  typed.extensionCount = 0.0f;
  saveConfiguration(host_, files_, typed);
  EXPECT_EQ("C:\\LM\\WORK\\\r\nC:\\LM\\FILES\r\nALLFILES.TXT\r\n 0 \r\n",
            host_.text("/lm/ravlin/GAVO.DAT"));
}

}  // namespace
}  // namespace ravlin
