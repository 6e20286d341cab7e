#ifndef KESTREL_TESTS_CCB_FUZZ_TARGETS_H
#define KESTREL_TESTS_CCB_FUZZ_TARGETS_H

#include <cstddef>
#include <cstdint>

// CCBReader::readNodeGraphFromData over arbitrary bytes, with plain-node loaders under the engine's
// class names (no GL needed): it must never crash, hang or read outside the data, and a file it
// builds must also pass the decode-only scan (aborts otherwise). Answers 0.
int fuzzCCBReader(const uint8_t* data, size_t size);

#endif
