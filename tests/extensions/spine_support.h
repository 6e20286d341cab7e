// Shared pieces of the skeletal-animation tests: the fixture files and readers over them.
#ifndef KESTREL_TESTS_EXTENSIONS_SPINE_SUPPORT_H
#define KESTREL_TESTS_EXTENSIONS_SPINE_SUPPORT_H

#include "SkeletonJson.h"
#include "SpineAtlas.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace spinetest
{

inline std::string fixturePath(const std::string& name)
{
    return std::string(KESTREL_SOURCE_DIR) + "/tests/fixtures/spine/" + name;
}

inline std::string readFixture(const std::string& name)
{
    std::ifstream in(fixturePath(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Atlas text without loading its pages.
inline std::unique_ptr<spine::Atlas> atlasOf(const std::string& text, std::string* error = nullptr)
{
    return std::unique_ptr<spine::Atlas>(spine::Atlas::read(text.data(), text.size(), "", nullptr, error));
}

// Skeleton JSON read against an atlas (or none).
inline std::unique_ptr<spine::SkeletonData> skeletonOf(const std::string& json,
                                                       const spine::Atlas* atlas = nullptr, float scale = 1,
                                                       std::string* error = nullptr)
{
    spine::SkeletonJson reader(atlas, scale);
    std::unique_ptr<spine::SkeletonData> data(reader.readSkeletonData(json.data(), json.size()));
    if (error)
    {
        *error = reader.getError();
    }
    return data;
}

} // namespace spinetest

#endif
