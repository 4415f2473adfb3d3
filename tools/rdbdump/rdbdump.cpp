// rdbdump: lists an RDb ".bin" file in the source syntax of rdbc.
//
//   rdbdump [-s source.txt]... file.bin
//
// Records and keys are stored by hash only: they are listed as "#XXXXXXXX"
// unless a source that names them is given with -s. The listing compiles
// back with rdbc to the same records and values.
#include <cstdio>
#include "engine/core/HostFile.h"
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/RDb.h"
#include "tools/lib/RDbText.h"
#include "tools/lib/ToolOutput.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: rdbdump [-s source.txt]... file.bin\n");
  return 2;
}

// One line per engine message: the messages carry no newline of their own.
void PrintError(const char* format, va_list args) {
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
}

}  // namespace

int main(int argc, char** argv) {
  ToolStartUp();
  RDbText names;
  bool haveNames = false;
  const char* input = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-s")) {
      if (++i >= argc) return Usage();
      names.ParseFile(argv[i]);
      haveNames = true;
    } else if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help")) {
      Usage();
      return 0;
    } else if (argv[i][0] == '-' && argv[i][1]) {
      std::fprintf(stderr, "rdbdump: unknown option '%s'\n", argv[i]);
      return Usage();
    } else if (input) {
      return Usage();
    } else {
      input = argv[i];
    }
  }
  if (!input) return Usage();
  // Names from a source with errors still help: report and go on.
  for (const std::string& e : names.Errors()) std::fprintf(stderr, "%s\n", e.c_str());

  std::string data;
  const int rc = ReadHostFile(input, data);
  if (rc != 0) {
    std::fprintf(stderr, rc == -1 ? "rdbdump: cannot open %s\n" : "rdbdump: cannot read %s\n", input);
    return 1;
  }
  SetLogOutputs(nullptr, nullptr, PrintError);
  RDb db;
  if (!db.LoadFromMemory(data.data(), static_cast<u32>(data.size()), input)) return 1;
  std::string out;
  RDbText::Dump(db, haveNames ? &names : nullptr, out);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return FlushToolStandardOutput("rdbdump") ? 0 : 1;
}
