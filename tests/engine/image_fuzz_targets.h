#ifndef KESTREL_TESTS_IMAGE_FUZZ_TARGETS_H
#define KESTREL_TESTS_IMAGE_FUZZ_TARGETS_H

#include <cstddef>
#include <cstdint>

// The front of the image decoders: signatures, sizes and headers of PNG, JPEG, WebP and PVR data.
// Each target takes arbitrary bytes, must never crash, hang or read outside its buffers, and
// aborts when a property it checks does not hold. fuzz/fuzz_main.cc drives them with libFuzzer;
// the unit tests replay the seed corpora in corpus/<name>/.
struct ImageFuzzTarget
{
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};

// CCImage::initWithImageData, with the format found from the signature.
int fuzzImageDecoders(const uint8_t* data, size_t size);
// CCTexturePVR::unpackPVRData: header and mipmap table, no GL.
int fuzzPVRHeader(const uint8_t* data, size_t size);

extern const ImageFuzzTarget kImageFuzzTargets[];
extern const size_t kImageFuzzTargetCount;

#endif
