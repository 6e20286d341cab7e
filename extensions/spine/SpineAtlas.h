#ifndef __SPINE_ATLAS_H__
#define __SPINE_ATLAS_H__

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace spine
{

enum AtlasFormat
{
    ATLAS_ALPHA,
    ATLAS_INTENSITY,
    ATLAS_LUMINANCE_ALPHA,
    ATLAS_RGB565,
    ATLAS_RGBA4444,
    ATLAS_RGB888,
    ATLAS_RGBA8888
};

enum AtlasFilter
{
    ATLAS_NEAREST,
    ATLAS_LINEAR,
    ATLAS_MIPMAP,
    ATLAS_MIPMAP_NEAREST_NEAREST,
    ATLAS_MIPMAP_LINEAR_NEAREST,
    ATLAS_MIPMAP_NEAREST_LINEAR,
    ATLAS_MIPMAP_LINEAR_LINEAR
};

enum AtlasWrap
{
    ATLAS_CLAMP_TO_EDGE,
    ATLAS_REPEAT
};

// One image of an atlas. Its size comes from the file's optional "size:" line or from the loader.
struct AtlasPage
{
    std::string name;
    AtlasFormat format = ATLAS_RGBA8888;
    AtlasFilter minFilter = ATLAS_NEAREST;
    AtlasFilter magFilter = ATLAS_NEAREST;
    AtlasWrap uWrap = ATLAS_CLAMP_TO_EDGE;
    AtlasWrap vWrap = ATLAS_CLAMP_TO_EDGE;
    int width = 0;
    int height = 0;
    // What the loader made for the page (the node keeps a texture atlas here).
    void* rendererObject = nullptr;
    // Set by the loader when it put the page's image into a shared cache itself.
    bool addedToCache = false;
};

// One packed image: where it sits on its page, and how it was stripped of blank borders.
struct AtlasRegion
{
    std::string name;
    AtlasPage* page = nullptr;
    int x = 0, y = 0;
    int width = 0, height = 0;
    int originalWidth = 0, originalHeight = 0;
    int offsetX = 0, offsetY = 0;
    int index = -1;
    bool rotate = false;
    float u = 0, v = 0, u2 = 0, v2 = 0;
    std::vector<int> splits;
    std::vector<int> pads;
};

// Makes and disposes of what a page needs to be drawn. load answers false when the page's image
// cannot be had; it may set the page's size when the file gave none.
class AtlasPageLoader
{
public:
    virtual ~AtlasPageLoader() {}
    virtual bool load(AtlasPage& page, const std::string& path) = 0;
    virtual void unload(AtlasPage& page, bool forgetCached) = 0;
};

// The texture-atlas text: pages and the regions packed on them.
class Atlas
{
public:
    // Limits on outside input.
    static const size_t kMaxTextSize = 16 * 1024 * 1024;
    static const size_t kMaxPages = 256;
    static const size_t kMaxRegions = 65536;
    static const int kMaxCoordinate = 65536;

    /**
     * Reads atlas text. Page images are named relative to `dir` and handed to the loader (none:
     * pages are not loaded). NULL with a reason in `error` when the text is not an atlas, breaks a
     * limit, or a page cannot be loaded; pages loaded until then are unloaded again.
     */
    static Atlas* read(const char* text, size_t size, const std::string& dir, AtlasPageLoader* loader,
                       std::string* error);
    // Unloads the pages through the loader; `forgetCached` lets it drop images it cached itself.
    void dispose(bool forgetCached);
    ~Atlas();

    // The first region of that name, or NULL.
    const AtlasRegion* findRegion(const std::string& name) const;

    const std::vector<std::unique_ptr<AtlasPage>>& getPages() const { return m_pages; }
    const std::vector<std::unique_ptr<AtlasRegion>>& getRegions() const { return m_regions; }

private:
    Atlas() {}
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;
    void computeTextureCoordinates();

    std::vector<std::unique_ptr<AtlasPage>> m_pages;
    std::vector<std::unique_ptr<AtlasRegion>> m_regions;
    std::unordered_map<std::string, AtlasRegion*> m_byName;
    std::vector<bool> m_loaded;
    AtlasPageLoader* m_pLoader = nullptr;
};

} // namespace spine

#endif
