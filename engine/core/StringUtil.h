#pragma once
// Small text and number helpers of the engine.
//
// Texts are 8-bit. To fold up means 'a'..'z' and the bytes 0xE0..0xFC lose
// 32; to fold down means 'A'..'Z' and the bytes 0xC0..0xDC gain 32.
//
// UIntToHex, UIntToDec, IntToDec and FloatToText write into one shared
// conversion buffer of 256 characters and return it: each call overwrites the
// previous result, and the buffer is not guarded against other threads.
#include "engine/core/Types.h"

char FoldUp(char c);
char FoldDown(char c);

// Folds both texts up and compares them as signed 8-bit values: the
// difference at the first mismatch or at the end (negative, 0, positive).
int StrCmpNoCase(const char* a, const char* b);
// Index of the first / last c in the text; -1 when absent or empty.
int StrFindChar(const char* text, char c);
int StrFindLastChar(const char* text, char c);
// Copies with folding; dst may be src. Return dst.
char* StrCopyUpper(char* dst, const char* src);
char* StrCopyLower(char* dst, const char* src);
// First character of each word folded up, the others down; a blank or a '.'
// is copied and starts a new word. dst may be src.
char* StrCopyCapitalized(char* dst, const char* src);
// Writes text right-aligned in width blanks (left-aligned for a negative
// width; no padding when the text is longer), terminates it and returns the
// characters written.
int PadString(const char* text, char* dst, int width);

// Writes pad characters up to width (the width counts the digits only), then
// a '-' when negative is set, then the digits of value in base (2..16,
// upper-case digits; other bases count as 10): -42 in width 5 is three
// blanks and -42. No terminator; returns the count.
int FormatUnsigned(char* dst, u32 value, int base, int width, char pad, bool negative);
// The count FormatUnsigned would write.
int CountDigits(u32 value, int base, int width, bool negative);

const char* UIntToHex(u32 value);
const char* UIntToDec(u32 value);
const char* IntToDec(s32 value);
// Four decimals, rounded half away from zero.
const char* FloatToText(f32 value);

// Optional sign, digits, '.', digits; no exponent and no validation (any
// other character counts as its code minus '0'); empty text gives 0.
f32 TextToFloat(const char* text);
// Accumulates hex digits; characters below '0' count as 0; no validation.
u32 HexToUInt(const char* text);
// True when every character is '0'..'9' (also for the empty text).
bool IsAllDigits(const char* text);
bool IsNegativeFloat(f32 value);
// 0 for 0, else the position of the highest set bit plus 1.
int GetBitLength(u32 value);
// Smallest k with 2^k >= value: 0 below 2, and 32 from 0x7FFFFFFF on.
int GetBitWidth(u32 value);

// Exchanges n bytes between a and b; returns a + n.
u8* SwapBytes(void* a, void* b, int n);
// Exchange sort in place: for i < j, elements i and j are swapped when
// compare(i, j) > 0. Not stable.
typedef int (*ElementCompare)(const void* a, const void* b);
void SortElements(void* base, int count, int size, ElementCompare compare);
