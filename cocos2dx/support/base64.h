#ifndef __SUPPORT_BASE64_H__
#define __SUPPORT_BASE64_H__

#include "CCPlatformMacros.h"

NS_CC_BEGIN

/**
 * Decodes Base64 text (the standard alphabet; line breaks and other white space between the
 * characters are skipped). On success *out is a buffer made with malloc (the caller frees it) and
 * the answer is its length; on failure the answer is 0 and *out is NULL: a character outside the
 * alphabet, a misplaced "=", or a length that is not a whole number of groups. The output is never
 * larger than three quarters of the input, so its size is known before it is allocated.
 */
int CC_DLL base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

/**
 * Encodes bytes as Base64 text with "=" padding and no line breaks. *out is a zero-terminated
 * buffer made with malloc (the caller frees it); the answer is the text's length, 0 (and *out NULL)
 * when the output would not fit an int or the memory cannot be had.
 */
int CC_DLL base64Encode(const unsigned char* in, unsigned int inLength, char** out);

NS_CC_END

#endif
