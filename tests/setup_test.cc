// The setup dialogue through the binary, fed an answer file on standard input.

#include <gtest/gtest.h>

#include <regex>

#include "tests/binary_run.h"

namespace ravlin {
namespace {

using testing_support::Board;

// Each prompt keeps its closing blank, because an expected line is the prompt with the answer
// joined straight on, as in kQ5 + "3".
const std::string kQ1 = " What is the work directory for Larkmoor? (C:\\LM\\WORK)? ";
const std::string kQ2 = " What is the directory where your allfiles list resides?? ";
const std::string kQ3 = " What is the name of your allfiles list?? ";
const std::string kQ4 = " Do you have any special extensions you wish to lock out?? ";
const std::string kQ5 = "How many different extensions do you wish to lock out?? ";
const std::string kQ6 = " Enter the extension to lock out?? ";

const std::string kCompletion =
    crlf({"", "", " You have now completed the setup routine.  To run this",
          "program from now on use either /U or /W on the command Line to activate",
          "the RAVLIN program."});

// The text carries its own line end, so it is added between crlf() blocks and not listed inside
// one. heading(2) gives "EXTENSION  2 " and CR LF, with a blank after the number.
std::string heading(int pass) { return "EXTENSION  " + std::to_string(pass) + " \r\n"; }

// The transcript up to question 4, answered as typed.
std::string firstFour(const std::string& answer4) {
  // Fits only runs whose first three answers are the usual ones and accepted at once; a case with
  // a repeated question has to spell out its own transcript.
  return crlf(
      {"", "", kQ1 + "C:\\LM\\WORK", kQ2 + "C:\\LM\\FILES", kQ3 + "ALLFILES.TXT", kQ4 + answer4});
}

struct SetupCase {
  const char* title;
  std::string input;
  std::string transcript;
  // The whole file expected: three answers, the count with a blank on each side, then one line per
  // extension.
  std::string configuration;
};

TEST(SetupTest, WritesTheTranscriptAndTheConfigurationFile) {
  const std::string answers = "C:\\LM\\WORK\r\nC:\\LM\\FILES\r\nALLFILES.TXT\r\n";
  // The count is saved as typed but bounds the questions: 2.5 asks for extensions 1 and 2, yet "
  // 2.5 " is written. "no" and a count of 0 both save " 0 ". Refused counts such as 1E39 and 21
  // repeat question 5 and leave no trace in the file. Blanks around an unquoted answer and the
  // quotes around "A,B" show in the transcript but are not saved.
  const SetupCase cases[] = {
      {"three extensions", answers + "Yes\r\n3\r\nEXE\r\nCOM\r\nBAT\r\n",
       firstFour("Yes") + crlf({kQ5 + "3"}) + heading(1) + crlf({kQ6 + "EXE"}) + heading(2) +
           crlf({kQ6 + "COM"}) + heading(3) + crlf({kQ6 + "BAT"}) + kCompletion,
       crlf({"C:\\LM\\WORK", "C:\\LM\\FILES", "ALLFILES.TXT", " 3 ", "EXE", "COM", "BAT"})},
      {"count 2.5", answers + "y\r\n2.5\r\nEXE\r\nCOM\r\n",
       firstFour("y") + crlf({kQ5 + "2.5"}) + heading(1) + crlf({kQ6 + "EXE"}) + heading(2) +
           crlf({kQ6 + "COM"}) + kCompletion,
       crlf({"C:\\LM\\WORK", "C:\\LM\\FILES", "ALLFILES.TXT", " 2.5 ", "EXE", "COM"})},
      {"no extensions", answers + "no\r\n", firstFour("no") + kCompletion,
       crlf({"C:\\LM\\WORK", "C:\\LM\\FILES", "ALLFILES.TXT", " 0 "})},
      {"count 0", answers + "Y\r\n0\r\n", firstFour("Y") + crlf({kQ5 + "0"}) + kCompletion,
       crlf({"C:\\LM\\WORK", "C:\\LM\\FILES", "ALLFILES.TXT", " 0 "})},
      {"bad numbers and overflow", answers + "Y\r\nabc\r\n3x\r\n1,2\r\n1E39\r\n21\r\n1\r\nZIP\r\n",
       firstFour("Y") + crlf({kQ5 + "abc", "", "Redo from start"}) +
           crlf({kQ5 + "3x", "", "Redo from start"}) + crlf({kQ5 + "1,2", "", "Redo from start"}) +
           crlf({kQ5 + "1E39", "", "Overflow", "Redo from start"}) +
           crlf({kQ5 + "21", "", "Subscript out of range", "Redo from start"}) + crlf({kQ5 + "1"}) +
           heading(1) + crlf({kQ6 + "ZIP"}) + kCompletion,
       crlf({"C:\\LM\\WORK", "C:\\LM\\FILES", "ALLFILES.TXT", " 1 ", "ZIP"})},
      {"quoted answer with a comma", " C:\\LM\\WORK \r\nA,B\r\n\"A,B\"\r\nALLFILES.TXT\r\nn\r\n",
       crlf({"", "", kQ1 + " C:\\LM\\WORK ", kQ2 + "A,B", "", "Redo from start", kQ2 + "\"A,B\"",
             kQ3 + "ALLFILES.TXT", kQ4 + "n"}) +
           kCompletion,
       crlf({"C:\\LM\\WORK", "A,B", "ALLFILES.TXT", " 0 "})},
      {"LF answer file", "C:\\LM\\WORK\nC:\\LM\\FILES\nALLFILES.TXT\nyes\n1\nEXE\n",
       firstFour("yes") + crlf({kQ5 + "1"}) + heading(1) + crlf({kQ6 + "EXE"}) + kCompletion,
       crlf({"C:\\LM\\WORK", "C:\\LM\\FILES", "ALLFILES.TXT", " 1 ", "EXE"})},
  };
  for (const SetupCase& c : cases) {
    SCOPED_TRACE(c.title);
    // A new Board for each case keeps one case's GAVO.DAT from satisfying the next one's check.
    Board board;
    const auto result = board.run({"S"}, c.input);
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(c.transcript, result.output);
    EXPECT_EQ(c.configuration, board.text("GAVO.DAT"));
  }
}

TEST(SetupTest, InputEndingEarlyWritesNoConfiguration) {
  // The empty string stands for no file at the start; the other value is an earlier configuration
  // that must survive.
  for (const std::string& existing : {std::string(), crlf({"OLD", "OLD", "OLD", " 0 "})}) {
    SCOPED_TRACE(existing.empty() ? "no file before" : "a file before");
    Board board;
    if (!existing.empty()) board.put("GAVO.DAT", existing);
    // Input stops inside the third answer, with no line end after "ALL", so the run fails with
    // status 62 before question 4.
    const auto result = board.run({"s"}, "C:\\LM\\WORK\r\nC:\\LM\\FILES\r\nALL");
    EXPECT_EQ(62, result.status);
    // A search and not a full match, since prompts come before the message and an address follows
    // it.
    EXPECT_TRUE(std::regex_search(result.output, std::regex("Input past end of file in module "
                                                            "QUARVELT at address")))
        << result.output;
    EXPECT_EQ(existing.empty() ? "<missing GAVO.DAT>" : existing, board.text("GAVO.DAT"));
  }
}

}  // namespace
}  // namespace ravlin
