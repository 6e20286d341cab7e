/*
 * Draws many particle systems that share one texture and blend function with a single drawQuads
 * call on one texture atlas. Each child system owns a contiguous run of quads in the atlas,
 * starting at its atlas index and as long as its total particles. The runs follow the order of the
 * children array, which is kept sorted by z-order as children arrive. addChild checks the texture
 * and blend, grows the atlas, places the child in the array and then opens room for its quads;
 * removal and reordering remove or move quad runs, and every change ends with the atlas indexes
 * recomputed from the array order. visit never visits the children, so draw alone puts their
 * particles on screen.
 */
#include "particle_nodes/CCParticleBatchNode.h"
#include "effects/CCGrid.h"
#include "CCDirector.h"
#include "ccMacros.h"
#include "kazmath/GL/matrix.h"
#include "particle_nodes/CCParticleSystem.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

NS_CC_BEGIN

CCParticleBatchNode::CCParticleBatchNode() : m_pTextureAtlas(NULL)
{
    // initWithTexture sets these again; here they only cover a node that was never initialised.
    m_tBlendFunc.src = CC_BLEND_SRC;
    m_tBlendFunc.dst = CC_BLEND_DST;
}

CCParticleBatchNode::~CCParticleBatchNode()
{
    // Systems that outlive the batch node draw themselves again.
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(m_pChildren, pObj)
    {
        CCParticleSystem* system = dynamic_cast<CCParticleSystem*>(pObj);
        // A count above one means something besides the children array holds the system; a system
        // held only by the array goes with it, so it is left alone.
        if (system && system->getBatchNode() == this && system->retainCount() > 1)
        {
            system->setBatchNode(NULL);
        }
    }
    CC_SAFE_RELEASE(m_pTextureAtlas);
}

CCParticleBatchNode* CCParticleBatchNode::createWithTexture(CCTexture2D* tex, unsigned int capacity)
{
    CCParticleBatchNode* p = new CCParticleBatchNode();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    p->autorelease();
    if (p->initWithTexture(tex, capacity))
    {
        return p;
    }
    return NULL;
}

CCParticleBatchNode* CCParticleBatchNode::create(const char* imageFile, unsigned int capacity)
{
    CCParticleBatchNode* p = new CCParticleBatchNode();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    p->autorelease();
    if (p->initWithFile(imageFile, capacity))
    {
        return p;
    }
    return NULL;
}

bool CCParticleBatchNode::initWithTexture(CCTexture2D* tex, unsigned int capacity)
{
    // The texture may come later through setTexture (scripts set it from their first system's
    // before adding any); until then the atlas has room but nothing is drawn.
    CCTextureAtlas* atlas = new CCTextureAtlas();
    // With a texture the atlas is built from it; without one only its capacity is reserved. Either
    // failure drops the atlas and init reports false.
    if (tex ? !atlas->initWithTexture(tex, capacity) : !atlas->resizeCapacity(capacity))
    {
        atlas->release();
        return false;
    }
    setTextureAtlas(atlas);
    // setTextureAtlas retained the atlas, so the count from new is given back and m_pTextureAtlas
    // holds it.
    atlas->release();

    // Children are sorted as they come, never lazily.
    if (!m_pChildren)
    {
        m_pChildren = new CCArray();
        m_pChildren->initWithCapacity(capacity);
    }

    m_tBlendFunc.src = CC_BLEND_SRC;
    m_tBlendFunc.dst = CC_BLEND_DST;
    // With a texture lacking premultiplied alpha this turns the default pair into GL_SRC_ALPHA /
    // GL_ONE_MINUS_SRC_ALPHA.
    updateBlendFunc();

    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

bool CCParticleBatchNode::initWithFile(const char* fileImage, unsigned int capacity)
{
    // A NULL name skips the cache and takes the failure path below.
    CCTexture2D* tex = fileImage ? CCTextureCache::sharedTextureCache()->addImage(fileImage) : NULL;
    if (!tex)
    {
        CCLOG("cocos2d: CCParticleBatchNode: can not load %s", fileImage ? fileImage : "(null)");
        return false;
    }
    return initWithTexture(tex, capacity);
}

void CCParticleBatchNode::setTextureAtlas(CCTextureAtlas* atlas)
{
    // Retaining before releasing keeps the atlas alive when the same one is set again.
    CC_SAFE_RETAIN(atlas);
    CC_SAFE_RELEASE(m_pTextureAtlas);
    m_pTextureAtlas = atlas;
}

// -- Drawing ---------------------------------------------------------------------------------

void CCParticleBatchNode::visit(NodeVisitor* visitor)
{
    // Like CCNode::visit, except that the children are not visited: draw puts all their particles
    // on screen at once. The visitor is not asked about this node; draw gets it.
    if (!m_bVisible)
    {
        return;
    }

    kmGLPushMatrix();
    {
        CCGridVisitScope gridScope(this);
        transform();
        draw(visitor);
    }
    kmGLPopMatrix();
    // Arrival order is reset after each visit, as CCNode::visit does.
    setOrderOfArrival(0);
}

void CCParticleBatchNode::draw(NodeVisitor* visitor)
{
    CC_UNUSED_PARAM(visitor);
    // Nothing is drawn before a texture arrives, with no quads, or without a shader.
    if (!m_pTextureAtlas || m_pTextureAtlas->getTotalQuads() == 0 || !m_pTextureAtlas->getTexture() ||
        !m_pShaderProgram)
    {
        return;
    }

    CC_NODE_DRAW_SETUP();

    // Blending goes through the shared GL state cache, so it is set on every draw rather than
    // once.
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);

    m_pTextureAtlas->drawQuads();
}

// -- Children --------------------------------------------------------------------------------

void CCParticleBatchNode::addChild(CCNode* child)
{
    if (child)
    {
        // The child's own z-order and tag are kept.
        addChild(child, child->getZOrder(), child->getTag());
    }
}

void CCParticleBatchNode::addChild(CCNode* child, int zOrder)
{
    if (child)
    {
        addChild(child, zOrder, child->getTag());
    }
}

void CCParticleBatchNode::addChild(CCNode* aChild, int zOrder, int tag)
{
    CCAssert(aChild != NULL, "Argument must be non-NULL");
    CCParticleSystem* pChild = dynamic_cast<CCParticleSystem*>(aChild);
    CCAssert(pChild != NULL, "CCParticleBatchNode only supports CCQuadParticleSystems as children");
    // Each assert is followed by a real check, so when asserts do not stop execution a bad child
    // leaves the node unchanged.
    if (!pChild || !m_pTextureAtlas)
    {
        return;
    }
    CCAssert(aChild->getParent() == NULL, "child already added. It can't be added again");
    CCTexture2D* childTexture = pChild->getTexture();
    CCTexture2D* atlasTexture = m_pTextureAtlas->getTexture();
    // Textures match by GL name, so two texture objects over the same GL texture count as the
    // same; a missing texture on either side never matches.
    bool sameTexture = childTexture && atlasTexture && childTexture->getName() == atlasTexture->getName();
    CCAssert(sameTexture, "CCParticleSystem is not using the same texture id");
    if (aChild->getParent() != NULL || !sameTexture)
    {
        return;
    }

    // The first child's blend function becomes the batch node's.
    if (m_pChildren->count() == 0)
    {
        // The first child's blend replaces the one set by init, so the check below always passes
        // for it.
        setBlendFunc(pChild->getBlendFunc());
    }
    ccBlendFunc childBlend = pChild->getBlendFunc();
    bool sameBlend = m_tBlendFunc.src == childBlend.src && m_tBlendFunc.dst == childBlend.dst;
    CCAssert(sameBlend, "Can't add a PaticleSystem that uses a differnt blending function");
    if (!sameBlend)
    {
        return;
    }

    // Room for the child's quads first: a child that cannot have them is not added.
    unsigned int needed = m_pTextureAtlas->getTotalQuads() + pChild->getTotalParticles();
    if (needed > m_pTextureAtlas->getCapacity() && !increaseAtlasCapacityTo(needed))
    {
        return;
    }

    // No lazy sorting: the child's quads go where its z-order puts them right away.
    unsigned int pos = addChildHelper(pChild, zOrder, tag);

    unsigned int atlasIndex = 0;
    if (pos != 0)
    {
        CCParticleSystem* p = static_cast<CCParticleSystem*>(m_pChildren->objectAtIndex(pos - 1));
        // The child's run starts where the previous child's run ends. Example: previous child at
        // atlas index 40 with 30 particles puts this one at 70; position 0 starts at 0.
        atlasIndex = p->getAtlasIndex() + p->getTotalParticles();
    }
    insertChild(pChild, atlasIndex);

    // The system hands its quads to the atlas.
    pChild->setBatchNode(this);
}

unsigned int CCParticleBatchNode::addChildHelper(CCParticleSystem* child, int z, int aTag)
{
    // The new child goes after every child of equal z, so equal z-orders keep their arrival order.
    unsigned int pos = searchNewPositionInChildrenForZ(z);
    m_pChildren->insertObject(child, pos);

    child->setTag(aTag);
    child->_setZOrder(z);
    child->setParent(this);

    // A child added to a running node gets the enter callbacks it would have got from
    // CCNode::addChild.
    if (m_bRunning)
    {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
    return pos;
}

void CCParticleBatchNode::insertChild(CCParticleSystem* pSystem, unsigned int index)
{
    pSystem->setAtlasIndex(index);
    unsigned int amount = pSystem->getTotalParticles();

    // addChild has already made room, so this only grows the atlas when insertChild is reached
    // some other way.
    if (m_pTextureAtlas->getTotalQuads() + amount > m_pTextureAtlas->getCapacity())
    {
        if (!increaseAtlasCapacityTo(m_pTextureAtlas->getTotalQuads() + amount))
        {
            return;
        }
        // Grown memory holds whatever was there: the new quads start blank.
        m_pTextureAtlas->fillWithEmptyQuadsFromIndex(m_pTextureAtlas->getTotalQuads(), amount);
    }

    // Room for the quads, unless they go at the end.
    if (index != m_pTextureAtlas->getTotalQuads())
    {
        // Quads from index onward shift up by amount. Example: 100 quads, 30 inserted at 40: quads
        // 40..99 move to 70..129.
        m_pTextureAtlas->moveQuadsFromIndex(index, index + amount);
    }

    // The system's update fills them.
    m_pTextureAtlas->increaseTotalQuadsWith(amount);

    // Indexes are rebuilt from array order, which places every later child after the new run.
    updateAllAtlasIndexes();
}

void CCParticleBatchNode::removeChild(CCNode* aChild, bool cleanup)
{
    if (!aChild)
    {
        return;
    }
    CCParticleSystem* pChild = dynamic_cast<CCParticleSystem*>(aChild);
    CCAssert(pChild != NULL, "CCParticleBatchNode only supports CCQuadParticleSystems as children");
    CCAssert(m_pChildren && m_pChildren->containsObject(aChild),
             "CCParticleBatchNode doesn't contain the sprite. Can't remove it");
    if (!pChild || aChild->getParent() != this)
    {
        return;
    }

    // The child may go with the removal; it lives until its quads are gone.
    pChild->retain();
    CCNode::removeChild(pChild, cleanup);

    unsigned int amount = pChild->getTotalParticles();
    // The child's run is removed and the quads after it shift down by amount.
    m_pTextureAtlas->removeQuadsAtIndex(pChild->getAtlasIndex(), amount);
    // Blank the quads that moved out of use.
    m_pTextureAtlas->fillWithEmptyQuadsFromIndex(m_pTextureAtlas->getTotalQuads(), amount);

    // It can draw itself again.
    pChild->setBatchNode(NULL);
    pChild->release();

    // Children after the removed one start amount quads earlier.
    updateAllAtlasIndexes();
}

void CCParticleBatchNode::removeChildAtIndex(unsigned int index, bool doCleanup)
{
    // An index outside the children array is ignored.
    if (m_pChildren && index < m_pChildren->count())
    {
        removeChild(static_cast<CCNode*>(m_pChildren->objectAtIndex(index)), doCleanup);
    }
}

void CCParticleBatchNode::removeAllChildrenWithCleanup(bool doCleanup)
{
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(m_pChildren, pObj)
    {
        // Every child is a particle system because addChild accepts nothing else, so the cast
        // holds; clearing the batch node lets each system draw itself again.
        static_cast<CCParticleSystem*>(pObj)->setBatchNode(NULL);
    }

    CCNode::removeAllChildrenWithCleanup(doCleanup);

    // One call drops all quads instead of removing each child's run.
    m_pTextureAtlas->removeAllQuads();
}

void CCParticleBatchNode::reorderChild(CCNode* aChild, int zOrder)
{
    CCParticleSystem* pChild = dynamic_cast<CCParticleSystem*>(aChild);
    CCAssert(pChild != NULL, "CCParticleBatchNode only supports CCQuadParticleSystems as children");
    CCAssert(m_pChildren && m_pChildren->containsObject(aChild), "Child doesn't belong to batch");
    if (!pChild || aChild->getParent() != this)
    {
        return;
    }
    // An unchanged z-order leaves the position untouched, even among children of equal z.
    if (zOrder == aChild->getZOrder())
    {
        return;
    }

    if (m_pChildren->count() > 1)
    {
        unsigned int oldIndex = m_pChildren->indexOfObject(pChild);
        unsigned int oldAtlasIndex = pChild->getAtlasIndex();

        // The retain keeps the system alive while it is out of the array.
        pChild->retain();
        m_pChildren->removeObjectAtIndex(oldIndex);
        unsigned int newIndex = searchNewPositionInChildrenForZ(zOrder);
        m_pChildren->insertObject(pChild, newIndex);
        pChild->release();

        if (oldIndex != newIndex)
        {
            // Indexes are rebuilt first so getAtlasIndex gives the run's new start; the run is
            // then moved there from its old start, and updateWithNoTime refills its quads.
            updateAllAtlasIndexes();
            // The system's run of quads moves with it.
            m_pTextureAtlas->moveQuadsFromIndex(oldAtlasIndex, pChild->getTotalParticles(),
                                                pChild->getAtlasIndex());
            pChild->updateWithNoTime();
        }
    }

    // The z-order is stored last; the search above ran with the child out of the array, so its old
    // z-order played no part.
    pChild->_setZOrder(zOrder);
}

unsigned int CCParticleBatchNode::searchNewPositionInChildrenForZ(int z)
{
    unsigned int count = m_pChildren->count();
    for (unsigned int i = 0; i < count; i++)
    {
        CCNode* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
        // Strictly greater, so the returned position follows every child with the same z.
        if (child->getZOrder() > z)
        {
            return i;
        }
    }
    return count;
}

void CCParticleBatchNode::disableParticle(unsigned int particleIndex)
{
    // particleIndex is an atlas quad index; any index at or beyond capacity is ignored.
    if (!m_pTextureAtlas || particleIndex >= m_pTextureAtlas->getCapacity())
    {
        return;
    }
    ccV3F_C4B_T2F_Quad* quad = &((m_pTextureAtlas->getQuads())[particleIndex]);
    // A quad with all corners at zero covers no pixels, so it stays in the atlas but shows
    // nothing.
    quad->br.vertices.x = quad->br.vertices.y = quad->tr.vertices.x = quad->tr.vertices.y =
        quad->tl.vertices.x = quad->tl.vertices.y = quad->bl.vertices.x = quad->bl.vertices.y = 0.0f;
}

void CCParticleBatchNode::updateAllAtlasIndexes()
{
    unsigned int index = 0;
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(m_pChildren, pObj)
    {
        CCParticleSystem* child = static_cast<CCParticleSystem*>(pObj);
        child->setAtlasIndex(index);
        // Example: children with 30, 50 and 20 particles get atlas indexes 0, 30 and 80.
        index += child->getTotalParticles();
    }
}

bool CCParticleBatchNode::increaseAtlasCapacityTo(unsigned int quantity)
{
    CCLOG("cocos2d: CCParticleBatchNode: resizing TextureAtlas capacity from [%lu] to [%lu].",
          (long)m_pTextureAtlas->getCapacity(), (long)quantity);

    // A false result makes addChild and insertChild give up without adding quads.
    if (!m_pTextureAtlas->resizeCapacity(quantity))
    {
        CCLOG("cocos2d: WARNING: Not enough memory to resize the atlas");
        return false;
    }
    return true;
}

// -- Texture ---------------------------------------------------------------------------------

void CCParticleBatchNode::updateBlendFunc(void)
{
    CCTexture2D* texture = getTexture();
    // Only the default pair is replaced; a blend function set by a child or by setBlendFunc stays
    // as it is.
    if (texture && !texture->hasPremultipliedAlpha() && m_tBlendFunc.src == CC_BLEND_SRC &&
        m_tBlendFunc.dst == CC_BLEND_DST)
    {
        m_tBlendFunc.src = GL_SRC_ALPHA;
        m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    }
}

void CCParticleBatchNode::setTexture(CCTexture2D* texture)
{
    if (!m_pTextureAtlas)
    {
        return;
    }
    m_pTextureAtlas->setTexture(texture);
    // A new texture may differ in premultiplied alpha, so the default blend is derived again.
    updateBlendFunc();
}

CCTexture2D* CCParticleBatchNode::getTexture(void)
{
    return m_pTextureAtlas ? m_pTextureAtlas->getTexture() : NULL;
}

void CCParticleBatchNode::setBlendFunc(ccBlendFunc blendFunc)
{
    // The value is not checked against the current children's blend functions.
    m_tBlendFunc = blendFunc;
}

ccBlendFunc CCParticleBatchNode::getBlendFunc(void)
{
    return m_tBlendFunc;
}

NS_CC_END
