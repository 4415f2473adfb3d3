// speechc, run as a content maker runs it; a small pronunciation dictionary
// of the test's own stands in for the system's.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

// The tool's exit status, or -1 when it did not exit normally, and everything it wrote to stderr.
struct ToolRun {
  int code = -1;
  std::string err;
};

// Runs the built speechc from DVK_TOOLS_DIR through the shell with args pasted in as they are, so
// callers quote paths with Q. Stderr goes to stderr.txt in tmp and is read back, and stdout is
// left alone.
ToolRun Speechc(const TempDir& tmp, const std::string& args) {
  const std::string cmd = std::string(DVK_TOOLS_DIR) + "/speechc " + args + " 2>'" + tmp.At("stderr.txt") + "'";
  ToolRun r;
  const int status = std::system(cmd.c_str());
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = tmp.ReadText("stderr.txt");
  return r;
}

// Single quotes make the shell take a path with spaces as one word.
std::string Q(const std::string& s) { return "'" + s + "'"; }

// Each line is a word and then its phones, and hello(2) is hello's second pronunciation. Water is
// never listed, so no WATER may reach the output.
const char kDictionary[] =
    "apple AE P AH L\n"
    "hello HH AH L OW\n"
    "hello(2) HH EH L OW\n"
    "water W AO T ER\n"
    "caf\xe9 k ae f ey\n";

TEST(Speechc, WritesAUnigramModelAndTheDictionaryOfTheWordList) {
  TempDir tmp;
  tmp.WriteText("pron.dict", kDictionary);
  // Comment lines start with ; or #, blank lines are skipped and padding is trimmed. A word
  // followed by phones brings its own pronunciation, here one the dictionary lacks.
  tmp.WriteText("words.txt",
                "; greetings first\n"
                "\n"
                "hello\n"
                "  Apple   \n"
                "# a word of our own\n"
                "zorp Z AO R P\n"
                "ZORP z ao r b\n"
                "zorp Z AO R P\n"
                "caf\xe9\n");
  // The output folder must exist beforehand: the nofolder case below shows that the tool does not
  // make it.
  tmp.MakeDir("out");
  // -o names the folder, and English gives the base name of English.lm and English.dic.
  const ToolRun r = Speechc(tmp, "-d " + Q(tmp.At("pron.dict")) + " -o " + Q(tmp.At("out")) + " English " +
                                     Q(tmp.At("words.txt")));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.err.empty()) << r.err;
  // Upper case throughout, every pronunciation numbered after the first,
  // a pronunciation given twice kept once.
  EXPECT_EQ(tmp.ReadText("out/English.dic"),
            "HELLO HH AH L OW\n"
            "HELLO(2) HH EH L OW\n"
            "APPLE AE P AH L\n"
            "ZORP Z AO R P\n"
            "ZORP(2) Z AO R B\n"
            "CAF\xc9 K AE F EY\n");
  // Four words and the sentence end share the probability: log10(1/5).
  EXPECT_EQ(tmp.ReadText("out/English.lm"),
            "\\data\\\n"
            "ngram 1=6\n"
            "\n"
            "\\1-grams:\n"
            "-99.0000 <s>\n"
            "-0.6990 </s>\n"
            "-0.6990 HELLO\n"
            "-0.6990 APPLE\n"
            "-0.6990 ZORP\n"
            "-0.6990 CAF\xc9\n"
            "\n"
            "\\end\\\n");
}

// English.lm and English.dic already sit in the output folder, so each refused list must leave
// their old text in place.
TEST(Speechc, RefusesBadListsAndKeepsThePreviousModels) {
  TempDir tmp;
  tmp.WriteText("pron.dict", kDictionary);
  tmp.WriteText("English.lm", "old lm");
  tmp.WriteText("English.dic", "old dic");
  struct Case {
    const char* list;
    const char* error;
  };
  // APPLE repeats apple once upper-cased, and hello(2) and <sil> are refused as words even with
  // phones.
  const Case cases[] = {
      {"apple\nblorf\nwater\n", "words.txt:2: 'BLORF' has no phones"},
      {"apple\nAPPLE\n", "words.txt:2: 'APPLE' is listed again without phones"},
      {"; nothing\n\n", "words.txt: no words"},
      {"hello(2) HH EH L OW\n", "words.txt:1: 'hello(2)' is not a word"},
      {"<sil> SIL\n", "'<sil>' is not a word"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    tmp.WriteText("words.txt", c.list);
    const ToolRun r = Speechc(tmp, "-d " + Q(tmp.At("pron.dict")) + " -o " + Q(tmp.path) + " English " +
                                       Q(tmp.At("words.txt")));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(tmp.ReadText("English.lm"), "old lm");
    EXPECT_EQ(tmp.ReadText("English.dic"), "old dic");
  }
  // Missing inputs and folders: an error naming the file, nothing written.
  tmp.WriteText("words.txt", "apple\n");
  ToolRun r = Speechc(tmp, "-d " + Q(tmp.At("none.dict")) + " -o " + Q(tmp.path) + " English " + Q(tmp.At("words.txt")));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("none.dict"), std::string::npos) << r.err;
  // The output folder does not exist here: the error names the first file the tool would have
  // written, and the folder is not created.
  r = Speechc(tmp, "-d " + Q(tmp.At("pron.dict")) + " -o " + Q(tmp.At("nofolder")) + " English " + Q(tmp.At("words.txt")));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("nofolder/English.lm"), std::string::npos) << r.err;
  EXPECT_FALSE(tmp.Exists("nofolder"));
  EXPECT_EQ(tmp.ReadText("English.lm"), "old lm");
  // Bad command lines.
  for (const char* args : {"", "English", "-x English words.txt", "a/b words.txt", "English words.txt more"})
    EXPECT_EQ(Speechc(tmp, args).code, 2) << args;
}

}  // namespace
