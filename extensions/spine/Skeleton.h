#ifndef __SPINE_SKELETON_H__
#define __SPINE_SKELETON_H__

#include "SkeletonData.h"

#include <string>
#include <vector>

namespace spine
{

class Skeleton;

// A bone's current local pose and the world transform made from it.
struct Bone
{
    const BoneData* data = nullptr;
    Bone* parent = nullptr;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    float m00 = 1, m01 = 0, m10 = 0, m11 = 1;
    float worldX = 0, worldY = 0, worldRotation = 0, worldScaleX = 1, worldScaleY = 1;

    void setToSetupPose();
    // Rotations add and scales multiply down the chain: not a product of affine matrices.
    void updateWorldTransform(bool flipX, bool flipY);
};

struct Slot
{
    const SlotData* data = nullptr;
    Bone* bone = nullptr;
    Skeleton* skeleton = nullptr;
    float r = 1, g = 1, b = 1, a = 1;
    Attachment* attachment = nullptr;
    // Skeleton time at which the attachment was last set.
    float attachmentTime = 0;

    void setAttachment(Attachment* newAttachment);
    void setToSetupPose();
};

// A posable instance of skeleton data (which must outlive it).
class Skeleton
{
public:
    explicit Skeleton(const SkeletonData* data);
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    const SkeletonData* getData() const { return m_pData; }

    void updateWorldTransform();
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();

    Bone* findBone(const std::string& name);
    Slot* findSlot(const std::string& name);
    // A skin of the data by name; an empty name removes the skin. False when there is no such skin.
    bool setSkinByName(const std::string& name);
    void setSkin(const Skin* skin);
    const Skin* getSkin() const { return m_pSkin; }

    // The attachment under a key for a slot: the skin's, then the default skin's; NULL if none.
    Attachment* getAttachment(int slotIndex, const std::string& key) const;
    Attachment* getAttachment(const std::string& slotName, const std::string& key) const;
    // Shows an attachment in a slot (an empty key clears it). False when either is unknown.
    bool setAttachment(const std::string& slotName, const std::string& key);

    void update(float delta) { time += delta; }

    std::vector<Bone> bones;
    std::vector<Slot> slots;
    std::vector<Slot*> drawOrder;
    float r = 1, g = 1, b = 1, a = 1;
    float time = 0;
    bool flipX = false, flipY = false;
    float x = 0, y = 0;

private:
    const SkeletonData* m_pData;
    const Skin* m_pSkin = nullptr;
};

// Which animation plays, and how long the change from one to another blends.
class AnimationStateData
{
public:
    explicit AnimationStateData(const SkeletonData* data) : m_pData(data) {}
    const SkeletonData* getSkeletonData() const { return m_pData; }
    void setMix(const Animation* from, const Animation* to, float duration);
    // False (and nothing set) when either name is unknown.
    bool setMixByName(const std::string& from, const std::string& to, float duration);
    float getMix(const Animation* from, const Animation* to) const;

private:
    const SkeletonData* m_pData;
    std::map<std::pair<const Animation*, const Animation*>, float> m_mixes;
};

class AnimationState
{
public:
    explicit AnimationState(AnimationStateData* data) : m_pData(data) {}

    void update(float delta);
    void apply(Skeleton& skeleton);
    // Plays an animation from its start; cross-fades from the current one when a mix is set.
    void setAnimation(const Animation* animation, bool loop);
    // An unknown name clears the animation (and answers false).
    bool setAnimationByName(const std::string& name, bool loop);
    void clearAnimation();
    // True when there is no animation or it has played to its end at least once.
    bool isComplete() const;

    const Animation* getAnimation() const { return m_pAnimation; }
    float getTime() const { return m_time; }
    bool getLoop() const { return m_loop; }
    AnimationStateData* getData() const { return m_pData; }

private:
    AnimationStateData* m_pData;
    const Animation* m_pAnimation = nullptr;
    float m_time = 0;
    bool m_loop = false;
    const Animation* m_pPrevious = nullptr;
    float m_previousTime = 0;
    bool m_previousLoop = false;
    float m_mixTime = 0;
    float m_mixDuration = 0;
};

} // namespace spine

#endif
