/*
 * Poses skeleton instances and drives their animation. A Skeleton builds its bones and slots from
 * the shared data, links each to its parent or bone by index, and keeps drawOrder pointing into
 * its own slots vector. updateWorldTransform walks the bones in index order, and a parent is only
 * linked when it comes earlier, so a parent's world values are always ready before its children
 * read them. Attachment lookups try the current skin first, then the data's default skin.
 * AnimationState holds one playing animation and at most one earlier one: update only advances the
 * clocks, and apply poses the skeleton, fading the earlier animation out over the set mix
 * duration.
 */
#include "Skeleton.h"

#include <cmath>

namespace spine
{

namespace
{
// Bone and attachment rotations are kept in degrees and converted here for cos and sin.
const float kDegreesToRadians = 3.14159265358979323846f / 180.0f;
}

// -- Bone -------------------------------------------------------------------------------------

void Bone::setToSetupPose()
{
    x = data->x;
    y = data->y;
    rotation = data->rotation;
    scaleX = data->scaleX;
    scaleY = data->scaleY;
}

// Only a root applies the flip to its own position; a child's position goes through its parent's
// matrix, which already carries the flip. For example, a root with rotation 90 and scale 1 gets
// m00 0, m10 1, m01 -1 and m11 0, so a child at local (10, 0) lands at world (0, 10) plus the
// root's world position.
void Bone::updateWorldTransform(bool flipX, bool flipY)
{
    if (parent)
    {
        worldX = x * parent->m00 + y * parent->m01 + parent->worldX;
        worldY = x * parent->m10 + y * parent->m11 + parent->worldY;
        // With inheritScale or inheritRotation off, the bone's own local value is used as its
        // world value and the parent's is ignored.
        worldScaleX = data->inheritScale ? parent->worldScaleX * scaleX : scaleX;
        worldScaleY = data->inheritScale ? parent->worldScaleY * scaleY : scaleY;
        worldRotation = data->inheritRotation ? parent->worldRotation + rotation : rotation;
    }
    else
    {
        worldX = flipX ? -x : x;
        worldY = flipY ? -y : y;
        worldScaleX = scaleX;
        worldScaleY = scaleY;
        worldRotation = rotation;
    }
    float radians = worldRotation * kDegreesToRadians;
    float c = std::cos(radians);
    float s = std::sin(radians);
    m00 = c * worldScaleX;
    m10 = s * worldScaleX;
    m01 = -s * worldScaleY;
    m11 = c * worldScaleY;
    // worldX comes from the first row (m00, m01) and worldY from the second, so negating a row
    // mirrors every point mapped through this bone on that axis.
    if (flipX)
    {
        m00 = -m00;
        m01 = -m01;
    }
    if (flipY)
    {
        m10 = -m10;
        m11 = -m11;
    }
}

// -- Slot -------------------------------------------------------------------------------------

void Slot::setAttachment(Attachment* newAttachment)
{
    attachment = newAttachment;
    // A slot with no skeleton records 0 as its attachment time.
    attachmentTime = skeleton ? skeleton->time : 0;
}

void Slot::setToSetupPose()
{
    r = data->r;
    g = data->g;
    b = data->b;
    a = data->a;
    // The index is found by pointer arithmetic, so this needs the slot to live inside its
    // skeleton's slots vector.
    int index = skeleton ? (int)(this - &skeleton->slots[0]) : -1;
    setAttachment(data->hasAttachment && skeleton ? skeleton->getAttachment(index, data->attachmentName)
                                                  : nullptr);
}

// -- Skeleton ---------------------------------------------------------------------------------

Skeleton::Skeleton(const SkeletonData* data) : m_pData(data)
{
    // The vectors are sized once here. Any later resize would invalidate the parent, bone and
    // drawOrder pointers taken below.
    bones.resize(data->bones.size());
    for (size_t i = 0; i < bones.size(); ++i)
    {
        const BoneData& boneData = data->bones[i];
        bones[i].data = &boneData;
        // The reader puts parents before their children.
        bones[i].parent =
            boneData.parent >= 0 && (size_t)boneData.parent < i ? &bones[(size_t)boneData.parent] : nullptr;
    }
    slots.resize(data->slots.size());
    drawOrder.reserve(slots.size());
    for (size_t i = 0; i < slots.size(); ++i)
    {
        const SlotData& slotData = data->slots[i];
        slots[i].data = &slotData;
        slots[i].skeleton = this;
        // A negative bone index wraps to a huge size_t, so it fails this check too and the slot
        // gets no bone.
        slots[i].bone = (size_t)slotData.bone < bones.size() ? &bones[(size_t)slotData.bone] : nullptr;
        drawOrder.push_back(&slots[i]);
    }
    // This runs only after every slot has its skeleton pointer, because Slot::setToSetupPose looks
    // attachments up through it. No skin is set yet, so the default skin supplies them.
    setToSetupPose();
}

void Skeleton::updateWorldTransform()
{
    for (Bone& bone : bones)
    {
        bone.updateWorldTransform(flipX, flipY);
    }
}

void Skeleton::setToSetupPose()
{
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose()
{
    for (Bone& bone : bones)
    {
        bone.setToSetupPose();
    }
}

void Skeleton::setSlotsToSetupPose()
{
    for (size_t i = 0; i < slots.size(); ++i)
    {
        slots[i].setToSetupPose();
        // Restoring the setup pose also resets the draw order to slot index order.
        drawOrder[i] = &slots[i];
    }
}

Bone* Skeleton::findBone(const std::string& name)
{
    int index = m_pData->findBoneIndex(name);
    // Bones are built in the data's order, so a data index is also the index into bones.
    return index < 0 ? nullptr : &bones[(size_t)index];
}

Slot* Skeleton::findSlot(const std::string& name)
{
    int index = m_pData->findSlotIndex(name);
    return index < 0 ? nullptr : &slots[(size_t)index];
}

bool Skeleton::setSkinByName(const std::string& name)
{
    if (name.empty())
    {
        // Removing the skin only forgets it; the slots keep the attachments they currently show.
        setSkin(nullptr);
        return true;
    }
    const Skin* skin = m_pData->findSkin(name);
    if (!skin)
    {
        return false;
    }
    setSkin(skin);
    return true;
}

void Skeleton::setSkin(const Skin* skin)
{
    // With both an old and a new skin, only slots showing an old-skin attachment are switched.
    // With no new skin, only the skin pointer is cleared.
    if (skin && m_pSkin)
    {
        skin->attachAll(*this, *m_pSkin);
    }
    else if (skin)
    {
        // No skin before: the slots show the new skin's setup attachments where it has them.
        for (size_t i = 0; i < slots.size(); ++i)
        {
            if (slots[i].data->hasAttachment)
            {
                if (Attachment* attachment = skin->getAttachment((int)i, slots[i].data->attachmentName))
                {
                    slots[i].setAttachment(attachment);
                }
            }
        }
    }
    m_pSkin = skin;
}

Attachment* Skeleton::getAttachment(int slotIndex, const std::string& key) const
{
    if (m_pSkin)
    {
        if (Attachment* attachment = m_pSkin->getAttachment(slotIndex, key))
        {
            return attachment;
        }
    }
    // The default skin is used both when there is no skin and when the current skin has no entry
    // under this key.
    return m_pData->defaultSkin ? m_pData->defaultSkin->getAttachment(slotIndex, key) : nullptr;
}

Attachment* Skeleton::getAttachment(const std::string& slotName, const std::string& key) const
{
    int index = m_pData->findSlotIndex(slotName);
    return index < 0 ? nullptr : getAttachment(index, key);
}

bool Skeleton::setAttachment(const std::string& slotName, const std::string& key)
{
    int index = m_pData->findSlotIndex(slotName);
    if (index < 0)
    {
        return false;
    }
    if (key.empty())
    {
        slots[(size_t)index].setAttachment(nullptr);
        return true;
    }
    Attachment* attachment = getAttachment(index, key);
    if (!attachment)
    {
        return false;
    }
    slots[(size_t)index].setAttachment(attachment);
    return true;
}

// -- Animation state --------------------------------------------------------------------------

void AnimationStateData::setMix(const Animation* from, const Animation* to, float duration)
{
    // A null animation on either side is ignored; setting the same pair again overwrites its
    // duration.
    if (from && to)
    {
        m_mixes[std::make_pair(from, to)] = duration;
    }
}

bool AnimationStateData::setMixByName(const std::string& from, const std::string& to, float duration)
{
    const Animation* fromAnimation = m_pData->findAnimation(from);
    const Animation* toAnimation = m_pData->findAnimation(to);
    if (!fromAnimation || !toAnimation)
    {
        return false;
    }
    setMix(fromAnimation, toAnimation, duration);
    return true;
}

float AnimationStateData::getMix(const Animation* from, const Animation* to) const
{
    auto it = m_mixes.find(std::make_pair(from, to));
    // An unset pair answers 0, which setAnimation treats as no cross-fade.
    return it == m_mixes.end() ? 0 : it->second;
}

void AnimationState::update(float delta)
{
    // The earlier animation's clock keeps running, so it goes on moving while it fades out.
    m_time += delta;
    m_previousTime += delta;
    m_mixTime += delta;
}

void AnimationState::apply(Skeleton& skeleton)
{
    if (!m_pAnimation)
    {
        return;
    }
    if (m_pPrevious)
    {
        m_pPrevious->apply(skeleton, m_previousTime, m_previousLoop);
        // Alpha ramps from 0 to 1 across the mix. For example, with a duration of 0.2 and a mix
        // time of 0.05, the earlier animation is applied fully and the new one is mixed over it at
        // 0.25. From 1 on, the earlier animation is dropped and the new one is applied at full
        // weight. m_mixDuration is positive whenever m_pPrevious is set.
        float alpha = m_mixTime / m_mixDuration;
        if (!(alpha < 1))
        {
            alpha = 1;
            m_pPrevious = nullptr;
        }
        m_pAnimation->mix(skeleton, m_time, m_loop, alpha);
    }
    else
    {
        m_pAnimation->apply(skeleton, m_time, m_loop);
    }
}

void AnimationState::setAnimation(const Animation* animation, bool loop)
{
    // Only one fade runs at a time: a fade still in progress loses its earlier animation, and the
    // current animation becomes the one faded out.
    m_pPrevious = nullptr;
    if (animation && m_pAnimation && m_pData)
    {
        float duration = m_pData->getMix(m_pAnimation, animation);
        if (duration > 0)
        {
            m_mixDuration = duration;
            m_mixTime = 0;
            m_pPrevious = m_pAnimation;
            m_previousTime = m_time;
            m_previousLoop = m_loop;
        }
    }
    m_pAnimation = animation;
    m_loop = loop;
    // Every new animation starts at time 0. clearAnimation leaves m_time as it is.
    m_time = 0;
}

bool AnimationState::setAnimationByName(const std::string& name, bool loop)
{
    // Without state data no name resolves, so the current animation is cleared.
    const Animation* animation = m_pData ? m_pData->getSkeletonData()->findAnimation(name) : nullptr;
    setAnimation(animation, loop);
    return animation != nullptr;
}

void AnimationState::clearAnimation()
{
    m_pPrevious = nullptr;
    m_pAnimation = nullptr;
}

bool AnimationState::isComplete() const
{
    // This compares the raw, unwrapped time, so a looping animation reports complete from the end
    // of its first pass onward.
    return !m_pAnimation || m_time >= m_pAnimation->getDuration();
}

} // namespace spine
