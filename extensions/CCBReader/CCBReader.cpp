/*
 * Turns published ".ccbi" bytes into a node graph by walking one buffer with a cursor
 * (mCurrentByte) and a sticky failure flag (mFailed) that every primitive checks, so a bad read
 * stops all later ones. The sections must be read in file order: header, string table, timelines,
 * then the recursive node tree, and the read succeeds only if it consumes every byte. Node loaders
 * from the library make each node and parse its properties by calling back into the reader's
 * primitives, while the animation manager collects the timelines. Embedded files are read by child
 * readers that share the parent's loaders and owner and start from a copy of its sprite-sheet set;
 * they are chained through mParentReader so a file that includes itself is caught. Scan mode, and
 * the subtree of any node a loader did not make, decode bytes without building anything. File
 * bytes come through a process-wide cache keyed by full path.
 */
#include "CCBReader.h"
#include "CCBAnimationManager.h"
#include "CCBKeyframe.h"
#include "CCBSequenceProperty.h"
#include "CCNodeLoader.h"
#include "CCNodeLoaderLibrary.h"
#include "CCDirector.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTextureCache.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

NS_CC_EXT_BEGIN

// The bytes of every file read, by full path. Entries are released only by purgeCCBDataCache; the
// map itself is left alone at exit.
static std::map<std::string, CCData*>& ccbDataCache()
{
    // Built on first call from a function-local static pointer and never deleted.
    static std::map<std::string, CCData*>* s_ccbDataCache = new std::map<std::string, CCData*>();
    return *s_ccbDataCache;
}

CCData* CCBReader::getCachedCCBData(const std::string& fullPath)
{
    std::map<std::string, CCData*>& cache = ccbDataCache();
    // The key is the exact path string, so two spellings of one file make two entries.
    std::map<std::string, CCData*>::iterator it = cache.find(fullPath);
    if (it != cache.end())
    {
        return it->second;
    }
    unsigned long size = 0;
    unsigned char* bytes = CCFileUtils::sharedFileUtils()->getFileData(fullPath.c_str(), "rb", &size);
    // A null buffer and a zero size are both treated as unreadable.
    if (!bytes || size == 0)
    {
        // Not remembered: a file that appears later (a download) is read on the next call.
        delete[] bytes;
        return NULL;
    }
    CCData* data = new CCData(bytes, size);
    delete[] bytes;
    // The cache holds the reference from new; nothing autoreleases it, so it lives until
    // purgeCCBDataCache.
    cache[fullPath] = data;
    return data;
}

void CCBReader::purgeCCBDataCache()
{
    std::map<std::string, CCData*>& cache = ccbDataCache();
    for (std::map<std::string, CCData*>::iterator it = cache.begin(); it != cache.end(); ++it)
    {
        // Drops only the cache's reference; a reader that retained the data at 721 or 1011 keeps
        // it alive until its own destructor.
        it->second->release();
    }
    // After clearing, the next getCachedCCBData for a path reads the file from disk again.
    cache.clear();
}

// --- CCBFile ------------------------------------------------------------------------------------

CCBFile::CCBFile() : mCCBFileNode(NULL) {}

CCBFile::~CCBFile()
{
    CC_SAFE_RELEASE(mCCBFileNode);
}

CCBFile* CCBFile::create()
{
    CCBFile* ret = new CCBFile();
    ret->init();
    ret->autorelease();
    return ret;
}

void CCBFile::setCCBFileNode(CCNode* pNode)
{
    // Retaining before releasing keeps the node alive when the same node is set twice.
    CC_SAFE_RETAIN(pNode);
    CC_SAFE_RELEASE(mCCBFileNode);
    mCCBFileNode = pNode;
}

// --- reader -------------------------------------------------------------------------------------

CCBReader::CCBReader(CCNodeLoaderLibrary* pCCNodeLoaderLibrary,
                     CCBMemberVariableAssigner* pCCBMemberVariableAssigner,
                     CCBSelectorResolver* pCCBSelectorResolver, CCNodeLoaderListener* pCCNodeLoaderListener)
    : mData(NULL), mBytes(NULL), mSize(0), mCurrentByte(0), mFailed(false), mBuilding(true), mSkipDepth(0),
      mDepth(0), mOwner(NULL), mActionManager(NULL), mCCNodeLoaderLibrary(pCCNodeLoaderLibrary),
      mCCNodeLoaderListener(pCCNodeLoaderListener), mCCBMemberVariableAssigner(pCCBMemberVariableAssigner),
      mCCBSelectorResolver(pCCBSelectorResolver), mSkipLoader(NULL), mParentReader(NULL), jsControlled(false)
{
    // Only the library is retained here; the assigner, resolver and listener are kept as plain
    // pointers.
    CC_SAFE_RETAIN(mCCNodeLoaderLibrary);
    init();
}

// mDepth is copied from the parent so kMaxNodeDepth counts nesting across all embedded files, not
// per file.
CCBReader::CCBReader(CCBReader* pCCBReader)
    : mData(NULL), mBytes(NULL), mSize(0), mCurrentByte(0), mFailed(false), mBuilding(true), mSkipDepth(0),
      mDepth(pCCBReader->mDepth), mOwner(NULL), mActionManager(NULL),
      mCCNodeLoaderLibrary(pCCBReader->mCCNodeLoaderLibrary),
      mCCNodeLoaderListener(pCCBReader->mCCNodeLoaderListener),
      mCCBMemberVariableAssigner(pCCBReader->mCCBMemberVariableAssigner),
      mCCBSelectorResolver(pCCBReader->mCCBSelectorResolver), mSkipLoader(NULL), mParentReader(pCCBReader),
      jsControlled(false)
{
    // A copy: sheets a child loads are not recorded in the parent's set.
    mLoadedSpriteSheets = pCCBReader->mLoadedSpriteSheets;
    mCCBRootPath = pCCBReader->mCCBRootPath;
    CC_SAFE_RETAIN(mCCNodeLoaderLibrary);
    mOwner = pCCBReader->mOwner;
    // Balances the release of mOwner in the destructor.
    CC_SAFE_RETAIN(mOwner);
    init();
}

CCBReader::CCBReader()
    : mData(NULL), mBytes(NULL), mSize(0), mCurrentByte(0), mFailed(false), mBuilding(true), mSkipDepth(0),
      mDepth(0), mOwner(NULL), mActionManager(NULL), mCCNodeLoaderLibrary(NULL), mCCNodeLoaderListener(NULL),
      mCCBMemberVariableAssigner(NULL), mCCBSelectorResolver(NULL), mSkipLoader(NULL), mParentReader(NULL),
      jsControlled(false)
{
    init();
}

CCBReader::~CCBReader()
{
    CC_SAFE_RELEASE(mOwner);
    CC_SAFE_RELEASE(mData);
    CC_SAFE_RELEASE(mCCNodeLoaderLibrary);
    CC_SAFE_RELEASE(mActionManager);
    CC_SAFE_RELEASE(mSkipLoader);
}

bool CCBReader::init()
{
    // Created once per reader; the reference from new is the reader's and is released in the
    // destructor.
    if (!mActionManager)
    {
        mActionManager = new CCBAnimationManager();
    }
    // A default only: readNodeGraphFromData and readEmbeddedFile set the real container size
    // before reading.
    mActionManager->setRootContainerSize(CCDirector::sharedDirector()->getWinSize());
    return true;
}

void CCBReader::setAnimationManager(CCBAnimationManager* pAnimationManager)
{
    // Retain first, so passing the current manager again does not free it.
    CC_SAFE_RETAIN(pAnimationManager);
    CC_SAFE_RELEASE(mActionManager);
    mActionManager = pAnimationManager;
}

void CCBReader::setCCBRootPath(const char* pCCBRootPath)
{
    mCCBRootPath = pCCBRootPath ? pCCBRootPath : "";
}

float CCBReader::getResolutionScale()
{
    // Files are published for one resolution; the search paths pick the images.
    return 1.0f;
}

std::string CCBReader::lastPathComponent(const char* pPath)
{
    std::string path(pPath ? pPath : "");
    // For example, "a/b/c.ccbi" gives "c.ccbi", and a path with no slash comes back whole.
    size_t slashPos = path.find_last_of("/");
    return slashPos == std::string::npos ? path : path.substr(slashPos + 1);
}

std::string CCBReader::deletePathExtension(const char* pPath)
{
    std::string path(pPath ? pPath : "");
    size_t dotPos = path.find_last_of(".");
    size_t slashPos = path.find_last_of("/");
    // A dot before the last slash belongs to a folder: "dir.v2/file" is unchanged, while "a.b/c.d"
    // gives "a.b/c".
    if (dotPos == std::string::npos || (slashPos != std::string::npos && dotPos < slashPos))
    {
        return path;
    }
    return path.substr(0, dotPos);
}

std::string CCBReader::toLowerCase(const char* pString)
{
    std::string copy(pString ? pString : "");
    std::transform(copy.begin(), copy.end(), copy.begin(),
                   [](unsigned char c) { return (char)std::tolower(c); });
    return copy;
}

bool CCBReader::endsWith(const char* pString, const char* pEnding)
{
    std::string string(pString ? pString : "");
    std::string ending(pEnding ? pEnding : "");
    // The length test comes first so the compare offset cannot wrap; an empty ending always
    // matches.
    return string.length() >= ending.length() &&
           string.compare(string.length() - ending.length(), ending.length(), ending) == 0;
}

void CCBReader::fail(const std::string& reason)
{
    // Only the first reason is logged, since later failures usually follow from it.
    if (!mFailed)
    {
        mFailed = true;
        CCLog("CCBReader: cannot read %s: %s (at byte %lu)", mFilePath.empty() ? "data" : mFilePath.c_str(),
              reason.c_str(), (unsigned long)mCurrentByte);
    }
}

// --- primitives ---------------------------------------------------------------------------------

unsigned char CCBReader::readByte()
{
    // Once failed, it answers 0 without moving the cursor, so callers may make several reads and
    // check mFailed once.
    if (mFailed || mCurrentByte >= mSize)
    {
        fail("unexpected end of data");
        return 0;
    }
    return mBytes[mCurrentByte++];
}

bool CCBReader::readBool()
{
    return readByte() != 0;
}

// The Elias-gamma code at the current byte (least significant bit first), byte aligned: the stored
// value m >= 1.
unsigned long long CCBReader::readBits(bool* pOk)
{
    *pOk = false;
    // The cursor moves only on success; a failed read leaves it where the value began.
    if (mFailed)
    {
        return 0;
    }
    size_t byte = mCurrentByte;
    int bit = 0;
    int numBits = 0;
    // The zero run; at most 32 of them in a valid file.
    for (;;)
    {
        if (byte >= mSize)
        {
            fail("unexpected end of data");
            return 0;
        }
        // Bits are tested from the least significant bit of each byte upward.
        if (mBytes[byte] & (1 << bit))
        {
            break;
        }
        // Capping the zeros at 32 keeps the value below 2^33, well inside unsigned long long.
        if (++numBits > 32)
        {
            fail("integer too long");
            return 0;
        }
        if (++bit == 8)
        {
            bit = 0;
            ++byte;
        }
    }
    // The leading 1 that ended the zero run is the top bit of the value. Example: byte 0x06 has
    // bit 0 clear (numBits 1) and bit 1 set; the next bit, bit 2, is 1, so value = (1 << 1) | 1 =
    // 3.
    unsigned long long value = 1;
    for (int i = 0; i < numBits; i++)
    {
        if (++bit == 8)
        {
            bit = 0;
            ++byte;
        }
        if (byte >= mSize)
        {
            fail("unexpected end of data");
            return 0;
        }
        value = (value << 1) | ((mBytes[byte] >> bit) & 1);
    }
    // The unused bits of the last byte are dropped, so the next value starts on a byte boundary.
    mCurrentByte = byte + 1;
    *pOk = true;
    return value;
}

int CCBReader::readInt(bool pSigned)
{
    bool ok = false;
    unsigned long long m = readBits(&ok);
    if (!ok)
    {
        return 0;
    }
    long long value;
    if (pSigned)
    {
        // Odd m maps to (m-1)/2 and even m to -m/2: m = 1, 2, 3, 4 give 0, -1, 1, -2.
        value = (m & 1) ? (long long)((m - 1) / 2) : -(long long)(m / 2);
    }
    else
    {
        // Unsigned values are m-1, so the example byte 0x06 (m = 3) reads as 2.
        value = (long long)(m - 1);
    }
    // With up to 32 zeros, m can reach 2^33-1; for example, unsigned m = 2^32 gives 4294967295 and
    // fails here.
    if (value > INT_MAX || value < INT_MIN)
    {
        fail("integer out of range");
        return 0;
    }
    return (int)value;
}

float CCBReader::readFloat()
{
    // A type byte selects a constant, a gamma-coded integer, or four raw bytes.
    unsigned char type = readByte();
    switch (type)
    {
    case kCCBFloat0:
        return 0;
    case kCCBFloat1:
        return 1;
    case kCCBFloatMinus1:
        return -1;
    case kCCBFloat05:
        return 0.5f;
    case kCCBFloatInteger:
        return (float)readInt(true);
    case kCCBFloatFull:
    {
        // The four bytes are read directly, not through readByte, so the bound has to be checked
        // here.
        if (mFailed || bytesLeft() < 4)
        {
            fail("unexpected end of data");
            return 0;
        }
        // Little-endian IEEE single.
        uint32_t bits = (uint32_t)mBytes[mCurrentByte] | ((uint32_t)mBytes[mCurrentByte + 1] << 8) |
                        ((uint32_t)mBytes[mCurrentByte + 2] << 16) |
                        ((uint32_t)mBytes[mCurrentByte + 3] << 24);
        mCurrentByte += 4;
        float f;
        // memcpy reinterprets the assembled bits as a float; building them by shifts makes the
        // result the same on any host byte order.
        memcpy(&f, &bits, sizeof(f));
        return f;
    }
    default:
        fail("unknown float type");
        return 0;
    }
}

std::string CCBReader::readCachedString()
{
    // An index into the table readStringCache filled; before that table is read, any index fails.
    int n = readInt(false);
    if (mFailed)
    {
        return std::string();
    }
    // The index must be below the table size; out-of-range values fail instead of indexing.
    if (n < 0 || (size_t)n >= mStringCache.size())
    {
        fail("string index outside the string cache");
        return std::string();
    }
    return mStringCache[n];
}

bool CCBReader::readCount(unsigned int* pCount, size_t minBytesEach, const char* pWhat)
{
    int n = readInt(false);
    if (mFailed)
    {
        return false;
    }
    // Requiring count * minBytesEach <= bytes left, tested by division so it cannot overflow,
    // stops a huge count before any loop or allocation. Example: with 10 bytes left and at least 3
    // bytes each, the count can be at most 3. minBytesEach must not be 0.
    if (n < 0 || (size_t)n > bytesLeft() / minBytesEach)
    {
        fail(pWhat);
        return false;
    }
    *pCount = (unsigned int)n;
    return true;
}

// --- file sections ------------------------------------------------------------------------------

bool CCBReader::readHeader()
{
    // The first four bytes must be the magic "ibcc"; the cursor then starts just past them.
    if (mSize < 4 || memcmp(mBytes, "ibcc", 4) != 0)
    {
        fail("not a ccbi file");
        return false;
    }
    mCurrentByte = 4;
    int version = readInt(false);
    if (mFailed)
    {
        return false;
    }
    if (version != kCCBVersion)
    {
        fail("incompatible version " + std::to_string(version) + " (the reader reads " +
             std::to_string(kCCBVersion) + ")");
        return false;
    }
    // This flag changes how readNodeGraph reads each node: an extra string, and no member or
    // custom-property assignment.
    jsControlled = readBool();
    return !mFailed;
}

bool CCBReader::readStringCache()
{
    unsigned int numStrings = 0;
    // A string takes two bytes at least (its length).
    if (!readCount(&numStrings, 2, "more strings than bytes"))
    {
        return false;
    }
    mStringCache.clear();
    // Safe to reserve: readCount has already bounded numStrings by half the bytes left.
    mStringCache.reserve(numStrings);
    for (unsigned int i = 0; i < numStrings; i++)
    {
        if (bytesLeft() < 2)
        {
            fail("unexpected end of data");
            return false;
        }
        // Each entry is a two-byte big-endian length, then that many raw bytes with no terminator;
        // for example, 00 05 followed by five bytes.
        size_t length = ((size_t)mBytes[mCurrentByte] << 8) | mBytes[mCurrentByte + 1];
        mCurrentByte += 2;
        if (length > bytesLeft())
        {
            fail("string longer than the data");
            return false;
        }
        mStringCache.push_back(std::string((const char*)mBytes + mCurrentByte, length));
        mCurrentByte += length;
    }
    return true;
}

bool CCBReader::readSequences()
{
    // Timelines are appended to the manager's own array.
    CCArray* sequences = mActionManager->getSequences();
    unsigned int numSeqs = 0;
    // duration, name, id, chained id, two channel counts: six bytes at least.
    if (!readCount(&numSeqs, 6, "more timelines than bytes"))
    {
        return false;
    }
    for (unsigned int i = 0; i < numSeqs; i++)
    {
        CCBSequence* seq = new CCBSequence();
        seq->autorelease();
        seq->setDuration(readFloat());
        seq->setName(readCachedString().c_str());
        seq->setSequenceId(readInt(false));
        seq->setChainedSequenceId(readInt(true));
        // A timeline whose keyframes fail to read is not added.
        if (!readCallbackKeyframesForSeq(seq) || !readSoundKeyframesForSeq(seq))
        {
            return false;
        }
        sequences->addObject(seq);
    }
    // Read as signed; -1 means no timeline plays on its own (see 1025 and 735).
    mActionManager->setAutoPlaySequenceId(readInt(true));
    return !mFailed;
}

bool CCBReader::readCallbackKeyframesForSeq(CCBSequence* seq)
{
    unsigned int numKeyframes = 0;
    if (!readCount(&numKeyframes, 3, "more callback keyframes than bytes"))
    {
        return false;
    }
    // With no keyframes the timeline gets no callback channel.
    if (numKeyframes == 0)
    {
        return true;
    }
    CCBSequenceProperty* channel = new CCBSequenceProperty();
    channel->autorelease();
    for (unsigned int i = 0; i < numKeyframes; ++i)
    {
        float time = readFloat();
        std::string callbackName = readCachedString();
        int callbackType = readInt(false);
        if (mFailed)
        {
            return false;
        }
        // Each callback keyframe's value is the array [name, type].
        CCArray* value =
            CCArray::create(CCBValue::create(callbackName.c_str()), CCBValue::create(callbackType), NULL);
        CCBKeyframe* keyframe = new CCBKeyframe();
        keyframe->autorelease();
        keyframe->setTime(time);
        keyframe->setValue(value);
        channel->getKeyframes()->addObject(keyframe);
    }
    seq->setCallbackChannel(channel);
    return true;
}

bool CCBReader::readSoundKeyframesForSeq(CCBSequence* seq)
{
    unsigned int numKeyframes = 0;
    // At least time, file index, pitch, pan and gain: five bytes.
    if (!readCount(&numKeyframes, 5, "more sound keyframes than bytes"))
    {
        return false;
    }
    if (numKeyframes == 0)
    {
        return true;
    }
    CCBSequenceProperty* channel = new CCBSequenceProperty();
    channel->autorelease();
    for (unsigned int i = 0; i < numKeyframes; ++i)
    {
        float time = readFloat();
        std::string soundFile = readCachedString();
        float pitch = readFloat();
        float pan = readFloat();
        float gain = readFloat();
        if (mFailed)
        {
            return false;
        }
        // Each sound keyframe's value is the array [file, pitch, pan, gain].
        CCArray* value = CCArray::create(CCBValue::create(soundFile.c_str()), CCBValue::create(pitch),
                                         CCBValue::create(pan), CCBValue::create(gain), NULL);
        CCBKeyframe* keyframe = new CCBKeyframe();
        keyframe->autorelease();
        keyframe->setTime(time);
        keyframe->setValue(value);
        channel->getKeyframes()->addObject(keyframe);
    }
    seq->setSoundChannel(channel);
    return true;
}

CCSpriteFrame* CCBReader::spriteFrameFor(const std::string& spriteSheet, const std::string& spriteFile)
{
    if (spriteFile.empty())
    {
        return NULL;
    }
    // An empty sheet means a standalone image under the root path, wrapped in a frame covering the
    // whole texture.
    if (spriteSheet.empty())
    {
        std::string path = mCCBRootPath + spriteFile;
        CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(path.c_str());
        if (!texture)
        {
            return NULL;
        }
        CCRect bounds = CCRectMake(0, 0, texture->getContentSize().width, texture->getContentSize().height);
        return CCSpriteFrame::createWithTexture(texture, bounds);
    }
    std::string sheet = mCCBRootPath + spriteSheet;
    CCSpriteFrameCache* frameCache = CCSpriteFrameCache::sharedSpriteFrameCache();
    // Each sheet is added to the frame cache once per reader; the frame name is then looked up as
    // stored, without the root path.
    if (mLoadedSpriteSheets.find(sheet) == mLoadedSpriteSheets.end())
    {
        frameCache->addSpriteFramesWithFile(sheet.c_str());
        mLoadedSpriteSheets.insert(sheet);
    }
    return frameCache->spriteFrameByName(spriteFile.c_str());
}

CCBKeyframe* CCBReader::readKeyframe(int type)
{
    CCBKeyframe* keyframe = new CCBKeyframe();
    keyframe->autorelease();
    keyframe->setTime(readFloat());
    int easingType = readInt(false);
    float easingOpt = 0;
    // Only easing types in the range CubicIn through ElasticInOut carry an extra float; other
    // easings store nothing more.
    if (easingType >= kCCBKeyframeEasingCubicIn && easingType <= kCCBKeyframeEasingElasticInOut)
    {
        easingOpt = readFloat();
    }
    keyframe->setEasingType(easingType);
    keyframe->setEasingOpt(easingOpt);

    CCObject* value = NULL;
    // How the value is stored depends on the property type; a type with no case here fails,
    // because its byte length is unknown.
    switch (type)
    {
    case kCCBPropTypeCheck:
        value = CCBValue::create(readBool());
        break;
    case kCCBPropTypeByte:
        value = CCBValue::create(readByte());
        break;
    case kCCBPropTypeColor3:
    {
        ccColor3B c;
        c.r = readByte();
        c.g = readByte();
        c.b = readByte();
        value = ccColor3BWapper::create(c);
        break;
    }
    case kCCBPropTypeDegrees:
        value = CCBValue::create(readFloat());
        break;
    case kCCBPropTypeScaleLock:
    case kCCBPropTypePosition:
    case kCCBPropTypeFloatXY:
    {
        float a = readFloat();
        float b = readFloat();
        value = CCArray::create(CCBValue::create(a), CCBValue::create(b), NULL);
        break;
    }
    case kCCBPropTypeSpriteFrame:
    {
        std::string spriteSheet = readCachedString();
        std::string spriteFile = readCachedString();
        // While skipping, both strings are still read to keep the cursor in step, but no texture
        // or sheet is loaded and the value stays null.
        if (!mFailed && !isSkipping())
        {
            value = spriteFrameFor(spriteSheet, spriteFile);
        }
        break;
    }
    default:
        fail("keyframe of a property that cannot be animated");
        return NULL;
    }
    // A keyframe whose value failed to read is dropped, not returned half built.
    if (mFailed)
    {
        return NULL;
    }
    keyframe->setValue(value);
    return keyframe;
}

void CCBReader::readNodeSequences(CCNode* pNode)
{
    // Cleared per node, and again after parseProperties at 828, so the set names only this node's
    // animated properties while they are parsed.
    mAnimatedProps.clear();
    unsigned int numSequence = 0;
    // id and property count: two bytes at least.
    if (!readCount(&numSequence, 2, "more animated timelines than bytes"))
    {
        return;
    }
    // With no node, as for a skipped subtree, the timelines are decoded but not kept.
    CCDictionary* seqs = pNode ? CCDictionary::create() : NULL;
    for (unsigned int i = 0; i < numSequence; ++i)
    {
        int seqId = readInt(false);
        unsigned int numProps = 0;
        // name, type and keyframe count: three bytes at least.
        if (!readCount(&numProps, 3, "more animated properties than bytes"))
        {
            return;
        }
        CCDictionary* seqNodeProps = CCDictionary::create();
        for (unsigned int j = 0; j < numProps; ++j)
        {
            CCBSequenceProperty* seqProp = new CCBSequenceProperty();
            seqProp->autorelease();
            seqProp->setName(readCachedString().c_str());
            seqProp->setType(readInt(false));
            unsigned int numKeyframes = 0;
            // time, easing and a value: three bytes at least.
            if (!readCount(&numKeyframes, 3, "more keyframes than bytes"))
            {
                return;
            }
            for (unsigned int k = 0; k < numKeyframes; ++k)
            {
                CCBKeyframe* keyframe = readKeyframe(seqProp->getType());
                if (!keyframe)
                {
                    return;
                }
                seqProp->getKeyframes()->addObject(keyframe);
            }
            mAnimatedProps.insert(seqProp->getName());
            // A repeated property name replaces the earlier entry.
            seqNodeProps->setObject(seqProp, seqProp->getName());
        }
        if (seqs)
        {
            // Nested as seqId to (property name to sequence property); a repeated seqId replaces
            // the earlier one.
            seqs->setObject(seqNodeProps, seqId);
        }
    }
    // Only made nodes that have timelines are registered with the manager.
    if (seqs && seqs->count() > 0 && !isSkipping())
    {
        mActionManager->addNode(pNode, seqs);
    }
}

bool CCBReader::isOnReadPath(const std::string& path)
{
    // Walks from this reader up through its parents; readers given bare data have an empty path
    // and never match. Example: A embeds B, which embeds A again: the third read finds A at the
    // top of the chain.
    for (CCBReader* reader = this; reader; reader = reader->mParentReader)
    {
        if (!reader->mFilePath.empty() && reader->mFilePath == path)
        {
            return true;
        }
    }
    return false;
}

CCNode* CCBReader::readEmbeddedFile(const std::string& storedName, CCNode* pParent)
{
    std::string name = mCCBRootPath + storedName;
    // A name from the file never leaves the resource folders: not absolute, no ".." component.
    bool climbs = false;
    // Splits on '/' and tests each component for exactly ".."; "a/../b" is refused but "..a" is
    // not. The test covers the root-path prefix too, and start <= size also checks the trailing
    // component.
    for (size_t start = 0; start <= name.size();)
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
        {
            end = name.size();
        }
        climbs = climbs || name.compare(start, end - start, "..") == 0;
        start = end + 1;
    }
    if (storedName.empty() || name[0] == '/' || climbs)
    {
        fail("refused the embedded file name '" + storedName + "'");
        return NULL;
    }
    // Any extension is swapped for ".ccbi", so "sub.ccb" reads "sub.ccbi".
    name = deletePathExtension(name.c_str()) + ".ccbi";
    std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(name.c_str());
    // Compares resolved full paths, so different spellings of the same file are still caught.
    if (isOnReadPath(path))
    {
        fail("the embedded file includes itself");
        return NULL;
    }
    CCData* data = getCachedCCBData(path);
    if (!data)
    {
        fail("cannot read the embedded file " + name);
        return NULL;
    }

    CCBReader* reader = new CCBReader(this);
    reader->autorelease();
    reader->mFilePath = path;
    reader->mData = data;
    // Balances the release of mData in the child's destructor.
    data->retain();
    reader->mBytes = data->getBytes();
    reader->mSize = data->getSize();
    reader->mCurrentByte = 0;
    // The sub-file lays out against the size the manager reports for pParent.
    reader->getAnimationManager()->setRootContainerSize(mActionManager->getContainerSize(pParent));
    reader->getAnimationManager()->setOwner(mOwner);

    CCNode* ccbFileNode = reader->readFileWithCleanUp(false);
    // mFailed is set directly, not through fail(), so only the child's reason is logged.
    if (reader->hasFailed())
    {
        // The embedded file's reader has said why.
        mFailed = true;
        return NULL;
    }
    // The sub-file's autoplay timeline starts here with no tween, whether or not the file is
    // script controlled.
    if (ccbFileNode && reader->getAnimationManager()->getAutoPlaySequenceId() != -1)
    {
        reader->getAnimationManager()->runAnimationsForSequenceIdTweenDuration(
            reader->getAnimationManager()->getAutoPlaySequenceId(), 0);
    }
    return ccbFileNode;
}

namespace
{
// Counts the nesting of nodes, sub-files included.
struct DepthGuard
{
    // The constructor and destructor pair undoes the increment on every return path of
    // readNodeGraph.
    explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    int& m_depth;
};
} // namespace

CCNode* CCBReader::readNodeGraph(CCNode* pParent)
{
    DepthGuard depth(mDepth);
    // Checked after the increment: the root is depth 1, so 200 levels pass and the 201st fails.
    if (mDepth > kMaxNodeDepth)
    {
        fail("nodes nested too deep");
        return NULL;
    }
    std::string className = readCachedString();
    // Script-controlled files store one more string after the class name; it is read and dropped.
    if (jsControlled)
    {
        readCachedString();
    }
    int memberVarAssignmentType = readInt(false);
    std::string memberVarAssignmentName;
    // The member name is stored only when an assignment type is set.
    if (memberVarAssignmentType != kCCBTargetTypeNone)
    {
        memberVarAssignmentName = readCachedString();
    }
    if (mFailed)
    {
        return NULL;
    }

    CCNodeLoader* ccNodeLoader = NULL;
    CCNode* node = NULL;
    if (!isSkipping())
    {
        // An unknown class fails the whole read, since only its loader knows how many bytes its
        // properties take.
        ccNodeLoader = mCCNodeLoaderLibrary ? mCCNodeLoaderLibrary->getCCNodeLoader(className.c_str()) : NULL;
        if (!ccNodeLoader)
        {
            fail("no corresponding node loader for " + className);
            return NULL;
        }
        node = ccNodeLoader->loadCCNode(pParent, this);
        // A loader returning no node is logged but is not a failure; that node's subtree is
        // decoded and dropped.
        if (!node)
        {
            CCLog("CCBReader: the loader of class %s made no node; it and its children are left out",
                  className.c_str());
        }
        else if (!mActionManager->getRootNode())
        {
            // The first node made becomes this manager's root; the root of an embedded file
            // belongs to its own reader's manager.
            mActionManager->setRootNode(node);
        }
    }
    // A node not made still has its bytes read, so the rest of the file stays in step.
    bool skipped = node == NULL;
    // Also true throughout a scan, where no loader runs and node stays null.
    if (skipped)
    {
        ++mSkipDepth;
        if (!mSkipLoader)
        {
            // A plain loader, made once per reader and released in the destructor, used only to
            // walk the bytes of properties.
            mSkipLoader = new CCNodeLoader();
        }
        ccNodeLoader = mSkipLoader;
    }
    // Undoes this call's increment of mSkipDepth on every return. Because the depth stays raised
    // while the children are read, the whole subtree of a skipped node is skipped.
    struct SkipGuard
    {
        int* depth;
        ~SkipGuard()
        {
            if (depth)
            {
                --*depth;
            }
        }
    } skipGuard = {skipped ? &mSkipDepth : NULL};

    // In the data, a node's timelines come before its properties.
    readNodeSequences(node);
    if (mFailed)
    {
        return NULL;
    }
    // For skipped nodes, node is null here and the parse relies on isSkipping.
    ccNodeLoader->parseProperties(node, pParent, this);
    mAnimatedProps.clear();
    if (mFailed)
    {
        return NULL;
    }

    bool isCCBFileNode = false;
    if (node)
    {
        CCBFile* ccbFileNode = dynamic_cast<CCBFile*>(node);
        // A placeholder whose loader filled in an embedded file's root.
        if (ccbFileNode && ccbFileNode->getCCBFileNode())
        {
            // The embedded file's root takes the place of the placeholder, with its placement.
            CCNode* embeddedNode = ccbFileNode->getCCBFileNode();
            embeddedNode->setPosition(ccbFileNode->getPosition());
            embeddedNode->setRotation(ccbFileNode->getRotation());
            embeddedNode->setScaleX(ccbFileNode->getScaleX());
            embeddedNode->setScaleY(ccbFileNode->getScaleY());
            embeddedNode->setTag(ccbFileNode->getTag());
            embeddedNode->setVisible(ccbFileNode->isVisible());
            embeddedNode->ignoreAnchorPointForPosition(ccbFileNode->isIgnoreAnchorPointForPosition());
            // Timelines set on the placeholder in this file move to the node that replaces it.
            mActionManager->moveAnimationsFromNode(ccbFileNode, embeddedNode);
            if (mActionManager->getRootNode() == ccbFileNode)
            {
                mActionManager->setRootNode(embeddedNode);
            }
            // Retained before setCCBFileNode(NULL) releases it, then autoreleased; without the
            // retain, the release could free the node if the placeholder held its only reference.
            embeddedNode->retain();
            ccbFileNode->setCCBFileNode(NULL);
            embeddedNode->autorelease();
            node = embeddedNode;
            isCCBFileNode = true;
        }
    }

    if (node && memberVarAssignmentType != kCCBTargetTypeNone && !jsControlled)
    {
        CCObject* target = NULL;
        if (memberVarAssignmentType == kCCBTargetTypeDocumentRoot)
        {
            // The document root may be this very node when it is the first one made.
            target = mActionManager->getRootNode();
        }
        else if (memberVarAssignmentType == kCCBTargetTypeOwner)
        {
            target = mOwner;
        }
        if (target)
        {
            bool assigned = false;
            CCBMemberVariableAssigner* targetAsAssigner = dynamic_cast<CCBMemberVariableAssigner*>(target);
            if (targetAsAssigner)
            {
                assigned = targetAsAssigner->onAssignCCBMemberVariable(target, className.c_str(),
                                                                       memberVarAssignmentName.c_str(), node);
            }
            // The reader's own assigner, unless the target is that same assigner and declined.
            if (!assigned && mCCBMemberVariableAssigner && mCCBMemberVariableAssigner != targetAsAssigner)
            {
                mCCBMemberVariableAssigner->onAssignCCBMemberVariable(target, className.c_str(),
                                                                      memberVarAssignmentName.c_str(), node);
            }
        }
    }

    if (node && !jsControlled && ccNodeLoader->getCustomProperties()->count() > 0)
    {
        // The node itself, if it is an assigner, gets first refusal of each custom property; the
        // reader's assigner gets what it declines.
        CCBMemberVariableAssigner* nodeAsAssigner = dynamic_cast<CCBMemberVariableAssigner*>(node);
        CCDictElement* element = NULL;
        CCDictionary* customProperties = ccNodeLoader->getCustomProperties();
        CCDICT_FOREACH(customProperties, element)
        {
            CCBValue* value = static_cast<CCBValue*>(element->getObject());
            bool assigned = nodeAsAssigner &&
                            nodeAsAssigner->onAssignCCBCustomProperty(node, element->getStrKey(), value);
            if (!assigned && mCCBMemberVariableAssigner)
            {
                mCCBMemberVariableAssigner->onAssignCCBCustomProperty(node, element->getStrKey(), value);
            }
        }
    }

    unsigned int numChildren = 0;
    // A child node takes three bytes at least.
    if (!readCount(&numChildren, 3, "more children than bytes"))
    {
        return NULL;
    }
    for (unsigned int i = 0; i < numChildren; i++)
    {
        // Children read with a null parent when node is null; the raised mSkipDepth keeps them
        // unbuilt.
        CCNode* child = readNodeGraph(node);
        if (mFailed)
        {
            return NULL;
        }
        // A child can be null when its loader made no node, and the remaining children are still
        // read.
        if (node && child)
        {
            node->addChild(child);
        }
    }

    // An embedded file's root was announced by the reader of that file. Files made for script
    // controllers announce their nodes too: only assignment, custom properties and autoplay differ.
    if (node && !isCCBFileNode)
    {
        // Only one listener hears of each node: the node itself if it listens, otherwise the
        // reader's listener.
        CCNodeLoaderListener* nodeAsListener = dynamic_cast<CCNodeLoaderListener*>(node);
        if (nodeAsListener)
        {
            nodeAsListener->onNodeLoaded(node, ccNodeLoader);
        }
        else if (mCCNodeLoaderListener)
        {
            mCCNodeLoaderListener->onNodeLoaded(node, ccNodeLoader);
        }
    }
    return node;
}

CCNode* CCBReader::readFileWithCleanUp(bool bCleanUp)
{
    // Short-circuiting keeps the sections in file order and stops at the first failure.
    if (!readHeader() || !readStringCache() || !readSequences())
    {
        return NULL;
    }
    CCNode* pNode = readNodeGraph(NULL);
    if (mFailed)
    {
        return NULL;
    }
    // The root node must end exactly at the last byte; trailing data fails the read.
    if (mCurrentByte != mSize)
    {
        fail("bytes left after the root node");
        return NULL;
    }
    if (pNode && !isSkipping())
    {
        // Scripts reach a file's timelines through its root.
        pNode->setUserObject(mActionManager);
    }
    // With false, as for embedded files, the set is left as it is.
    if (bCleanUp)
    {
        mAnimatedProps.clear();
    }
    return pNode;
}

CCNode* CCBReader::readNodeGraphFromFile(const char* pCCBFileName)
{
    return readNodeGraphFromFile(pCCBFileName, NULL);
}

CCNode* CCBReader::readNodeGraphFromFile(const char* pCCBFileName, CCObject* pOwner)
{
    return readNodeGraphFromFile(pCCBFileName, pOwner, CCDirector::sharedDirector()->getWinSize());
}

CCNode* CCBReader::readNodeGraphFromFile(const char* pCCBFileName, CCObject* pOwner, const CCSize& parentSize)
{
    // A null or empty name returns null without logging.
    if (!pCCBFileName || !pCCBFileName[0])
    {
        return NULL;
    }
    std::string strCCBFileName(pCCBFileName);
    std::string strSuffix(".ccbi");
    // The test is exact and case sensitive: "scene" becomes "scene.ccbi", and "scene.ccb" becomes
    // "scene.ccb.ccbi".
    if (!endsWith(strCCBFileName.c_str(), strSuffix.c_str()))
    {
        strCCBFileName += strSuffix;
    }
    std::string strPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(strCCBFileName.c_str());
    CCData* data = getCachedCCBData(strPath);
    if (!data)
    {
        CCLog("CCBReader: cannot read %s", strCCBFileName.c_str());
        return NULL;
    }
    // Used in failure messages and by sub-readers' isOnReadPath.
    mFilePath = strPath;
    return readNodeGraphFromData(data, pOwner, parentSize);
}

CCNode* CCBReader::readNodeGraphFromData(CCData* pData, CCObject* pOwner, const CCSize& parentSize)
{
    if (!pData)
    {
        return NULL;
    }
    // Retain before release, so passing the data already held is harmless.
    CC_SAFE_RETAIN(pData);
    CC_SAFE_RELEASE(mData);
    mData = pData;
    mBytes = mData->getBytes();
    mSize = mData->getSize();
    mCurrentByte = 0;
    // Reset, so a reader can read again after a failed read.
    mFailed = false;
    CC_SAFE_RETAIN(pOwner);
    CC_SAFE_RELEASE(mOwner);
    mOwner = pOwner;
    mActionManager->setRootContainerSize(parentSize);
    mActionManager->setOwner(mOwner);

    CCNode* pNodeGraph = readFileWithCleanUp(true);
    // Files for script controllers are not autoplayed here.
    if (pNodeGraph && mActionManager->getAutoPlaySequenceId() != -1 && !jsControlled)
    {
        mActionManager->runAnimationsForSequenceIdTweenDuration(mActionManager->getAutoPlaySequenceId(), 0);
    }
    return pNodeGraph;
}

bool CCBReader::scanNodeGraphFromData(CCData* pData)
{
    if (!pData)
    {
        return false;
    }
    CC_SAFE_RETAIN(pData);
    CC_SAFE_RELEASE(mData);
    mData = pData;
    mBytes = mData->getBytes();
    mSize = mData->getSize();
    mCurrentByte = 0;
    mFailed = false;
    // Makes isSkipping true for the whole read; restored afterwards so the reader can build again.
    // The owner and container size are left unchanged.
    mBuilding = false;
    readFileWithCleanUp(true);
    mBuilding = true;
    return !mFailed;
}

CCScene* CCBReader::createSceneWithNodeGraphFromFile(const char* pCCBFileName)
{
    return createSceneWithNodeGraphFromFile(pCCBFileName, NULL);
}

CCScene* CCBReader::createSceneWithNodeGraphFromFile(const char* pCCBFileName, CCObject* pOwner)
{
    return createSceneWithNodeGraphFromFile(pCCBFileName, pOwner, CCDirector::sharedDirector()->getWinSize());
}

CCScene* CCBReader::createSceneWithNodeGraphFromFile(const char* pCCBFileName, CCObject* pOwner,
                                                     const CCSize& parentSize)
{
    CCNode* pNode = readNodeGraphFromFile(pCCBFileName, pOwner, parentSize);
    if (!pNode)
    {
        // A failed or empty read gives no scene.
        return NULL;
    }
    CCScene* pScene = CCScene::create();
    // The scene holds the graph as its only child.
    pScene->addChild(pNode);
    return pScene;
}

NS_CC_EXT_END
