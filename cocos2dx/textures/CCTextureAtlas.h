#ifndef __CCTEXTURE_ATLAS_H__
#define __CCTEXTURE_ATLAS_H__

#include "CCGL.h"
#include "cocoa/CCObject.h"
#include "ccTypes.h"
#include <string>

NS_CC_BEGIN

class CCTexture2D;

/**
 * Quads of one texture drawn together: a growable array of textured, coloured quads (capacity
 * and count), the index list that turns quads into two triangles each (one draw call's worth,
 * shared by every call), and the GL buffers they are uploaded to. Drawing uploads the quads only when they
 * changed since the last upload.
 *
 * Indices are 16-bit, so one draw call covers at most kCCTextureAtlasMaxQuadsPerDraw quads;
 * larger atlases are drawn in several calls, each one starting its vertices at its first quad.
 */
class CC_DLL CCTextureAtlas : public CCObject
{
public:
    CCTextureAtlas();
    virtual ~CCTextureAtlas();

    const char* description();

    // An atlas over the image of a file (through the texture cache); NULL when it cannot be loaded.
    static CCTextureAtlas* create(const char* file, unsigned int capacity);
    bool initWithFile(const char* file, unsigned int capacity);

    // The texture is retained. A capacity of 0 is allowed; the atlas grows with resizeCapacity.
    static CCTextureAtlas* createWithTexture(CCTexture2D* texture, unsigned int capacity);
    bool initWithTexture(CCTexture2D* texture, unsigned int capacity);

    // Replaces the quad at index (index < capacity); the count grows to index + 1 if needed.
    void updateQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index);
    // Inserts a quad at index (index <= count < capacity), moving the following ones up.
    void insertQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index);
    // Inserts amount quads at index (count + amount <= capacity).
    void insertQuads(ccV3F_C4B_T2F_Quad* quads, unsigned int index, unsigned int amount);
    // Moves the quad at fromIndex to newIndex, shifting those between (both < count).
    void insertQuadFromIndex(unsigned int fromIndex, unsigned int newIndex);
    // Removes the quad at index (index < count), moving the following ones down.
    void removeQuadAtIndex(unsigned int index);
    void removeQuadsAtIndex(unsigned int index, unsigned int amount);
    void removeAllQuads();

    /**
     * Grows or shrinks the arrays to newCapacity quads; the count is cut to it when it shrinks.
     * False (and the atlas left as it was) when the memory cannot be had.
     */
    bool resizeCapacity(unsigned int newCapacity);
    // The same, leaving the new quads as the allocator gives them: for a caller that writes every
    // one of them before they are counted or drawn.
    bool resizeCapacityUncleared(unsigned int newCapacity);

    // Counts amount more quads as used (their content is whatever the arrays hold).
    void increaseTotalQuadsWith(unsigned int amount);
    // Moves amount quads from oldIndex to newIndex; the quads in between take their place.
    void moveQuadsFromIndex(unsigned int oldIndex, unsigned int amount, unsigned int newIndex);
    // Moves every quad from index on to newIndex (the capacity must hold them).
    void moveQuadsFromIndex(unsigned int index, unsigned int newIndex);
    // Zeroes amount quads from index on.
    void fillWithEmptyQuadsFromIndex(unsigned int index, unsigned int amount);

    // Draws the first n quads / n quads from start, with the program and blend function in use.
    void drawNumberOfQuads(unsigned int n);
    void drawNumberOfQuads(unsigned int n, unsigned int start);
    // Draws every quad.
    void drawQuads();

    // The GL context was lost and made again: buffers are made anew on the next draw.
    void listenBackToForeground(CCObject* obj);

    // Whether the quads changed since they were last uploaded.
    inline bool isDirty(void) { return m_bDirty; }
    inline void setDirty(bool bDirty) { m_bDirty = bDirty; }

    unsigned int getTotalQuads();
    unsigned int getCapacity();
    CCTexture2D* getTexture();
    // Retained.
    void setTexture(CCTexture2D* texture);
    // Direct access to the quads; the atlas takes them as changed.
    ccV3F_C4B_T2F_Quad* getQuads();
    void setQuads(ccV3F_C4B_T2F_Quad* quads);

protected:
    GLushort* m_pIndices;
    // 0: vertices, 1: indices. Made on the first draw, since an atlas may be built before GL runs.
    GLuint m_pBuffersVBO[2];
    bool m_bDirty;
    unsigned int m_uTotalQuads;
    unsigned int m_uCapacity;
    CCTexture2D* m_pTexture;
    ccV3F_C4B_T2F_Quad* m_pQuads;

private:
    void setupIndices();
    bool resizeArrays(unsigned int newCapacity, bool clearNewQuads);
    void mapBuffers();
    void setupVBO();
    void releaseVBO();

    // Capacity for which the GL buffers were sized (they are resized with the arrays).
    unsigned int m_uBufferCapacity;
    std::string m_strDescription;
};

// 16-bit indices reach 65536 vertices: 16384 quads per draw call.
static const unsigned int kCCTextureAtlasMaxQuadsPerDraw = 16384;

NS_CC_END

#endif
