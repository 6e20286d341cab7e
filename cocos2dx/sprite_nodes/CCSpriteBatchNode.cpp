#include "sprite_nodes/CCSpriteBatchNode.h"
#include "effects/CCGrid.h"
#include "CCDirector.h"
#include "ccMacros.h"
#include "kazmath/GL/matrix.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"
#include <algorithm>
#include <climits>

NS_CC_BEGIN

CCSpriteBatchNode* CCSpriteBatchNode::createWithTexture(CCTexture2D* tex, unsigned int capacity)
{
    CCSpriteBatchNode* batchNode = new CCSpriteBatchNode();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    batchNode->autorelease();
    if (batchNode->initWithTexture(tex, capacity))
    {
        return batchNode;
    }
    return NULL;
}

CCSpriteBatchNode* CCSpriteBatchNode::create(const char* fileImage, unsigned int capacity)
{
    CCSpriteBatchNode* batchNode = new CCSpriteBatchNode();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    batchNode->autorelease();
    if (batchNode->initWithFile(fileImage, capacity))
    {
        return batchNode;
    }
    return NULL;
}

CCSpriteBatchNode::CCSpriteBatchNode() : m_pobTextureAtlas(NULL), m_pobDescendants(NULL)
{
    m_blendFunc.src = CC_BLEND_SRC;
    m_blendFunc.dst = CC_BLEND_DST;
}

CCSpriteBatchNode::~CCSpriteBatchNode()
{
    // Sprites that outlive the batch node draw themselves again.
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(m_pobDescendants, pObj)
    {
        CCSprite* pSprite = static_cast<CCSprite*>(pObj);
        if (pSprite->getBatchNode() == this)
        {
            pSprite->setBatchNode(NULL);
        }
    }
    CC_SAFE_RELEASE(m_pobTextureAtlas);
    CC_SAFE_RELEASE(m_pobDescendants);
}

bool CCSpriteBatchNode::initWithTexture(CCTexture2D* tex, unsigned int capacity)
{
    CCAssert(tex != NULL, "CCSpriteBatchNode: texture should not be null");
    if (!tex)
    {
        return false;
    }

    m_blendFunc.src = CC_BLEND_SRC;
    m_blendFunc.dst = CC_BLEND_DST;

    if (0 == capacity)
    {
        capacity = kDefaultSpriteBatchCapacity;
    }

    CCTextureAtlas* atlas = new CCTextureAtlas();
    if (!atlas->initWithTexture(tex, capacity))
    {
        atlas->release();
        return false;
    }
    setTextureAtlas(atlas);
    atlas->release();

    updateBlendFunc();

    // Children are not allocated lazily here: the batch node always has some.
    if (!m_pChildren)
    {
        m_pChildren = new CCArray();
        m_pChildren->initWithCapacity(capacity);
    }
    if (!m_pobDescendants)
    {
        m_pobDescendants = new CCArray();
        m_pobDescendants->initWithCapacity(capacity);
    }

    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

bool CCSpriteBatchNode::init()
{
    CCTexture2D* texture = new CCTexture2D();
    texture->autorelease();
    return initWithTexture(texture, 0);
}

bool CCSpriteBatchNode::initWithFile(const char* fileImage, unsigned int capacity)
{
    CCTexture2D* pTexture2D = fileImage ? CCTextureCache::sharedTextureCache()->addImage(fileImage) : NULL;
    if (!pTexture2D)
    {
        CCLOG("cocos2d: CCSpriteBatchNode: can not load %s", fileImage ? fileImage : "(null)");
        return false;
    }
    return initWithTexture(pTexture2D, capacity);
}

// -- Drawing ---------------------------------------------------------------------------------

void CCSpriteBatchNode::visit(NodeVisitor* visitor)
{
    // Like CCNode::visit, except that the children are not visited: draw puts them all on screen
    // at once. The visitor is not asked about this node; draw gets it.
    if (!m_bVisible)
    {
        return;
    }

    kmGLPushMatrix();
    {
        CCGridVisitScope gridScope(this);

        sortAllChildren();
        transform();

        draw(visitor);
    }
    kmGLPopMatrix();
    setOrderOfArrival(0);
}

void CCSpriteBatchNode::draw(NodeVisitor* visitor)
{
    CC_UNUSED_PARAM(visitor);
    if (!m_pobTextureAtlas || m_pobTextureAtlas->getTotalQuads() == 0 || !m_pShaderProgram)
    {
        return;
    }

    CC_NODE_DRAW_SETUP();

    arrayMakeObjectsPerformSelector(m_pChildren, updateTransform, CCSprite*);

    ccGLBlendFunc(m_blendFunc.src, m_blendFunc.dst);

    m_pobTextureAtlas->drawQuads();
}

// -- Children --------------------------------------------------------------------------------

void CCSpriteBatchNode::addChild(CCNode* child, int zOrder, int tag)
{
    CCAssert(child != NULL, "child should not be null");
    CCSprite* pSprite = dynamic_cast<CCSprite*>(child);
    CCAssert(pSprite != NULL, "CCSpriteBatchNode only supports CCSprites as children");
    CCTexture2D* spriteTexture = pSprite ? pSprite->getTexture() : NULL;
    CCTexture2D* atlasTexture = m_pobTextureAtlas ? m_pobTextureAtlas->getTexture() : NULL;
    bool sameTexture = spriteTexture && atlasTexture && spriteTexture->getName() == atlasTexture->getName();
    CCAssert(sameTexture, "CCSprite is not using the same texture id");
    // Anything else could not be drawn from the atlas: refused.
    if (!pSprite || !sameTexture)
    {
        return;
    }

    CCNode::addChild(child, zOrder, tag);
    // The base refuses a sprite that has a parent already.
    if (child->getParent() == this)
    {
        appendChild(pSprite);
    }
}

void CCSpriteBatchNode::addChild(CCNode* child)
{
    CCAssert(child != NULL, "child should not be null");
    if (child)
    {
        addChild(child, child->getZOrder(), child->getTag());
    }
}

void CCSpriteBatchNode::addChild(CCNode* child, int zOrder)
{
    CCAssert(child != NULL, "child should not be null");
    if (child)
    {
        addChild(child, zOrder, child->getTag());
    }
}

void CCSpriteBatchNode::reorderChild(CCNode* child, int zOrder)
{
    CCAssert(child != NULL, "the child should not be null");
    CCAssert(child == NULL || m_pChildren->containsObject(child), "Child doesn't belong to Sprite");
    if (!child || child->getParent() != this)
    {
        return;
    }

    // Sorted, and the quads moved, on the next visit. An unchanged z-order is no reason to
    // return early: setZOrder gives the child its new z-order before it calls this.
    CCNode::reorderChild(child, zOrder);
}

void CCSpriteBatchNode::removeChild(CCNode* child, bool cleanup)
{
    CCSprite* pSprite = dynamic_cast<CCSprite*>(child);
    if (pSprite == NULL)
    {
        return;
    }

    CCAssert(pSprite->getParent() == this, "sprite batch node should contain the child");
    if (pSprite->getParent() != this)
    {
        return;
    }

    removeSpriteFromAtlas(pSprite);
    CCNode::removeChild(pSprite, cleanup);
}

void CCSpriteBatchNode::removeChildAtIndex(unsigned int uIndex, bool bDoCleanup)
{
    if (uIndex >= m_pChildren->count())
    {
        return;
    }
    removeChild(static_cast<CCNode*>(m_pChildren->objectAtIndex(uIndex)), bDoCleanup);
}

void CCSpriteBatchNode::removeAllChildrenWithCleanup(bool bCleanup)
{
    // Every descendant draws itself again (and may be added elsewhere).
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(m_pobDescendants, pObj)
    {
        static_cast<CCSprite*>(pObj)->setBatchNode(NULL);
    }

    CCNode::removeAllChildrenWithCleanup(bCleanup);

    m_pobDescendants->removeAllObjects();
    m_pobTextureAtlas->removeAllQuads();
}

void CCSpriteBatchNode::sortAllChildren()
{
    if (!m_bReorderChildDirty)
    {
        return;
    }

    // Sorts the children by z-order and order of arrival (and clears the flag).
    CCNode::sortAllChildren();

    if (m_pChildren && m_pChildren->count() > 0)
    {
        // The sprites' own children first, then the quads follow the tree order.
        arrayMakeObjectsPerformSelector(m_pChildren, sortAllChildren, CCSprite*);

        int index = 0;
        CCObject* pObj = NULL;
        CCARRAY_FOREACH(m_pChildren, pObj)
        {
            updateAtlasIndex(static_cast<CCSprite*>(pObj), &index);
        }
    }

    m_bReorderChildDirty = false;
}

void CCSpriteBatchNode::updateAtlasIndex(CCSprite* sprite, int* curIndex)
{
    CCArray* pArray = sprite->getChildren();
    unsigned int count = pArray ? pArray->count() : 0;

    // Gives the sprite the next index, swapping whatever held it to the sprite's old place.
    // Sprites before *curIndex are in place already, so the old place is never one of theirs.
    auto place = [this, sprite, curIndex]()
    {
        int oldIndex = (int)sprite->getAtlasIndex();
        sprite->setAtlasIndex(*curIndex);
        sprite->setOrderOfArrival(0);
        if (oldIndex != *curIndex)
        {
            swap(oldIndex, *curIndex);
        }
        (*curIndex)++;
    };

    if (count == 0)
    {
        place();
        return;
    }

    bool needNewIndex = true;
    if (static_cast<CCSprite*>(pArray->data->arr[0])->getZOrder() >= 0)
    {
        // Every child is drawn after the parent.
        place();
        needNewIndex = false;
    }

    CCObject* pObj = NULL;
    CCARRAY_FOREACH(pArray, pObj)
    {
        CCSprite* child = static_cast<CCSprite*>(pObj);
        if (needNewIndex && child->getZOrder() >= 0)
        {
            place();
            needNewIndex = false;
        }
        updateAtlasIndex(child, curIndex);
    }

    if (needNewIndex)
    {
        // Every child is drawn before the parent.
        place();
    }
}

void CCSpriteBatchNode::swap(int oldIndex, int newIndex)
{
    int count = (int)m_pobDescendants->count();
    if (oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count ||
        (unsigned int)oldIndex >= m_pobTextureAtlas->getTotalQuads() ||
        (unsigned int)newIndex >= m_pobTextureAtlas->getTotalQuads())
    {
        return;
    }

    CCObject** x = m_pobDescendants->data->arr;
    ccV3F_C4B_T2F_Quad* quads = m_pobTextureAtlas->getQuads();

    CCObject* tempItem = x[oldIndex];
    ccV3F_C4B_T2F_Quad tempItemQuad = quads[oldIndex];

    // The sprite that held the new place takes the old one.
    static_cast<CCSprite*>(x[newIndex])->setAtlasIndex(oldIndex);

    x[oldIndex] = x[newIndex];
    quads[oldIndex] = quads[newIndex];
    x[newIndex] = tempItem;
    quads[newIndex] = tempItemQuad;
}

void CCSpriteBatchNode::reorderBatch(bool reorder)
{
    m_bReorderChildDirty = reorder;
}

// -- Atlas -----------------------------------------------------------------------------------

void CCSpriteBatchNode::increaseAtlasCapacity(void)
{
    // Growing by a third keeps the number of copies low as sprites keep coming.
    unsigned int quantity = (m_pobTextureAtlas->getCapacity() + 1) * 4 / 3;

    CCLOG("cocos2d: CCSpriteBatchNode: resizing TextureAtlas capacity from [%lu] to [%lu].",
          (long)m_pobTextureAtlas->getCapacity(), (long)quantity);

    if (!m_pobTextureAtlas->resizeCapacity(quantity))
    {
        CCLOGWARN("cocos2d: WARNING: Not enough memory to resize the atlas");
        CCAssert(false, "Not enough memory to resize the atlas");
    }
}

unsigned int CCSpriteBatchNode::rebuildIndexInOrder(CCSprite* pobParent, unsigned int uIndex)
{
    CCArray* pChildren = pobParent->getChildren();

    CCObject* pObject = NULL;
    CCARRAY_FOREACH(pChildren, pObject)
    {
        CCSprite* pChild = static_cast<CCSprite*>(pObject);
        if (pChild->getZOrder() < 0)
        {
            uIndex = rebuildIndexInOrder(pChild, uIndex);
        }
    }

    // The batch node itself has no quad.
    if (!pobParent->isEqual(this))
    {
        pobParent->setAtlasIndex(uIndex);
        uIndex++;
    }

    CCARRAY_FOREACH(pChildren, pObject)
    {
        CCSprite* pChild = static_cast<CCSprite*>(pObject);
        if (pChild->getZOrder() >= 0)
        {
            uIndex = rebuildIndexInOrder(pChild, uIndex);
        }
    }

    return uIndex;
}

unsigned int CCSpriteBatchNode::highestAtlasIndexInChild(CCSprite* pSprite)
{
    CCArray* pChildren = pSprite->getChildren();
    if (!pChildren || pChildren->count() == 0)
    {
        return pSprite->getAtlasIndex();
    }
    return highestAtlasIndexInChild(static_cast<CCSprite*>(pChildren->lastObject()));
}

unsigned int CCSpriteBatchNode::lowestAtlasIndexInChild(CCSprite* pSprite)
{
    CCArray* pChildren = pSprite->getChildren();
    if (!pChildren || pChildren->count() == 0)
    {
        return pSprite->getAtlasIndex();
    }
    return lowestAtlasIndexInChild(static_cast<CCSprite*>(pChildren->objectAtIndex(0)));
}

unsigned int CCSpriteBatchNode::atlasIndexForChild(CCSprite* pobSprite, int nZ)
{
    CCNode* pParent = pobSprite->getParent();
    CCArray* pBrothers = pParent ? pParent->getChildren() : NULL;
    if (!pBrothers)
    {
        return 0;
    }
    unsigned int uChildIndex = pBrothers->indexOfObject(pobSprite);

    // The batch node's own z-order does not count.
    bool bIgnoreParent = pParent == (CCNode*)this;
    CCSprite* pPrevious = NULL;
    if (uChildIndex > 0 && uChildIndex < UINT_MAX)
    {
        pPrevious = static_cast<CCSprite*>(pBrothers->objectAtIndex(uChildIndex - 1));
    }

    if (bIgnoreParent)
    {
        if (uChildIndex == 0 || !pPrevious)
        {
            return 0;
        }
        return highestAtlasIndexInChild(pPrevious) + 1;
    }

    CCSprite* p = static_cast<CCSprite*>(pParent);
    if (uChildIndex == 0 || !pPrevious)
    {
        // The first child goes just before or just after its parent.
        return nZ < 0 ? p->getAtlasIndex() : p->getAtlasIndex() + 1;
    }

    // On the same side of the parent as the previous brother: right after it and its children.
    if ((pPrevious->getZOrder() < 0 && nZ < 0) || (pPrevious->getZOrder() >= 0 && nZ >= 0))
    {
        return highestAtlasIndexInChild(pPrevious) + 1;
    }

    // The previous brother is before the parent and this one after it.
    return p->getAtlasIndex() + 1;
}

void CCSpriteBatchNode::insertChild(CCSprite* pSprite, unsigned int uIndex)
{
    pSprite->setBatchNode(this);
    pSprite->setAtlasIndex(uIndex);
    pSprite->setDirty(true);

    if (m_pobTextureAtlas->getTotalQuads() == m_pobTextureAtlas->getCapacity())
    {
        increaseAtlasCapacity();
    }

    ccV3F_C4B_T2F_Quad quad = pSprite->getQuad();
    m_pobTextureAtlas->insertQuad(&quad, uIndex);

    uIndex = std::min(uIndex, m_pobDescendants->count());
    m_pobDescendants->insertObject(pSprite, uIndex);

    // The sprites after it moved up by one.
    ccArray* descendantsData = m_pobDescendants->data;
    for (unsigned int i = uIndex + 1; i < descendantsData->num; i++)
    {
        CCSprite* pChild = static_cast<CCSprite*>(descendantsData->arr[i]);
        pChild->setAtlasIndex(pChild->getAtlasIndex() + 1);
    }

    CCObject* pObj = NULL;
    CCARRAY_FOREACH(pSprite->getChildren(), pObj)
    {
        CCSprite* pChild = static_cast<CCSprite*>(pObj);
        unsigned int idx = atlasIndexForChild(pChild, pChild->getZOrder());
        insertChild(pChild, idx);
    }
}

void CCSpriteBatchNode::appendChild(CCSprite* sprite)
{
    m_bReorderChildDirty = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);

    if (m_pobTextureAtlas->getTotalQuads() == m_pobTextureAtlas->getCapacity())
    {
        increaseAtlasCapacity();
    }

    m_pobDescendants->addObject(sprite);
    unsigned int index = m_pobDescendants->count() - 1;
    sprite->setAtlasIndex(index);

    ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    m_pobTextureAtlas->insertQuad(&quad, index);

    // Its children come along, after it; the next sort puts them in their places.
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(sprite->getChildren(), pObj)
    {
        CCSprite* child = dynamic_cast<CCSprite*>(pObj);
        if (child)
        {
            appendChild(child);
        }
    }
}

void CCSpriteBatchNode::removeSpriteFromAtlas(CCSprite* pobSprite)
{
    unsigned int uAtlasIndex = pobSprite->getAtlasIndex();
    if (uAtlasIndex < m_pobTextureAtlas->getTotalQuads())
    {
        m_pobTextureAtlas->removeQuadAtIndex(uAtlasIndex);
    }

    // It may be added again elsewhere: it draws itself until then.
    pobSprite->setBatchNode(NULL);

    unsigned int uIndex = m_pobDescendants->indexOfObject(pobSprite);
    if (uIndex != UINT_MAX)
    {
        m_pobDescendants->removeObjectAtIndex(uIndex);

        // The sprites after it moved down by one.
        unsigned int count = m_pobDescendants->count();
        for (; uIndex < count; ++uIndex)
        {
            CCSprite* s = static_cast<CCSprite*>(m_pobDescendants->objectAtIndex(uIndex));
            s->setAtlasIndex(s->getAtlasIndex() - 1);
        }
    }

    CCObject* pObject = NULL;
    CCARRAY_FOREACH(pobSprite->getChildren(), pObject)
    {
        CCSprite* pChild = dynamic_cast<CCSprite*>(pObject);
        if (pChild)
        {
            removeSpriteFromAtlas(pChild);
        }
    }
}

void CCSpriteBatchNode::insertQuadFromSprite(CCSprite* sprite, unsigned int index)
{
    CCAssert(sprite != NULL, "Argument must be non-NULL");
    if (!sprite)
    {
        return;
    }

    while (index >= m_pobTextureAtlas->getCapacity() ||
           m_pobTextureAtlas->getCapacity() == m_pobTextureAtlas->getTotalQuads())
    {
        unsigned int before = m_pobTextureAtlas->getCapacity();
        increaseAtlasCapacity();
        if (m_pobTextureAtlas->getCapacity() == before)
        {
            return;
        }
    }

    // Only the quad: the sprite does not join the scene graph.
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);

    ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    m_pobTextureAtlas->insertQuad(&quad, index);

    // updateTransform writes the quad with updateQuad: after the insertion.
    sprite->setDirty(true);
    sprite->updateTransform();
}

void CCSpriteBatchNode::updateQuadFromSprite(CCSprite* sprite, unsigned int index)
{
    CCAssert(sprite != NULL, "Argument must be non-nil");
    if (!sprite)
    {
        return;
    }

    while (index >= m_pobTextureAtlas->getCapacity() ||
           m_pobTextureAtlas->getCapacity() == m_pobTextureAtlas->getTotalQuads())
    {
        unsigned int before = m_pobTextureAtlas->getCapacity();
        increaseAtlasCapacity();
        if (m_pobTextureAtlas->getCapacity() == before)
        {
            return;
        }
    }

    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    sprite->setDirty(true);

    // Writes the quad into the atlas.
    sprite->updateTransform();
}

CCSpriteBatchNode* CCSpriteBatchNode::addSpriteWithoutQuad(CCSprite* child, unsigned int z, int aTag)
{
    CCAssert(child != NULL, "Argument must be non-NULL");
    if (!child)
    {
        return this;
    }

    // The quad index is z; the descendants stay ordered by it.
    child->setAtlasIndex(z);

    unsigned int i = 0;
    CCObject* pObject = NULL;
    CCARRAY_FOREACH(m_pobDescendants, pObject)
    {
        CCSprite* pChild = static_cast<CCSprite*>(pObject);
        if (pChild->getAtlasIndex() >= z)
        {
            break;
        }
        ++i;
    }
    m_pobDescendants->insertObject(child, i);

    // The base's addChild: the caller manages the quad.
    CCNode::addChild(child, z, aTag);

    // Added in order: no sorting needed.
    reorderBatch(false);
    return this;
}

// -- Texture ---------------------------------------------------------------------------------

void CCSpriteBatchNode::updateBlendFunc(void)
{
    CCTexture2D* texture = m_pobTextureAtlas ? m_pobTextureAtlas->getTexture() : NULL;
    if (texture && !texture->hasPremultipliedAlpha())
    {
        m_blendFunc.src = GL_SRC_ALPHA;
        m_blendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    }
}

void CCSpriteBatchNode::setBlendFunc(ccBlendFunc blendFunc)
{
    m_blendFunc = blendFunc;
}

ccBlendFunc CCSpriteBatchNode::getBlendFunc(void)
{
    return m_blendFunc;
}

CCTexture2D* CCSpriteBatchNode::getTexture(void)
{
    return m_pobTextureAtlas ? m_pobTextureAtlas->getTexture() : NULL;
}

void CCSpriteBatchNode::setTexture(CCTexture2D* texture)
{
    if (!m_pobTextureAtlas)
    {
        return;
    }
    m_pobTextureAtlas->setTexture(texture);
    updateBlendFunc();
}

NS_CC_END
