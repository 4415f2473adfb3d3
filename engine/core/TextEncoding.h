#pragma once
// Conversions between the engine's 8-bit texts, 16-bit Unicode (char16_t
// units) and UTF-8.
//
// The 8-bit repertoire is the codes 32..122 as themselves plus 52 accented
// and special characters (a Western European code page limited to what the
// fonts draw); the line feed is kept only from 8-bit to Unicode. Anything
// else the 8-bit side cannot show becomes '_', and control characters
// become 0 (ending the text).
//
// The string conversions write at most max characters (bytes for UTF-8)
// plus a terminator: the destination must hold max + 1 units.
#include "engine/core/Types.h"

char UnicodeCharToASCII(char16_t c);
char16_t ASCIICharToUnicode(char c);
int UnicodeLength(const char16_t* text);

// Each returns the units written before the terminator.
int UnicodeToASCII(char* dst, const char16_t* src, int max);
int ASCIIToUnicode(char16_t* dst, const char* src, int max);
// No surrogate pairs: each unit is 1, 2 or 3 bytes; stops before a character
// whose bytes would leave no room for the terminator within max.
int UnicodeToUTF8(char* dst, const char16_t* src, int max);
int ASCIIToUTF8(char* dst, const char* src, int max);
// Converts a UTF-8 text to the 8-bit repertoire in place.
void UTF8ToASCII(char* text);
