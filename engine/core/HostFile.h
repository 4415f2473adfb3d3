#pragma once
// Whole-file reads of host files (tool inputs, folders being packed): plain
// paths of the machine, never resolved below the data root.
#include <string>

// Reads the whole file into out (replacing it). Returns 0, or -1 when the file
// cannot be opened (errno tells why), or -2 on a read error or a file of
// 4 GiB or more.
int ReadHostFile(const char* path, std::string& out);
