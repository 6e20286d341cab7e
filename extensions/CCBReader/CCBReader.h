#ifndef _CCB_CCBREADER_H_
#define _CCB_CCBREADER_H_

#include "CCBMemberVariableAssigner.h"
#include "CCBSelectorResolver.h"
#include "CCBSequence.h"
#include "CCNodeLoaderListener.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCData.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "sprite_nodes/CCSpriteFrame.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#define CCB_STATIC_NEW_AUTORELEASE_OBJECT_METHOD(T, METHOD)                                                  \
    static T* METHOD()                                                                                       \
    {                                                                                                        \
        T* ptr = new T();                                                                                    \
        ptr->autorelease();                                                                                  \
        return ptr;                                                                                          \
    }

#define CCB_STATIC_NEW_AUTORELEASE_OBJECT_WITH_INIT_METHOD(T, METHOD)                                        \
    static T* METHOD()                                                                                       \
    {                                                                                                        \
        T* ptr = new T();                                                                                    \
        if (ptr->init())                                                                                     \
        {                                                                                                    \
            ptr->autorelease();                                                                              \
            return ptr;                                                                                      \
        }                                                                                                    \
        delete ptr;                                                                                          \
        return NULL;                                                                                         \
    }

#define kCCBVersion 5

enum
{
    kCCBPropTypePosition = 0,
    kCCBPropTypeSize,
    kCCBPropTypePoint,
    kCCBPropTypePointLock,
    kCCBPropTypeScaleLock,
    kCCBPropTypeDegrees,
    kCCBPropTypeInteger,
    kCCBPropTypeFloat,
    kCCBPropTypeFloatVar,
    kCCBPropTypeCheck,
    kCCBPropTypeSpriteFrame,
    kCCBPropTypeTexture,
    kCCBPropTypeByte,
    kCCBPropTypeColor3,
    kCCBPropTypeColor4FVar,
    kCCBPropTypeFlip,
    kCCBPropTypeBlendmode,
    kCCBPropTypeFntFile,
    kCCBPropTypeText,
    kCCBPropTypeFontTTF,
    kCCBPropTypeIntegerLabeled,
    kCCBPropTypeBlock,
    kCCBPropTypeAnimation,
    kCCBPropTypeCCBFile,
    kCCBPropTypeString,
    kCCBPropTypeBlockCCControl,
    kCCBPropTypeFloatScale,
    kCCBPropTypeFloatXY
};

enum
{
    kCCBFloat0 = 0,
    kCCBFloat1,
    kCCBFloatMinus1,
    kCCBFloat05,
    kCCBFloatInteger,
    kCCBFloatFull
};

enum
{
    kCCBPlatformAll = 0,
    kCCBPlatformIOS,
    kCCBPlatformMac
};

enum
{
    kCCBTargetTypeNone = 0,
    kCCBTargetTypeDocumentRoot = 1,
    kCCBTargetTypeOwner = 2
};

enum
{
    kCCBPositionTypeRelativeBottomLeft,
    kCCBPositionTypeRelativeTopLeft,
    kCCBPositionTypeRelativeTopRight,
    kCCBPositionTypeRelativeBottomRight,
    kCCBPositionTypePercent,
    kCCBPositionTypeMultiplyResolution
};

enum
{
    kCCBSizeTypeAbsolute,
    kCCBSizeTypePercent,
    kCCBSizeTypeRelativeContainer,
    kCCBSizeTypeHorizontalPercent,
    kCCBSizeTypeVerticalPercent,
    kCCBSizeTypeMultiplyResolution
};

enum
{
    kCCBScaleTypeAbsolute,
    kCCBScaleTypeMultiplyResolution
};

NS_CC_EXT_BEGIN

class CCBAnimationManager;
class CCBKeyframe;
class CCNodeLoader;
class CCNodeLoaderLibrary;

// Stands for a file embedded in another while the outer file is read; the embedded file's root
// takes its place.
class CCBFile : public CCNode
{
public:
    CCBFile();
    virtual ~CCBFile();
    static CCBFile* create();

    CCNode* getCCBFileNode() { return mCCBFileNode; }
    // Retained.
    void setCCBFileNode(CCNode* pNode);

private:
    CCNode* mCCBFileNode;
};

// Reads the binary files CocosBuilder publishes (".ccbi", format version 5) into a node graph.
//
// Reading never goes past the end of the data: a file that is empty, truncated or malformed
// (counts larger than the bytes left, string indices outside the file's strings, unknown types,
// sub-files that include themselves, nesting beyond kMaxNodeDepth) fails the whole read with one
// log line and a null result.
class CCBReader : public CCObject
{
public:
    // Deeper nesting than this (sub-files included) fails the read.
    static const int kMaxNodeDepth = 200;

    CCBReader(CCNodeLoaderLibrary* pCCNodeLoaderLibrary,
              CCBMemberVariableAssigner* pCCBMemberVariableAssigner = NULL,
              CCBSelectorResolver* pCCBSelectorResolver = NULL,
              CCNodeLoaderListener* pCCNodeLoaderListener = NULL);
    // A reader for a file embedded in the one pCCBReader reads: same loaders, callbacks and owner.
    CCBReader(CCBReader* pCCBReader);
    CCBReader();
    virtual ~CCBReader();
    virtual bool init();

    CCNode* readNodeGraphFromFile(const char* pCCBFileName);
    CCNode* readNodeGraphFromFile(const char* pCCBFileName, CCObject* pOwner);
    // Appends ".ccbi" when missing, resolves the full path and reads the bytes through the data cache.
    CCNode* readNodeGraphFromFile(const char* pCCBFileName, CCObject* pOwner, const CCSize& parentSize);
    // The data is retained while the reader lives.
    CCNode* readNodeGraphFromData(CCData* pData, CCObject* pOwner, const CCSize& parentSize);

    CCScene* createSceneWithNodeGraphFromFile(const char* pCCBFileName);
    CCScene* createSceneWithNodeGraphFromFile(const char* pCCBFileName, CCObject* pOwner);
    CCScene* createSceneWithNodeGraphFromFile(const char* pCCBFileName, CCObject* pOwner,
                                              const CCSize& parentSize);

    // Decodes a whole file without making anything (no nodes, no loaders, no sub-files): true when
    // it is well-formed.
    bool scanNodeGraphFromData(CCData* pData);

    // The bytes of the ".ccbi" at a full path, read once per process: null (and not cached, so a
    // later call tries again) when the file cannot be read or is empty. The cache keeps the
    // reference; callers retain what they keep.
    static CCData* getCachedCCBData(const std::string& fullPath);
    static void purgeCCBDataCache();

    CCBMemberVariableAssigner* getCCBMemberVariableAssigner() { return mCCBMemberVariableAssigner; }
    CCBSelectorResolver* getCCBSelectorResolver() { return mCCBSelectorResolver; }
    CCNodeLoaderListener* getCCNodeLoaderListener() { return mCCNodeLoaderListener; }
    CCNodeLoaderLibrary* getCCNodeLoaderLibrary() { return mCCNodeLoaderLibrary; }

    const std::string& getCCBRootPath() const { return mCCBRootPath; }
    void setCCBRootPath(const char* pCCBRootPath);

    CCBAnimationManager* getAnimationManager() { return mActionManager; }
    void setAnimationManager(CCBAnimationManager* pAnimationManager);

    // The animated properties of the node being read.
    std::set<std::string>* getAnimatedProperties() { return &mAnimatedProps; }
    std::set<std::string>& getLoadedSpriteSheet() { return mLoadedSpriteSheets; }
    CCObject* getOwner() { return mOwner; }
    bool isJSControlled() { return jsControlled; }

    static float getResolutionScale();
    static std::string lastPathComponent(const char* pString);
    static std::string deletePathExtension(const char* pString);
    static std::string toLowerCase(const char* pString);
    static bool endsWith(const char* pString, const char* pEnding);

    // The primitives of the format. After a failure they answer zeros and empty strings.
    int readInt(bool pSigned);
    unsigned char readByte();
    bool readBool();
    float readFloat();
    std::string readCachedString();

    // True once the data was found malformed.
    bool hasFailed() const { return mFailed; }
    // Marks the data malformed; the first call logs the reason.
    void fail(const std::string& reason);
    // True while the reader only decodes (a scan, or the children of a node no loader made): parsers
    // then read their bytes and touch nothing else.
    bool isSkipping() const { return !mBuilding || mSkipDepth > 0; }
    // Bytes not read yet.
    size_t bytesLeft() const { return mSize - mCurrentByte; }

    // The root of an embedded file, read with a sub-reader; null when the node is skipped. A name
    // that is absolute or climbs with ".." is refused, and a file that cannot be read or includes
    // itself fails this read.
    CCNode* readEmbeddedFile(const std::string& storedName, CCNode* pParent);

    // The sprite frame of a standalone image (empty sheet) or of a frame of a sheet; null when missing.
    CCSpriteFrame* spriteFrameFor(const std::string& spriteSheet, const std::string& spriteFile);

private:
    bool readHeader();
    bool readStringCache();
    bool readSequences();
    bool readCallbackKeyframesForSeq(CCBSequence* seq);
    bool readSoundKeyframesForSeq(CCBSequence* seq);
    CCBKeyframe* readKeyframe(int type);
    CCNode* readNodeGraph(CCNode* pParent);
    CCNode* readFileWithCleanUp(bool bCleanUp);
    void readNodeSequences(CCNode* pNode);
    bool readCount(unsigned int* pCount, size_t minBytesEach, const char* pWhat);
    unsigned long long readBits(bool* pOk);
    bool isOnReadPath(const std::string& path);

    CCData* mData;
    const unsigned char* mBytes;
    size_t mSize;
    size_t mCurrentByte;
    bool mFailed;
    bool mBuilding;
    int mSkipDepth;
    int mDepth;

    std::vector<std::string> mStringCache;
    std::set<std::string> mLoadedSpriteSheets;

    CCObject* mOwner;
    CCBAnimationManager* mActionManager;
    std::set<std::string> mAnimatedProps;

    CCNodeLoaderLibrary* mCCNodeLoaderLibrary;
    CCNodeLoaderListener* mCCNodeLoaderListener;
    CCBMemberVariableAssigner* mCCBMemberVariableAssigner;
    CCBSelectorResolver* mCCBSelectorResolver;
    CCNodeLoader* mSkipLoader;

    std::string mCCBRootPath;
    // The full path of the file read, and the reader of the file that embeds it (not retained: it
    // outlives this read).
    std::string mFilePath;
    CCBReader* mParentReader;
    bool jsControlled;
};

NS_CC_EXT_END

#endif
