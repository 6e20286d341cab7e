#ifndef __CC_STRING_UTIL_H__
#define __CC_STRING_UTIL_H__

#include <string>
#include <vector>

// Cuts a string at any character of the delimiter set. A run of delimiters separates like one,
// leading and trailing delimiters give nothing, and the empty string gives one empty piece.
// With maxSplits > 0 at most that many cuts are made and the last piece runs to the end (a
// leading run of delimiters uses up one of them).
std::vector<std::string> splitString(const std::string& str, const std::string& delimiters,
                                     unsigned int maxSplits = 0);

// Cuts a path at its last "/": the directory keeps the slash. Without a slash the directory is
// empty. Only "/" separates.
void splitPath(const std::string& path, std::string& directory, std::string& fileName);

// UTF-8 to 16-bit code units. A character above U+FFFF becomes a surrogate pair; a byte that
// does not start a well-formed sequence becomes U+FFFD, so nothing is read past the string.
std::basic_string<unsigned short> utf8ToUtf16(const std::string& utf8);

// 16-bit code units to UTF-8. A lone surrogate refuses the whole input: it logs "Invalid
// sequence in conversion input" and gives the empty string.
std::string utf16ToUtf8(const std::basic_string<unsigned short>& utf16);

#endif
