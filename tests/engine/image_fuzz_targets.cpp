/*
 * Fuzz entry points for CCImage and CCTexturePVR, gathered with the plist, sprite-frame, TMX and
 * TGA targets into the table the replay test iterates. Each shown target copies the input into a
 * vector of exactly its size, runs the parser, checks what success or failure must leave behind,
 * and returns 0; a broken rule calls check, which aborts so the fuzzer or the replay records a
 * crash.
 */
#include "image_fuzz_targets.h"
#include "plist_fuzz_targets.h"
#include "tmx_fuzz_targets.h"

#include "CCImage.h"
#include "textures/CCTexturePVR.h"

#include <cstdlib>
#include <vector>

using namespace cocos2d;

namespace
{
void check(bool condition)
{
    if (!condition)
    {
        abort();
    }
}
} // namespace

// Inputs longer than 0x7fffffff would not fit the int that initWithImageData takes, and empty
// input is skipped.
int fuzzImageDecoders(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 0x7fffffff)
    {
        return 0;
    }
    // A copy of exactly the input, so that reading past it is caught.
    std::vector<uint8_t> copy(data, data + size);
    CCImage* image = new CCImage();
    if (image->initWithImageData(copy.data(), (int)copy.size()))
    {
        check(image->getData() != NULL);
        check(CCImage::isImageSizeAllowed(image->getWidth(), image->getHeight()));
        check(image->getBitsPerComponent() == 8);
        // Touch the first and the last pixel: the buffer must cover the whole image.
        size_t bytes = (size_t)image->getWidth() * image->getHeight() * (image->hasAlpha() ? 4 : 3);
        volatile unsigned char sink = image->getData()[0] ^ image->getData()[bytes - 1];
        (void)sink;
        if (image->hasAlpha())
        {
            check(image->isPremultipliedAlpha());
        }
    }
    else
    {
        check(image->getData() == NULL);
    }
    image->release();
    return 0;
}

int fuzzPVRHeader(const uint8_t* data, size_t size)
{
    // The length is passed as unsigned int, so larger inputs are skipped.
    if (size > 0xffffffffu)
    {
        return 0;
    }
    std::vector<uint8_t> copy(data, data + size);
    CCTexturePVR* pvr = new CCTexturePVR();
    if (pvr->unpackPVRData(copy.data(), (unsigned int)copy.size()))
    {
        check(pvr->getNumberOfMipmaps() >= 1 && pvr->getNumberOfMipmaps() <= CC_PVRMIPMAP_MAX);
        check(CCImage::isImageSizeAllowed(pvr->getWidth(), pvr->getHeight()));
        const uint8_t* begin = copy.data();
        const uint8_t* end = copy.data() + copy.size();
        for (unsigned int i = 0; i < pvr->getNumberOfMipmaps(); i++)
        {
            const CCPVRMipmap& level = pvr->getMipmaps()[i];
            // Each level must be non-empty and lie wholly inside the copy.
            check(level.len > 0 && level.address >= begin && level.address <= end &&
                  level.len <= (size_t)(end - level.address));
        }
    }
    else
    {
        // A refused header must leave no mipmap levels behind.
        check(pvr->getNumberOfMipmaps() == 0);
    }
    pvr->release();
    return 0;
}

const ImageFuzzTarget kImageFuzzTargets[] = {
    {"image", fuzzImageDecoders},
    {"pvr", fuzzPVRHeader},
    {"plist", fuzzPlistReader},
    {"spriteframes", fuzzSpriteFrameLists},
    {"tmx", fuzzTMXReader},
    {"tga", fuzzTGAReader},
};
const size_t kImageFuzzTargetCount = sizeof(kImageFuzzTargets) / sizeof(kImageFuzzTargets[0]);
