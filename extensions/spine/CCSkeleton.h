#ifndef __CC_SKELETON_H__
#define __CC_SKELETON_H__

#include "CCProtocols.h"
#include "ExtensionMacros.h"
#include "base_nodes/CCNode.h"

#include "Skeleton.h"
#include "SkeletonData.h"
#include "SpineAtlas.h"

NS_CC_EXT_BEGIN

/**
 * A node that draws a skeleton of region attachments and plays its animations. Each frame
 * (scheduled while the node runs) advances the animation state by the frame time times timeScale,
 * poses the skeleton and draws the visible attachments in draw order, batching consecutive quads of
 * one atlas page into one draw call. The node's displayed colour and opacity tint every quad.
 */
class CC_DLL CCSkeleton : public CCNodeRGBA, public CCBlendProtocol
{
public:
    /**
     * Reads the atlas and the skeleton data (distances times `scale`). NULL, with one log line, when
     * either cannot be read or an attachment names a region the atlas lacks; nothing read is kept.
     */
    static CCSkeleton* createWithFile(const char* skeletonDataFile, const char* atlasFile, float scale = 1);
    // Reads an atlas file, its pages as textures of the texture cache; NULL with one log line when it
    // cannot be read. The caller deletes it, after every node made with it.
    static spine::Atlas* createAtlas(const char* atlasFile);
    // Reads the skeleton data against an atlas from createAtlas, which the caller keeps.
    static CCSkeleton* createWithFile(const char* skeletonDataFile, spine::Atlas* atlas, float scale = 1);
    // A node over data the caller keeps (and the mixes, when given).
    static CCSkeleton* createWithData(spine::SkeletonData* skeletonData,
                                      spine::AnimationStateData* stateData = NULL);

    CCSkeleton(spine::SkeletonData* skeletonData, spine::AnimationStateData* stateData = NULL);
    virtual ~CCSkeleton();

    // Animates only while in a running scene.
    virtual void onEnter();
    virtual void onExit();
    virtual void update(float deltaTime);
    virtual void draw(NodeVisitor* visitor = NULL);

    // Plays the named animation from its start, looping when `loop` is not 0.
    void setAnimationByName(const char* animationName, int loop);
    // The cross-fade time from one named animation to another.
    void setMixByName(const char* fromAnimation, const char* toAnimation, float duration);
    void clearAnimation();
    // Not 0 when there is no animation or it has played to its end.
    int isComplete();

    void setAnimation(const char* animationName, bool loop)
    {
        setAnimationByName(animationName, loop ? 1 : 0);
    }
    void setMix(const char* fromAnimation, const char* toAnimation, float duration)
    {
        setMixByName(fromAnimation, toAnimation, duration);
    }

    void updateWorldTransform();
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    spine::Bone* findBone(const char* boneName) const;
    spine::Slot* findSlot(const char* slotName) const;
    // False when the skeleton has no such skin.
    bool setSkin(const char* skinName);
    spine::Attachment* getAttachment(const char* slotName, const char* attachmentName) const;
    // False when the slot or the attachment is unknown; NULL clears the slot.
    bool setAttachment(const char* slotName, const char* attachmentName);

    // The region quads' bounds in the node's space (zero when nothing is visible).
    CCRect getSkeletonBounds() const;

    virtual void setBlendFunc(ccBlendFunc blendFunc);
    virtual ccBlendFunc getBlendFunc(void);

    spine::Skeleton* const skeleton;
    spine::AnimationState* const state;
    float timeScale;
    bool debugSlots;
    bool debugBones;

private:
    spine::SkeletonData* m_pSkeletonData;
    spine::AnimationStateData* m_pStateData;
    bool m_bOwnsSkeletonData;
    bool m_bOwnsStateData;
    spine::Atlas* m_pAtlas;
    ccBlendFunc m_tBlendFunc;
};

NS_CC_EXT_END

#endif
