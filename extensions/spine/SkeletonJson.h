#ifndef __SPINE_SKELETON_JSON_H__
#define __SPINE_SKELETON_JSON_H__

#include "SkeletonData.h"

#include <cstddef>
#include <string>

namespace spine
{

class Atlas;

/**
 * Reads skeleton data from the editor's JSON export. Region attachments find their images in the
 * atlas by name (without an atlas they carry no region and are never drawn). Distances are
 * multiplied by the scale.
 */
class SkeletonJson
{
public:
    // Limits on outside input.
    static const size_t kMaxTextSize = 32 * 1024 * 1024;
    static const int kMaxDepth = 32;
    static const size_t kMaxItems = 100000;

    explicit SkeletonJson(const Atlas* atlas, float scale = 1) : m_pAtlas(atlas), m_scale(scale) {}

    // NULL on failure; getError() then tells why.
    SkeletonData* readSkeletonData(const char* json, size_t size);
    const std::string& getError() const { return m_error; }

private:
    const Atlas* m_pAtlas;
    float m_scale;
    std::string m_error;
};

} // namespace spine

#endif
