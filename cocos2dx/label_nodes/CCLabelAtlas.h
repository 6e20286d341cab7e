#ifndef __CCLABEL_ATLAS_H__
#define __CCLABEL_ATLAS_H__

#include "base_nodes/CCAtlasNode.h"
#include "CCProtocols.h"
#include <string>

NS_CC_BEGIN

/**
 * A label drawn from a character map: an image of equal tiles in character order, the first tile
 * being the character startCharMap. Each byte of the text shows one tile, left to right; the
 * content size is (length x item width, item height). Fast to change, for scores and counters.
 */
class CC_DLL CCLabelAtlas : public CCAtlasNode, public CCLabelProtocol
{
public:
    CCLabelAtlas() : m_uMapStartChar(0) {}
    virtual ~CCLabelAtlas() {}

    // The character map is an image file; NULL when it cannot be loaded.
    static CCLabelAtlas* create(const char* string, const char* charMapFile, unsigned int itemWidth,
                                unsigned int itemHeight, unsigned int startCharMap);
    /**
     * The character map described by a property list: "version" 1, "textureFilename" (relative to
     * the list), "itemWidth" and "itemHeight" in pixels and "firstChar". NULL when the list cannot
     * be read or lacks one of them.
     */
    static CCLabelAtlas* create(const char* string, const char* fntFile);

    bool initWithString(const char* string, const char* charMapFile, unsigned int itemWidth,
                        unsigned int itemHeight, unsigned int startCharMap);
    bool initWithString(const char* string, const char* fntFile);
    bool initWithString(const char* string, CCTexture2D* texture, unsigned int itemWidth,
                        unsigned int itemHeight, unsigned int startCharMap);

    // Fills a quad per character of the text.
    virtual void updateAtlasValues();

    // -- CCLabelProtocol ---------------------------------------------------------------------

    virtual void setString(const char* label);
    virtual const char* getString(void);

protected:
    std::string m_sString;
    // The character of the first tile.
    unsigned int m_uMapStartChar;
};

NS_CC_END

#endif
