/*
 * Keeps a growable, malloc'd array of quads for one texture, together with a 16-bit index list,
 * and draws them through two GL buffers. The quad editing methods shift, copy and zero entries in
 * place and set the dirty flag. resizeArrays grows or shrinks both arrays with realloc.
 * drawNumberOfQuads creates the buffers on its first call, resizes them when the capacity changed
 * since they were sized, re-uploads the quads when dirty, and issues one indexed draw per block of
 * at most kCCTextureAtlasMaxQuadsPerDraw quads. GL is touched only on the draw path, and
 * listenBackToForeground forgets the buffer names so the next draw builds them again.
 */
#include "textures/CCTextureAtlas.h"
#include "ccMacros.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/CCGLProgram.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <sys/mman.h>

NS_CC_BEGIN

namespace
{
// Byte size of one quad; every offset and length in the quad array is a count of quads times this.
const size_t kQuadSize = sizeof(ccV3F_C4B_T2F_Quad);

// Large atlases (a tile map's layer holds many thousands of quads) are written once from start to
// end: on large pages that costs one fault per 2 MiB instead of one per 4 KiB.
void adviseLargePages(void* block, size_t bytes)
{
    const uintptr_t kLarge = 2 * 1024 * 1024;
    // Blocks under 4 MiB are left alone; a block of 4 MiB or more always holds at least one whole
    // aligned 2 MiB page.
    if (bytes < 2 * kLarge)
    {
        return;
    }
    // The start is rounded up and the end rounded down to 2 MiB boundaries, so only whole large
    // pages inside the block are advised: a 5 MiB block at 0x100000 gives begin 0x200000 and end
    // 0x600000, two large pages.
    uintptr_t begin = ((uintptr_t)block + kLarge - 1) & ~(kLarge - 1);
    uintptr_t end = ((uintptr_t)block + bytes) & ~(kLarge - 1);
    if (end > begin)
    {
        // The result is ignored; the block is used the same way whether or not the advice is
        // taken.
        madvise((void*)begin, end - begin, MADV_HUGEPAGE);
    }
}
} // namespace

CCTextureAtlas::CCTextureAtlas()
    : m_pIndices(NULL), m_bDirty(false), m_uTotalQuads(0), m_uCapacity(0), m_pTexture(NULL), m_pQuads(NULL),
      m_uBufferCapacity(0)
{
    // Zero names mean no GL buffers exist yet; the first draw creates them.
    m_pBuffersVBO[0] = m_pBuffersVBO[1] = 0;
}

CCTextureAtlas::~CCTextureAtlas()
{
    CCLOGINFO("cocos2d: CCTextureAtlas deallocing %p.", this);
    // The arrays come from realloc, so they are released with free; the buffers and the texture
    // retained by setTexture go after them.
    CC_SAFE_FREE(m_pQuads);
    CC_SAFE_FREE(m_pIndices);
    releaseVBO();
    CC_SAFE_RELEASE(m_pTexture);
}

const char* CCTextureAtlas::description()
{
    char buffer[64];
    // snprintf cuts the text to the 64-byte buffer; the returned pointer stays valid until the
    // next call overwrites the stored string.
    snprintf(buffer, sizeof(buffer), "<CCTextureAtlas | totalQuads = %u>", m_uTotalQuads);
    m_strDescription = buffer;
    return m_strDescription.c_str();
}

unsigned int CCTextureAtlas::getTotalQuads()
{
    return m_uTotalQuads;
}

unsigned int CCTextureAtlas::getCapacity()
{
    return m_uCapacity;
}

CCTexture2D* CCTextureAtlas::getTexture()
{
    return m_pTexture;
}

void CCTextureAtlas::setTexture(CCTexture2D* texture)
{
    // Retaining the new texture before releasing the old one keeps it alive when the same texture
    // is set again.
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;
}

ccV3F_C4B_T2F_Quad* CCTextureAtlas::getQuads()
{
    // Whoever takes the quads is about to change them.
    m_bDirty = true;
    return m_pQuads;
}

void CCTextureAtlas::setQuads(ccV3F_C4B_T2F_Quad* quads)
{
    // The atlas takes this pointer as its array, so the destructor and resizeArrays free or
    // realloc it; capacity and count are left as they are.
    m_pQuads = quads;
    m_bDirty = true;
}

CCTextureAtlas* CCTextureAtlas::create(const char* file, unsigned int capacity)
{
    CCTextureAtlas* pTextureAtlas = new CCTextureAtlas();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pTextureAtlas->autorelease();
    if (pTextureAtlas->initWithFile(file, capacity))
    {
        return pTextureAtlas;
    }
    // The object is already in the autorelease pool, so on failure the pool frees it.
    return NULL;
}

CCTextureAtlas* CCTextureAtlas::createWithTexture(CCTexture2D* texture, unsigned int capacity)
{
    CCTextureAtlas* pTextureAtlas = new CCTextureAtlas();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pTextureAtlas->autorelease();
    if (pTextureAtlas->initWithTexture(texture, capacity))
    {
        return pTextureAtlas;
    }
    return NULL;
}

bool CCTextureAtlas::initWithFile(const char* file, unsigned int capacity)
{
    // A NULL file name is handled like a file that cannot be loaded; for a name already loaded the
    // cache returns its existing texture.
    CCTexture2D* texture = file ? CCTextureCache::sharedTextureCache()->addImage(file) : NULL;
    if (!texture)
    {
        CCLOG("cocos2d: Could not open file: %s", file ? file : "(null)");
        return false;
    }
    return initWithTexture(texture, capacity);
}

bool CCTextureAtlas::initWithTexture(CCTexture2D* texture, unsigned int capacity)
{
    CCAssert(texture != NULL, "texture should not be null");
    if (!texture)
    {
        return false;
    }

    // Capacity and count are reset and both arrays freed so that resizeArrays allocates from
    // scratch; with a capacity of 0 it returns at once, the arrays stay NULL and drawing does
    // nothing until the atlas is resized.
    m_uCapacity = 0;
    m_uTotalQuads = 0;
    CC_SAFE_FREE(m_pQuads);
    CC_SAFE_FREE(m_pIndices);
    setTexture(texture);

    if (!resizeCapacity(capacity))
    {
        CCLOG("cocos2d: CCTextureAtlas: not enough memory");
        return false;
    }
    m_bDirty = true;
    return true;
}

void CCTextureAtlas::listenBackToForeground(CCObject* obj)
{
    CC_UNUSED_PARAM(obj);
    // The old buffer names died with the old context: forget them rather than delete them.
    m_pBuffersVBO[0] = m_pBuffersVBO[1] = 0;
    // Zero names with zero buffer capacity send the next draw to setupVBO, which generates new
    // names and uploads quads and indices.
    m_uBufferCapacity = 0;
    m_bDirty = true;
}

void CCTextureAtlas::setupIndices()
{
    // Each quad (tl, bl, tr, br) is two triangles; every draw call of up to
    // kCCTextureAtlasMaxQuadsPerDraw quads uses the same list from its head.
    unsigned int indexed = std::min(m_uCapacity, kCCTextureAtlasMaxQuadsPerDraw);
    for (unsigned int i = 0; i < indexed; i++)
    {
        // At most kCCTextureAtlasMaxQuadsPerDraw quads are indexed, so the largest base is 65532
        // and the GLushort cast does not wrap. For quad 2 the base is 8 and the indices are 8, 9,
        // 10, 11, 10, 9: triangles (tl, bl, tr) and (br, tr, bl).
        GLushort base = (GLushort)(i * 4);
        m_pIndices[i * 6 + 0] = base + 0;
        m_pIndices[i * 6 + 1] = base + 1;
        m_pIndices[i * 6 + 2] = base + 2;
        m_pIndices[i * 6 + 3] = base + 3;
        m_pIndices[i * 6 + 4] = base + 2;
        m_pIndices[i * 6 + 5] = base + 1;
    }
}

void CCTextureAtlas::releaseVBO()
{
    // glDeleteBuffers runs only when names were generated; either way the buffer capacity is
    // reset, so a later draw sizes them again.
    if (m_pBuffersVBO[0] || m_pBuffersVBO[1])
    {
        glDeleteBuffers(2, m_pBuffersVBO);
        m_pBuffersVBO[0] = m_pBuffersVBO[1] = 0;
    }
    m_uBufferCapacity = 0;
}

void CCTextureAtlas::setupVBO()
{
    // Both names are generated and filled at once, so the buffers are never drawn from while
    // empty.
    glGenBuffers(2, m_pBuffersVBO);
    mapBuffers();
}

void CCTextureAtlas::mapBuffers()
{
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    // The vertex buffer is sized for the whole capacity and filled from m_pQuads, so the quad
    // array must hold capacity entries at this point.
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(kQuadSize * m_uCapacity), m_pQuads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // Every draw call uses indices from the start of the list, so one call's worth is enough.
    unsigned int indexedQuads = std::min(m_uCapacity, kCCTextureAtlasMaxQuadsPerDraw);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(sizeof(GLushort) * indexedQuads * 6), m_pIndices,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    // Recording the capacity lets drawNumberOfQuads detect a later resize; all quads were just
    // uploaded, so the dirty flag is cleared.
    m_uBufferCapacity = m_uCapacity;
    m_bDirty = false;
}

// -- Quads -----------------------------------------------------------------------------------

void CCTextureAtlas::updateQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index)
{
    CCAssert(index < m_uCapacity, "updateQuadWithTexture: Invalid index");
    if (!quad || index >= m_uCapacity)
    {
        return;
    }
    // Writing past the count grows it: with 3 quads, updating index 7 makes the count 8, and quads
    // 3 to 6 hold whatever the array held (zeroes if resizeCapacity cleared them).
    m_uTotalQuads = std::max(index + 1, m_uTotalQuads);
    m_pQuads[index] = *quad;
    m_bDirty = true;
}

void CCTextureAtlas::insertQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index)
{
    CCAssert(index < m_uCapacity, "insertQuadWithTexture: Invalid index");
    CCAssert(m_uTotalQuads < m_uCapacity, "invalid totalQuads");
    // index may equal the count, which appends; the count must stay below capacity to leave room
    // for one more.
    if (!quad || index >= m_uCapacity || index > m_uTotalQuads || m_uTotalQuads >= m_uCapacity)
    {
        return;
    }

    m_uTotalQuads++;
    // With 5 quads and index 2, the count becomes 6 and the 3 quads at 2..4 move to 3..5 before
    // the new one is written at 2.
    unsigned int remaining = (m_uTotalQuads - 1) - index;
    if (remaining > 0)
    {
        memmove(&m_pQuads[index + 1], &m_pQuads[index], kQuadSize * remaining);
    }
    m_pQuads[index] = *quad;
    m_bDirty = true;
}

void CCTextureAtlas::insertQuads(ccV3F_C4B_T2F_Quad* quads, unsigned int index, unsigned int amount)
{
    CCAssert(index + amount <= m_uCapacity, "insertQuadWithTexture: Invalid index + amount");
    CCAssert(m_uTotalQuads + amount <= m_uCapacity, "invalid totalQuads");
    // The size_t sum keeps count + amount from wrapping around in the capacity check.
    if (!quads || amount == 0 || index > m_uTotalQuads || (size_t)m_uTotalQuads + amount > m_uCapacity)
    {
        return;
    }

    // With 4 quads, index 1 and amount 3, the 3 quads at 1..3 move to 4..6, the new ones fill 1..3
    // and the count becomes 7.
    unsigned int remaining = m_uTotalQuads - index;
    m_uTotalQuads += amount;
    if (remaining > 0)
    {
        memmove(&m_pQuads[index + amount], &m_pQuads[index], kQuadSize * remaining);
    }
    memcpy(&m_pQuads[index], quads, kQuadSize * amount);
    m_bDirty = true;
}

void CCTextureAtlas::insertQuadFromIndex(unsigned int oldIndex, unsigned int newIndex)
{
    CCAssert(newIndex < m_uTotalQuads, "insertQuadFromIndex:atIndex: Invalid index");
    CCAssert(oldIndex < m_uTotalQuads, "insertQuadFromIndex:atIndex: Invalid index");
    if (oldIndex == newIndex || oldIndex >= m_uTotalQuads || newIndex >= m_uTotalQuads)
    {
        return;
    }

    // Shift the quads between the two places by one towards the old place.
    unsigned int howMany = oldIndex > newIndex ? oldIndex - newIndex : newIndex - oldIndex;
    // For old 2 and new 5, quads 3..5 move down to 2..4 and the saved quad goes to 5. For old 5
    // and new 2, quads 2..4 move up to 3..5 and the saved quad goes to 2.
    unsigned int dst = oldIndex;
    unsigned int src = oldIndex + 1;
    if (oldIndex > newIndex)
    {
        dst = newIndex + 1;
        src = newIndex;
    }

    // Saved first, because the memmove overwrites its slot.
    ccV3F_C4B_T2F_Quad quadsBackup = m_pQuads[oldIndex];
    memmove(&m_pQuads[dst], &m_pQuads[src], kQuadSize * howMany);
    m_pQuads[newIndex] = quadsBackup;
    m_bDirty = true;
}

void CCTextureAtlas::removeQuadAtIndex(unsigned int index)
{
    CCAssert(index < m_uTotalQuads, "removeQuadAtIndex: Invalid index");
    if (index >= m_uTotalQuads)
    {
        return;
    }

    // Removing index 2 of 5 moves the 2 quads at 3..4 down to 2..3; removing the last quad moves
    // nothing.
    unsigned int remaining = (m_uTotalQuads - 1) - index;
    if (remaining > 0)
    {
        memmove(&m_pQuads[index], &m_pQuads[index + 1], kQuadSize * remaining);
    }
    m_uTotalQuads--;
    m_bDirty = true;
}

void CCTextureAtlas::removeQuadsAtIndex(unsigned int index, unsigned int amount)
{
    CCAssert((size_t)index + amount <= m_uTotalQuads, "removeQuadAtIndex: index + amount out of bounds");
    if ((size_t)index + amount > m_uTotalQuads)
    {
        return;
    }

    // With 10 quads, index 2 and amount 3, the 5 quads at 5..9 move to 2..6 and the count becomes
    // 7.
    unsigned int remaining = m_uTotalQuads - (index + amount);
    m_uTotalQuads -= amount;
    if (remaining > 0)
    {
        memmove(&m_pQuads[index], &m_pQuads[index + amount], kQuadSize * remaining);
    }
    m_bDirty = true;
}

void CCTextureAtlas::removeAllQuads()
{
    // Only the count is reset; the array keeps its quads and its capacity.
    m_uTotalQuads = 0;
}

bool CCTextureAtlas::resizeCapacity(unsigned int newCapacity)
{
    // New quads are zeroed, so quads counted later without being written hold zeroes.
    return resizeArrays(newCapacity, true);
}

bool CCTextureAtlas::resizeCapacityUncleared(unsigned int newCapacity)
{
    return resizeArrays(newCapacity, false);
}

bool CCTextureAtlas::resizeArrays(unsigned int newCapacity, bool clearNewQuads)
{
    // An unchanged capacity returns at once, unless it is non-zero and the array is missing; in
    // that case the array is allocated again.
    if (newCapacity == m_uCapacity && (m_pQuads || newCapacity == 0))
    {
        return true;
    }

    if (newCapacity == 0)
    {
        // Capacity 0 frees both arrays rather than calling realloc with size 0.
        CC_SAFE_FREE(m_pQuads);
        CC_SAFE_FREE(m_pIndices);
        m_uCapacity = 0;
        m_uTotalQuads = 0;
        m_bDirty = true;
        return true;
    }

    unsigned int oldCapacity = m_uCapacity;

    // realloc keeps the old block when it fails, so a failure leaves the atlas as it was.
    ccV3F_C4B_T2F_Quad* tmpQuads = (ccV3F_C4B_T2F_Quad*)realloc(m_pQuads, kQuadSize * newCapacity);
    if (!tmpQuads)
    {
        CCLOG("cocos2d: CCTextureAtlas: not enough memory for %u quads", newCapacity);
        return false;
    }
    m_pQuads = tmpQuads;
    // Called after every successful resize; the hint only applies to blocks of 4 MiB or more.
    adviseLargePages(m_pQuads, kQuadSize * newCapacity);

    // Every draw call starts its indices at the list's head: one call's worth covers any capacity.
    unsigned int oldIndexed = std::min(oldCapacity, kCCTextureAtlasMaxQuadsPerDraw);
    unsigned int newIndexed = std::min(newCapacity, kCCTextureAtlasMaxQuadsPerDraw);
    // Growing from 100 to 200 quads reallocates and rebuilds the indices; growing from 20000 to
    // 30000 keeps them, since both index 16384 quads.
    if (newIndexed != oldIndexed || !m_pIndices)
    {
        GLushort* tmpIndices = (GLushort*)realloc(m_pIndices, sizeof(GLushort) * 6 * (size_t)newIndexed);
        if (!tmpIndices)
        {
            CCLOG("cocos2d: CCTextureAtlas: not enough memory for %u quads", newCapacity);
            // The quads may have grown; that is harmless, but keep them no smaller than the capacity.
            return false;
        }
        m_pIndices = tmpIndices;
    }

    if (clearNewQuads && newCapacity > oldCapacity)
    {
        // Only the grown tail is zeroed; quads below the old capacity keep their content.
        memset(&m_pQuads[oldCapacity], 0, kQuadSize * (newCapacity - oldCapacity));
    }

    m_uCapacity = newCapacity;
    // Shrinking below the count drops the quads past the new end.
    m_uTotalQuads = std::min(m_uTotalQuads, newCapacity);

    if (newIndexed != oldIndexed)
    {
        setupIndices();
    }
    // The GL buffers are sized again on the next draw.
    m_bDirty = true;
    return true;
}

void CCTextureAtlas::increaseTotalQuadsWith(unsigned int amount)
{
    CCAssert((size_t)m_uTotalQuads + amount <= m_uCapacity, "invalid totalQuads");
    // The count is clamped to the capacity even when the assertion does not stop the call.
    m_uTotalQuads = (unsigned int)std::min((size_t)m_uTotalQuads + amount, (size_t)m_uCapacity);
}

void CCTextureAtlas::moveQuadsFromIndex(unsigned int oldIndex, unsigned int amount, unsigned int newIndex)
{
    CCAssert((size_t)newIndex + amount <= m_uTotalQuads, "insertQuadFromIndex:atIndex: Invalid index");
    CCAssert(oldIndex < m_uTotalQuads, "insertQuadFromIndex:atIndex: Invalid index");
    // The size_t sums keep index + amount from wrapping; both the source block and the destination
    // block must lie within the count.
    if (oldIndex == newIndex || amount == 0 || (size_t)newIndex + amount > m_uTotalQuads ||
        (size_t)oldIndex + amount > m_uTotalQuads)
    {
        return;
    }

    // The block is copied aside because the shift below overwrites its old place.
    ccV3F_C4B_T2F_Quad* tempQuads = (ccV3F_C4B_T2F_Quad*)malloc(kQuadSize * amount);
    if (!tempQuads)
    {
        return;
    }
    memcpy(tempQuads, &m_pQuads[oldIndex], kQuadSize * amount);

    // For old 5, amount 2 and new 1, quads 1..4 move to 3..6 and the block lands at 1..2. For old
    // 2, amount 3 and new 5, quads 5..7 move to 2..4 and the block lands at 5..7.
    if (newIndex < oldIndex)
    {
        // The quads in [newIndex, oldIndex) move up behind the block.
        memmove(&m_pQuads[newIndex + amount], &m_pQuads[newIndex], (oldIndex - newIndex) * kQuadSize);
    }
    else
    {
        // The quads after the block, up to its new end, move down in front of it.
        memmove(&m_pQuads[oldIndex], &m_pQuads[oldIndex + amount], (newIndex - oldIndex) * kQuadSize);
    }
    memcpy(&m_pQuads[newIndex], tempQuads, amount * kQuadSize);

    free(tempQuads);
    m_bDirty = true;
}

void CCTextureAtlas::moveQuadsFromIndex(unsigned int index, unsigned int newIndex)
{
    CCAssert(index <= m_uTotalQuads, "invalid index");
    CCAssert((size_t)newIndex + (m_uTotalQuads - index) <= m_uCapacity,
             "moveQuadsFromIndex move is out of bounds");
    // The tail from index to the count moves in one memmove, so overlapping ranges are handled;
    // the count itself is unchanged.
    if (index > m_uTotalQuads || (size_t)newIndex + (m_uTotalQuads - index) > m_uCapacity)
    {
        return;
    }
    memmove(m_pQuads + newIndex, m_pQuads + index, (m_uTotalQuads - index) * kQuadSize);
    m_bDirty = true;
}

void CCTextureAtlas::fillWithEmptyQuadsFromIndex(unsigned int index, unsigned int amount)
{
    if (index >= m_uCapacity)
    {
        return;
    }
    // Clamped to the capacity: index 8 and amount 5 with capacity 10 zero 2 quads; the count is
    // not changed.
    unsigned int count = std::min(amount, m_uCapacity - index);
    memset(&m_pQuads[index], 0, kQuadSize * count);
    m_bDirty = true;
}

// -- Drawing ---------------------------------------------------------------------------------

void CCTextureAtlas::drawQuads()
{
    drawNumberOfQuads(m_uTotalQuads, 0);
}

void CCTextureAtlas::drawNumberOfQuads(unsigned int n)
{
    drawNumberOfQuads(n, 0);
}

void CCTextureAtlas::drawNumberOfQuads(unsigned int n, unsigned int start)
{
    // Nothing is drawn without quads or from past the capacity; n is then clamped, so start 90 and
    // n 20 with capacity 100 draw 10.
    if (n == 0 || start >= m_uCapacity || !m_pQuads)
    {
        return;
    }
    n = std::min(n, m_uCapacity - start);

    ccGLBindTexture2D(m_pTexture ? m_pTexture->getName() : 0);

    // No vertex buffer name means the first draw, or the first after listenBackToForeground. A
    // capacity change since the buffers were sized reallocates both, re-uploads every quad and
    // clears the dirty flag.
    if (!m_pBuffersVBO[0])
    {
        setupVBO();
    }
    else if (m_uBufferCapacity != m_uCapacity)
    {
        mapBuffers();
    }

    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    if (m_bDirty)
    {
        // Everything in use goes up, so a later draw of another range never sees stale quads.
        unsigned int upload = std::max(m_uTotalQuads, start + n);
        // Fresh storage first: writing into the storage an earlier frame still draws from would
        // wait for that frame to finish.
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(kQuadSize * m_uCapacity), NULL, GL_DYNAMIC_DRAW);
        // upload is at least start + n, so every quad this call draws lies in the uploaded range.
        glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)(kQuadSize * upload), m_pQuads);
        m_bDirty = false;
    }

    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);

    const GLsizei kVertexSize = sizeof(ccV3F_C4B_T2F);
    // Each block points the attributes at its first quad, so the shared index list, which starts
    // at vertex 0, addresses it; 40000 quads from 0 draw as 16384, 16384 and 7232.
    for (unsigned int first = start; first < start + n; first += kCCTextureAtlasMaxQuadsPerDraw)
    {
        unsigned int count = std::min(kCCTextureAtlasMaxQuadsPerDraw, start + n - first);
        size_t base = kQuadSize * first;
        glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, kVertexSize,
                              (GLvoid*)(base + offsetof(ccV3F_C4B_T2F, vertices)));
        glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexSize,
                              (GLvoid*)(base + offsetof(ccV3F_C4B_T2F, colors)));
        glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, kVertexSize,
                              (GLvoid*)(base + offsetof(ccV3F_C4B_T2F, texCoords)));
        // Indices are read from offset 0 of the bound element buffer, six per quad.
        glDrawElements(GL_TRIANGLES, (GLsizei)count * 6, GL_UNSIGNED_SHORT, (GLvoid*)0);
        CC_INCREMENT_GL_DRAWS(1);
    }

    // Nodes that draw from client memory expect no buffer to be bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

NS_CC_END
