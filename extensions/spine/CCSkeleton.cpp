/*
 * Builds a node that draws and animates a spine skeleton using the engine's textures and texture
 * atlases. Atlas text is read through the file utilities, and each page is loaded by
 * TexturePageLoader into the texture cache with a CCTextureAtlas of its own. Skeleton JSON is then
 * read against that atlas. The node owns a Skeleton and an AnimationState, which update advances
 * while the node is between onEnter and onExit. draw gathers region quads into the atlas of their
 * page and flushes a page's quads whenever the next slot uses another page, then optionally
 * outlines slots and bones.
 */
#include "CCSkeleton.h"

#include "SkeletonJson.h"

#include "CCDirector.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "platform/CCFileUtils.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/CCPointExtension.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

#include <algorithm>
#include <cfloat>
#include <string>

using namespace spine;

NS_CC_EXT_BEGIN

namespace
{

// Quads a page's texture atlas holds at first; it grows as a frame needs.
const unsigned int kInitialQuads = 16;

// Formats not listed, including RGBA8888 itself, fall through to RGBA8888.
CCTexture2DPixelFormat pixelFormat(AtlasFormat format)
{
    switch (format)
    {
    case ATLAS_ALPHA:
        return kCCTexture2DPixelFormat_A8;
    case ATLAS_INTENSITY:
        return kCCTexture2DPixelFormat_I8;
    case ATLAS_LUMINANCE_ALPHA:
        return kCCTexture2DPixelFormat_AI88;
    case ATLAS_RGB565:
        return kCCTexture2DPixelFormat_RGB565;
    case ATLAS_RGBA4444:
        return kCCTexture2DPixelFormat_RGBA4444;
    case ATLAS_RGB888:
        return kCCTexture2DPixelFormat_RGB888;
    case ATLAS_RGBA8888:
        break;
    }
    return kCCTexture2DPixelFormat_RGBA8888;
}

// Zero is excluded. For example, 256 & 255 is 0, so it returns true; 96 & 95 is 64, so it returns
// false.
bool isPowerOfTwo(unsigned int n)
{
    return n != 0 && (n & (n - 1)) == 0;
}

// Without mipmaps only ATLAS_NEAREST stays nearest; every other filter, mipmap kinds included,
// becomes GL_LINEAR.
GLuint glFilter(AtlasFilter filter, bool mipmaps)
{
    if (!mipmaps)
    {
        return filter == ATLAS_NEAREST ? GL_NEAREST : GL_LINEAR;
    }
    switch (filter)
    {
    case ATLAS_NEAREST:
        return GL_NEAREST;
    case ATLAS_LINEAR:
        return GL_LINEAR;
    case ATLAS_MIPMAP:
    case ATLAS_MIPMAP_LINEAR_LINEAR:
        return GL_LINEAR_MIPMAP_LINEAR;
    case ATLAS_MIPMAP_NEAREST_NEAREST:
        return GL_NEAREST_MIPMAP_NEAREST;
    case ATLAS_MIPMAP_LINEAR_NEAREST:
        return GL_LINEAR_MIPMAP_NEAREST;
    case ATLAS_MIPMAP_NEAREST_LINEAR:
        return GL_NEAREST_MIPMAP_LINEAR;
    }
    return GL_LINEAR;
}

// Any filter other than plain nearest or linear counts as a mipmap filter.
bool isMipmapFilter(AtlasFilter filter)
{
    return filter != ATLAS_NEAREST && filter != ATLAS_LINEAR;
}

// Atlas pages as textures of the texture cache, each with a texture atlas for the node's quads.
class TexturePageLoader : public AtlasPageLoader
{
public:
    bool load(AtlasPage& page, const std::string& path) override
    {
        CCTextureCache* cache = CCTextureCache::sharedTextureCache();
        // Whether the texture was cached before this load decides later whether a failure or
        // unload may remove it again.
        bool cached = cache->textureForKey(path.c_str()) != NULL;
        // The default alpha pixel format is global state, so it is set only around addImage and
        // restored right after.
        CCTexture2DPixelFormat previous = CCTexture2D::defaultAlphaPixelFormat();
        CCTexture2D::setDefaultAlphaPixelFormat(pixelFormat(page.format));
        CCTexture2D* texture = cache->addImage(path.c_str());
        CCTexture2D::setDefaultAlphaPixelFormat(previous);
        if (!texture)
        {
            return false;
        }
        CCTextureAtlas* atlas = new CCTextureAtlas();
        // On failure the atlas is dropped, and the texture leaves the cache only if this load
        // added it.
        if (!atlas->initWithTexture(texture, kInitialQuads))
        {
            atlas->release();
            if (!cached)
            {
                cache->removeTexture(texture);
            }
            return false;
        }
        page.rendererObject = atlas;
        page.addedToCache = !cached;
        // A size given by the atlas file is kept; otherwise the texture's pixel size is used.
        if (page.width <= 0 || page.height <= 0)
        {
            page.width = (int)texture->getPixelsWide();
            page.height = (int)texture->getPixelsHigh();
        }

        // Repeat and mipmaps need power-of-two sizes in GL ES 2.0.
        bool pot = isPowerOfTwo(texture->getPixelsWide()) && isPowerOfTwo(texture->getPixelsHigh());
        bool mipmaps = pot && isMipmapFilter(page.minFilter);
        if (mipmaps && !texture->hasMipmaps())
        {
            texture->generateMipmap();
        }
        // Fields are min filter, mag filter, S wrap and T wrap; a non-power-of-two texture always
        // clamps.
        ccTexParams params = {glFilter(page.minFilter, mipmaps),
                              GLuint(page.magFilter == ATLAS_NEAREST ? GL_NEAREST : GL_LINEAR),
                              GLuint(pot && page.uWrap == ATLAS_REPEAT ? GL_REPEAT : GL_CLAMP_TO_EDGE),
                              GLuint(pot && page.vWrap == ATLAS_REPEAT ? GL_REPEAT : GL_CLAMP_TO_EDGE)};
        texture->setTexParameters(&params);
        return true;
    }

    void unload(AtlasPage& page, bool forgetCached) override
    {
        CCTextureAtlas* atlas = static_cast<CCTextureAtlas*>(page.rendererObject);
        page.rendererObject = NULL;
        if (!atlas)
        {
            return;
        }
        CCTexture2D* texture = atlas->getTexture();
        // The texture is retained before the atlas is released so that it survives until the check
        // below.
        CC_SAFE_RETAIN(texture);
        atlas->release();
        // A texture this atlas brought into the cache and nothing else uses goes again.
        if (texture && forgetCached && page.addedToCache && texture->retainCount() == 2)
        {
            // A count of 2 is this function's own retain plus the cache's, so no other holder
            // remains.
            CCTextureCache::sharedTextureCache()->removeTexture(texture);
        }
        CC_SAFE_RELEASE(texture);
    }
};

// One loader object is shared by every atlas read in createAtlas.
TexturePageLoader s_pageLoader;

// The whole content of a file through the file utilities; false when it cannot be read.
bool readFile(const char* path, std::string& out)
{
    // A null or empty path fails without touching the file utilities.
    if (!path || !*path)
    {
        return false;
    }
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    std::string full = files->fullPathForFilename(path);
    unsigned long size = 0;
    // An empty full path means the file was not found, so no read is tried.
    unsigned char* data = full.empty() ? NULL : files->getFileData(full.c_str(), "rb", &size);
    if (!data)
    {
        return false;
    }
    // The buffer from getFileData is copied into the string, then freed here with delete[].
    out.assign((const char*)data, size);
    delete[] data;
    return true;
}

// Clamps to 0..1 and rounds: 0.5 gives 127.5 + 0.5, so 128; 1.2 gives 255; -0.1 gives 0.
GLubyte channel(float value)
{
    value = value < 0 ? 0 : (value > 1 ? 1 : value);
    return (GLubyte)(value * 255 + 0.5f);
}

} // namespace

// -- Creation ---------------------------------------------------------------------------------

Atlas* CCSkeleton::createAtlas(const char* atlasFile)
{
    std::string text;
    if (!readFile(atlasFile, text))
    {
        CCLog("CCSkeleton: cannot read the atlas %s", atlasFile ? atlasFile : "(null)");
        return NULL;
    }
    // Page images are named relative to the atlas file.
    std::string atlasPath(atlasFile);
    // For "data/hero.atlas" dir is "data/"; a name without a slash gives an empty dir.
    size_t slash = atlasPath.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string() : atlasPath.substr(0, slash + 1);
    std::string error;
    Atlas* atlas = Atlas::read(text.data(), text.size(), dir, &s_pageLoader, &error);
    if (!atlas)
    {
        CCLog("CCSkeleton: cannot read the atlas %s: %s", atlasFile, error.c_str());
    }
    return atlas;
}

CCSkeleton* CCSkeleton::createWithFile(const char* skeletonDataFile, const char* atlasFile, float scale)
{
    // When the atlas cannot be read, nothing has been allocated yet, so returning is enough.
    Atlas* atlas = createAtlas(atlasFile);
    if (!atlas)
    {
        return NULL;
    }

    std::string text;
    std::string error;
    SkeletonData* data = NULL;
    if (!readFile(skeletonDataFile, text))
    {
        error = "cannot read the file";
    }
    else
    {
        SkeletonJson json(atlas, scale);
        data = json.readSkeletonData(text.data(), text.size());
        error = json.getError();
    }
    if (!data)
    {
        CCLog("CCSkeleton: cannot read the skeleton %s: %s", skeletonDataFile ? skeletonDataFile : "(null)",
              error.c_str());
        // No node will own the atlas on failure, so its pages are disposed and the atlas deleted
        // here.
        atlas->dispose(true);
        delete atlas;
        return NULL;
    }

    // This node owns both the skeleton data and the atlas; the destructor deletes them.
    CCSkeleton* node = new CCSkeleton(data);
    node->m_bOwnsSkeletonData = true;
    node->m_pAtlas = atlas;
    node->autorelease();
    return node;
}

// The caller keeps the atlas: m_pAtlas stays NULL, so the destructor never deletes it.
CCSkeleton* CCSkeleton::createWithFile(const char* skeletonDataFile, Atlas* atlas, float scale)
{
    std::string text;
    SkeletonData* data = NULL;
    // The preset message covers a read failure; a parse failure replaces it with the reader's
    // error.
    std::string error = "cannot read the file";
    if (readFile(skeletonDataFile, text))
    {
        SkeletonJson json(atlas, scale);
        data = json.readSkeletonData(text.data(), text.size());
        error = json.getError();
    }
    if (!data)
    {
        CCLog("CCSkeleton: cannot read the skeleton %s: %s", skeletonDataFile ? skeletonDataFile : "(null)",
              error.c_str());
        return NULL;
    }
    CCSkeleton* node = new CCSkeleton(data);
    node->m_bOwnsSkeletonData = true;
    node->autorelease();
    return node;
}

// Neither the skeleton data nor a given state data is owned by the node.
CCSkeleton* CCSkeleton::createWithData(SkeletonData* skeletonData, AnimationStateData* stateData)
{
    if (!skeletonData)
    {
        return NULL;
    }
    CCSkeleton* node = new CCSkeleton(skeletonData, stateData);
    node->autorelease();
    return node;
}

// Without stateData the node makes its own from the skeleton data and owns it; m_pStateData is
// taken from the state, so it is the data actually in use.
CCSkeleton::CCSkeleton(SkeletonData* skeletonData, AnimationStateData* stateData)
    : skeleton(new Skeleton(skeletonData)),
      state(new AnimationState(stateData ? stateData : new AnimationStateData(skeletonData))), timeScale(1),
      debugSlots(false), debugBones(false), m_pSkeletonData(skeletonData), m_pStateData(state->getData()),
      m_bOwnsSkeletonData(false), m_bOwnsStateData(stateData == NULL), m_pAtlas(NULL)
{
    CCNodeRGBA::init();
    m_tBlendFunc.src = CC_BLEND_SRC;
    m_tBlendFunc.dst = CC_BLEND_DST;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    // Computes world transforms once so that bounds and drawing are valid before the first update.
    skeleton->updateWorldTransform();
}

CCSkeleton::~CCSkeleton()
{
    // The state and skeleton go before the data they were built from; deleting a NULL m_pAtlas
    // does nothing.
    delete state;
    delete skeleton;
    if (m_bOwnsStateData)
    {
        delete m_pStateData;
    }
    if (m_bOwnsSkeletonData)
    {
        delete m_pSkeletonData;
    }
    delete m_pAtlas;
}

// -- Animation --------------------------------------------------------------------------------

// The scheduler keeps what it updates alive, so the update is scheduled only while the node is in
// a running scene: a node that never gets there is freed like any other.
void CCSkeleton::onEnter()
{
    CCNodeRGBA::onEnter();
    scheduleUpdate();
}

void CCSkeleton::onExit()
{
    unscheduleUpdate();
    CCNodeRGBA::onExit();
}

void CCSkeleton::update(float deltaTime)
{
    // The skeleton gets the raw delta, while the animation state gets it scaled by timeScale. The
    // state is applied before world transforms are recomputed so that draw sees the new pose.
    skeleton->update(deltaTime);
    state->update(deltaTime * timeScale);
    state->apply(*skeleton);
    skeleton->updateWorldTransform();
}

void CCSkeleton::setAnimationByName(const char* animationName, int loop)
{
    // A null name is looked up as an empty string; an unknown name is only logged.
    if (!state->setAnimationByName(animationName ? animationName : "", loop != 0))
    {
        CCLog("CCSkeleton: no animation named %s", animationName ? animationName : "(null)");
    }
}

void CCSkeleton::setMixByName(const char* fromAnimation, const char* toAnimation, float duration)
{
    // Null names become empty strings; the mix goes on the state data, which is shared by this
    // node's state.
    if (!m_pStateData->setMixByName(fromAnimation ? fromAnimation : "", toAnimation ? toAnimation : "",
                                    duration))
    {
        CCLog("CCSkeleton: no mix from %s to %s: unknown animation", fromAnimation ? fromAnimation : "(null)",
              toAnimation ? toAnimation : "(null)");
    }
}

void CCSkeleton::clearAnimation()
{
    state->clearAnimation();
}

int CCSkeleton::isComplete()
{
    // Reports the state's completion as 1 or 0.
    return state->isComplete() ? 1 : 0;
}

// -- Pose -------------------------------------------------------------------------------------

void CCSkeleton::updateWorldTransform()
{
    skeleton->updateWorldTransform();
}

void CCSkeleton::setToSetupPose()
{
    skeleton->setToSetupPose();
}

void CCSkeleton::setBonesToSetupPose()
{
    skeleton->setBonesToSetupPose();
}

void CCSkeleton::setSlotsToSetupPose()
{
    skeleton->setSlotsToSetupPose();
}

Bone* CCSkeleton::findBone(const char* boneName) const
{
    // Null names give NULL without asking the skeleton.
    return boneName ? skeleton->findBone(boneName) : NULL;
}

Slot* CCSkeleton::findSlot(const char* slotName) const
{
    return slotName ? skeleton->findSlot(slotName) : NULL;
}

bool CCSkeleton::setSkin(const char* skinName)
{
    return skeleton->setSkinByName(skinName ? skinName : "");
}

Attachment* CCSkeleton::getAttachment(const char* slotName, const char* attachmentName) const
{
    return slotName && attachmentName
               ? skeleton->getAttachment(std::string(slotName), std::string(attachmentName))
               : NULL;
}

bool CCSkeleton::setAttachment(const char* slotName, const char* attachmentName)
{
    // A null slot name fails; a null attachment name is passed as an empty string.
    return slotName && skeleton->setAttachment(slotName, attachmentName ? attachmentName : "");
}

CCRect CCSkeleton::getSkeletonBounds() const
{
    // Only region attachments on slots with a bone count. When there are none, minX stays FLT_MAX,
    // which is above maxX, so the result is CCRectZero.
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    float vertices[8];
    for (const Slot* slot : skeleton->drawOrder)
    {
        if (!slot->attachment || slot->attachment->getType() != ATTACHMENT_REGION || !slot->bone)
        {
            continue;
        }
        static_cast<const RegionAttachment*>(slot->attachment)
            ->computeVertices(skeleton->x, skeleton->y, *slot->bone, vertices);
        for (int i = 0; i < 8; i += 2)
        {
            minX = std::min(minX, vertices[i]);
            maxX = std::max(maxX, vertices[i]);
            minY = std::min(minY, vertices[i + 1]);
            maxY = std::max(maxY, vertices[i + 1]);
        }
    }
    if (minX > maxX)
    {
        return CCRectZero;
    }
    return CCRectMake(minX, minY, maxX - minX, maxY - minY);
}

// -- Drawing ----------------------------------------------------------------------------------

void CCSkeleton::draw(NodeVisitor* visitor)
{
    CC_UNUSED_PARAM(visitor);
    // Without a shader program nothing is drawn, debug outlines included.
    if (!m_pShaderProgram)
    {
        return;
    }
    CC_NODE_DRAW_SETUP();
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);

    // The node's displayed colour and opacity, as 0..1 values, tint every quad below.
    const ccColor3B& colour = getDisplayedColor();
    skeleton->r = colour.r / 255.0f;
    skeleton->g = colour.g / 255.0f;
    skeleton->b = colour.b / 255.0f;
    skeleton->a = getDisplayedOpacity() / 255.0f;

    // Consecutive quads of one page go out in one draw call.
    CCTextureAtlas* batch = NULL;
    float vertices[8];
    for (const Slot* slot : skeleton->drawOrder)
    {
        if (!slot->attachment || slot->attachment->getType() != ATTACHMENT_REGION || !slot->bone)
        {
            continue;
        }
        const RegionAttachment* region = static_cast<const RegionAttachment*>(slot->attachment);
        // Regions whose page has no texture atlas are skipped.
        if (!region->region || !region->region->page->rendererObject)
        {
            continue;
        }
        CCTextureAtlas* atlas = static_cast<CCTextureAtlas*>(region->region->page->rendererObject);
        // A change of page flushes the previous page's quads, which keeps the draw order across
        // pages.
        if (atlas != batch)
        {
            if (batch)
            {
                batch->drawQuads();
                batch->removeAllQuads();
            }
            batch = atlas;
        }
        // A full atlas doubles its capacity, for example from 16 to 32 quads. If that fails, the
        // queued quads are drawn and cleared so that this quad goes in at index 0.
        if (atlas->getTotalQuads() == atlas->getCapacity() &&
            !atlas->resizeCapacity(atlas->getCapacity() * 2))
        {
            atlas->drawQuads();
            atlas->removeAllQuads();
        }

        region->computeVertices(skeleton->x, skeleton->y, *slot->bone, vertices);
        float a = skeleton->a * slot->a;
        // With premultiplied alpha the colour is scaled by alpha: a = 0.5 and r = 1 give r 128 and
        // alpha 128.
        float premultiply = atlas->getTexture() && atlas->getTexture()->hasPremultipliedAlpha() ? a : 1;
        ccColor4B tint = {channel(skeleton->r * slot->r * premultiply),
                          channel(skeleton->g * slot->g * premultiply),
                          channel(skeleton->b * slot->b * premultiply), channel(a)};
        ccV3F_C4B_T2F_Quad quad;
        // The corners take computeVertices' pairs and the region's uvs in the order bl, tl, tr,
        // br.
        ccV3F_C4B_T2F* corners[4] = {&quad.bl, &quad.tl, &quad.tr, &quad.br};
        for (int i = 0; i < 4; ++i)
        {
            corners[i]->vertices = vertex3(vertices[i * 2], vertices[i * 2 + 1], 0);
            corners[i]->colors = tint;
            corners[i]->texCoords.u = region->uvs[i * 2];
            corners[i]->texCoords.v = region->uvs[i * 2 + 1];
        }
        // Writing at the total quad count appends the quad.
        atlas->updateQuad(&quad, atlas->getTotalQuads());
    }
    // Whatever the last page still holds is drawn here.
    if (batch)
    {
        batch->drawQuads();
        batch->removeAllQuads();
    }

    if (debugSlots)
    {
        // Each region quad's outline.
        ccDrawColor4B(0, 0, 255, 255);
        glLineWidth(1);
        for (const Slot* slot : skeleton->drawOrder)
        {
            if (!slot->attachment || slot->attachment->getType() != ATTACHMENT_REGION || !slot->bone)
            {
                continue;
            }
            static_cast<const RegionAttachment*>(slot->attachment)
                ->computeVertices(skeleton->x, skeleton->y, *slot->bone, vertices);
            CCPoint points[4] = {ccp(vertices[0], vertices[1]), ccp(vertices[2], vertices[3]),
                                 ccp(vertices[4], vertices[5]), ccp(vertices[6], vertices[7])};
            ccDrawPoly(points, 4, true);
        }
    }
    if (debugBones)
    {
        // Bone lengths in red, origins in blue, the root's in green.
        glLineWidth(2);
        ccDrawColor4B(255, 0, 0, 255);
        for (const Bone& bone : skeleton->bones)
        {
            // A bone's end lies at its world origin plus its length along the bone's rotated x
            // axis (m00, m10).
            float x = bone.data->length * bone.m00 + bone.worldX + skeleton->x;
            float y = bone.data->length * bone.m10 + bone.worldY + skeleton->y;
            ccDrawLine(ccp(bone.worldX + skeleton->x, bone.worldY + skeleton->y), ccp(x, y));
        }
        ccPointSize(4);
        for (size_t i = 0; i < skeleton->bones.size(); ++i)
        {
            const Bone& bone = skeleton->bones[i];
            // Green is set for the first bone; blue, set at the second, stays for the rest.
            if (i == 0)
                ccDrawColor4B(0, 255, 0, 255);
            else if (i == 1)
                ccDrawColor4B(0, 0, 255, 255);
            ccDrawPoint(ccp(bone.worldX + skeleton->x, bone.worldY + skeleton->y));
        }
        // Restores the line width that debug drawing changed.
        glLineWidth(1);
    }
}

void CCSkeleton::setBlendFunc(ccBlendFunc blendFunc)
{
    m_tBlendFunc = blendFunc;
}

ccBlendFunc CCSkeleton::getBlendFunc(void)
{
    return m_tBlendFunc;
}

NS_CC_EXT_END
