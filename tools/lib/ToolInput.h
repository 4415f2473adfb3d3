#pragma once
// Input handling the content compilers share: reading a text input with a
// readable reason on failure, telling OBJ input from a description, and the
// default output name.
#include <string>

// Reads the whole file; false with the reason in why.
bool ReadText(const char* path, std::string& text, std::string& why);

// True when the path ends in ".obj" (any case).
bool IsObj(const std::string& path);

// The input's name with its extension (if the last path part has one)
// replaced by ext (which includes the dot).
std::string DefaultOutput(const std::string& input, const char* ext);
