#pragma once
// Runs one of our data tools from the build's tools folder with an argument
// line the test writes itself, capturing what the tool printed on both
// streams and its exit status (-1 when it did not run or exit).
#include <string>

struct ToolRun {
  int code;
  std::string out;
};

// `args` starts with the tool's name, e.g. "sfxc in.wav out.sfx".
ToolRun RunTool(const std::string& args);
