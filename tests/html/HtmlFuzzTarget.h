#ifndef KESTREL_TESTS_HTML_FUZZ_TARGET_H
#define KESTREL_TESTS_HTML_FUZZ_TARGET_H

#include <cstddef>
#include <cstdint>

// Parses arbitrary bytes as markup and lays the document out at two widths, with auto-break on
// and off, then draws it. Must never crash, hang or read outside its buffers; aborts when a laid
// out document has a negative size.
int fuzzHtml(const uint8_t* data, size_t size);

#endif
