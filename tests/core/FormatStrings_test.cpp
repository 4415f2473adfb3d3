// Every format string written out in a call to the log, the assertion
// macros, the log file and the scene reader's failure report goes through
// the engine formatter, whose conversions differ from printf's (no length
// modifiers, no %p, no %s precision). A format it refuses makes the sink drop
// the whole line, so each literal format in engine/ and host/ is read here by
// the formatter's own checker, and its argument count is compared with the
// arguments the call passes.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "tests/support/Recorders.h"

namespace {

struct FormatCall {
  std::string where;   // file:line
  std::string format;  // the literal, escapes decoded
  int argumentCount;   // arguments after the format
  std::string callee;  // the function or macro called
  std::string first;   // its first argument (raw text)
};

// Functions and macros taking a format, with the position of the format
// among their arguments.
struct Formatter {
  const char* name;
  size_t formatIndex;
};
const Formatter kFormatters[] = {
    {"LogInfo", 1}, {"LogWarning", 1}, {"LogError", 1}, {"R_ASSERT_MSG", 1},
    {"R_GUARD_MSG", 1}, {"R_GUARD_V_MSG", 2}, {"ReportAssert", 4}, {"LogToFile", 0}, {"Fail", 0},
};

bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

void ListSources(const std::string& dir, std::vector<std::string>& out) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      ListSources(path, out);
    } else if (name.size() > 2 && (name.compare(name.size() - 4, 4, ".cpp") == 0 ||
                                   name.compare(name.size() - 2, 2, ".h") == 0)) {
      out.push_back(path);
    }
  }
  closedir(d);
}

// Splits the argument list that starts after the '(' at text[at] into the
// top-level arguments (raw text), skipping strings, characters and
// comments. Returns false when the list does not close.
bool SplitArguments(const std::string& text, size_t at, std::vector<std::string>& args) {
  int depth = 0;
  std::string current;
  for (size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      const size_t start = i;
      for (++i; i < text.size() && text[i] != c; ++i)
        if (text[i] == '\\') ++i;
      current.append(text, start, i - start + 1);
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      i = text.find('\n', i);
      if (i == std::string::npos) return false;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      i = text.find("*/", i);
      if (i == std::string::npos) return false;
      ++i;
      continue;
    }
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') {
      if (depth == 0) {
        args.push_back(current);
        return true;
      }
      --depth;
    }
    if (c == ',' && depth == 0) {
      args.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  return false;
}

// The text of an argument made only of string literals (adjacent literals
// joined); false for anything else (a variable, a ternary, a macro).
bool LiteralText(const std::string& arg, std::string& out) {
  out.clear();
  bool any = false;
  for (size_t i = 0; i < arg.size(); ++i) {
    const char c = arg[i];
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (c != '"') return false;
    any = true;
    for (++i; i < arg.size() && arg[i] != '"'; ++i) {
      if (arg[i] != '\\') {
        out += arg[i];
        continue;
      }
      const char e = arg[++i];
      out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == '0' ? '\0' : e;
    }
  }
  return any;
}

std::vector<FormatCall> FindFormatCalls(const std::string& path) {
  std::ifstream in(path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  std::vector<FormatCall> calls;
  for (const Formatter& f : kFormatters) {
    const std::string name = f.name;
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
      if (at > 0 && IsIdentChar(text[at - 1])) continue;
      size_t open = at + name.size();
      if (open < text.size() && IsIdentChar(text[open])) continue;
      while (open < text.size() && text[open] == ' ') ++open;
      if (open >= text.size() || text[open] != '(') continue;
      std::vector<std::string> args;
      if (!SplitArguments(text, open + 1, args) || args.size() <= f.formatIndex) continue;
      FormatCall call;
      if (!LiteralText(args[f.formatIndex], call.format)) continue;  // a declaration or a passed-on format
      const size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + at, '\n'));
      call.where = path + ":" + std::to_string(line);
      call.argumentCount = static_cast<int>(args.size() - f.formatIndex - 1);
      call.callee = name;
      call.first = args[0];
      calls.push_back(call);
    }
  }
  return calls;
}

}  // namespace

TEST(FormatStrings, EveryLiteralFormatInTheSourcesIsReadByTheEngineFormatter) {
  std::vector<std::string> files;
  for (const char* dir : {"/engine", "/host"}) ListSources(std::string(DVK_SOURCE_DIR) + dir, files);
  ASSERT_FALSE(files.empty()) << "no sources under " << DVK_SOURCE_DIR;
  size_t checked = 0;
  for (const std::string& file : files) {
    for (const FormatCall& call : FindFormatCalls(file)) {
      ++checked;
      char kinds[64];
      bool valid = false;
      const int needed = FormatArgKinds(call.format.c_str(), kinds, 64, &valid);
      EXPECT_TRUE(valid) << call.where << ": the engine formatter refuses \"" << call.format << "\"";
      if (valid) {
        EXPECT_EQ(needed, call.argumentCount)
            << call.where << ": \"" << call.format << "\" reads " << needed << " arguments";
      }
    }
  }
  // The scan itself must have found the calls it exists for.
  EXPECT_GT(checked, 100u);
}

// The log contract: every message names its categories with the named
// constants of Log.h (a number hides what a mask lets through), and no
// message ends in a newline (the sinks end each line themselves).
TEST(FormatStrings, LogMessagesUseNamedCategoriesAndLeaveTheNewlineToTheSink) {
  std::vector<std::string> files;
  for (const char* dir : {"/engine", "/host", "/tools"}) ListSources(std::string(DVK_SOURCE_DIR) + dir, files);
  ASSERT_FALSE(files.empty()) << "no sources under " << DVK_SOURCE_DIR;
  size_t checked = 0;
  for (const std::string& file : files) {
    for (const FormatCall& call : FindFormatCalls(file)) {
      if (call.callee != "LogInfo" && call.callee != "LogWarning" && call.callee != "LogError") continue;
      ++checked;
      bool numeric = false;
      for (size_t i = 0; i < call.first.size(); ++i) {
        const char c = call.first[i];
        if (std::isdigit(static_cast<unsigned char>(c)) && (i == 0 || !IsIdentChar(call.first[i - 1])))
          numeric = true;
      }
      EXPECT_FALSE(numeric) << call.where << ": category \"" << call.first
                            << "\" is a number, not one of the named categories";
      EXPECT_TRUE(call.format.empty() || call.format.back() != '\n')
          << call.where << ": \"" << call.format << "\" ends in a newline; the sink adds it";
    }
  }
  EXPECT_GT(checked, 100u);
}

TEST(FormatStrings, TheCheckerRefusesPrintfOnlySyntax) {
  // The conversions that slipped through before: 64-bit lengths, pointers,
  // a text precision.
  const char* refused[] = {"%llu bytes", "at %p", "\"%.32s\"", "%zu", "%ld", "%-5d"};
  for (const char* format : refused) {
    bool valid = true;
    char kinds[8];
    FormatArgKinds(format, kinds, 8, &valid);
    EXPECT_FALSE(valid) << format;
  }
}

TEST(FormatStrings, TheLogRecorderFailsATestOnAFormatItCannotRead) {
  EXPECT_NONFATAL_FAILURE(
      {
        LogRecorder log;
        LogError(LOG_ENGINE, "the movie reached %llu bytes", 1ull);
      },
      "the engine formatter refuses");
  LogRecorder log;
  LogError(LOG_ENGINE, "the movie reached %u bytes", 7u);
  EXPECT_TRUE(log.Contains("the movie reached 7 bytes", 'E'));
}
