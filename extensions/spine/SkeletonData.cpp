/*
 * Evaluates skeleton data: region attachment geometry, skins as maps from slot and key to
 * attachment, keyed timelines, and the animations that run them. Each timeline keeps its frames in
 * one flat float array, with each frame's time first. apply finds the pair of keys around the time
 * by binary search, eases the fraction through that interval's curve, and blends the skeleton
 * toward the keyed value by alpha. An animation's duration is the largest of its timelines'
 * durations; when looping, mix wraps the time by it before passing the time to each timeline in
 * the order they were added.
 */
#include "SkeletonData.h"

#include "Skeleton.h"
#include "SpineAtlas.h"

#include <algorithm>
#include <cmath>

namespace spine
{

namespace
{

const float kDegreesToRadians = 3.14159265358979323846f / 180.0f;

// Wraps an angle difference into [-180, 180], keeping exactly 180 as it is.
float wrapDegrees(float amount)
{
    // For example, 350 becomes -10 and -190 becomes 170, while 180 and -180 pass through
    // unchanged.
    if (amount > 180 || amount < -180)
    {
        amount = std::fmod(amount, 360.0f);
        if (amount > 180)
        {
            amount -= 360;
        }
        else if (amount < -180)
        {
            amount += 360;
        }
    }
    return amount;
}

// The index of the first frame whose time is past `time` (frames of `stride` floats, time first).
int nextFrame(const std::vector<float>& frames, int stride, float time)
{
    // This needs frame times in ascending order. With key times 0, 1 and 2, a time of 1.5 answers
    // 2, and a time of exactly 1 also answers 2, so callers treat next - 1 as the key at or before
    // the time.
    int count = (int)frames.size() / stride;
    int low = 0;
    int high = count;
    while (low < high)
    {
        int middle = low + (high - low) / 2;
        if (frames[(size_t)middle * stride] > time)
        {
            high = middle;
        }
        else
        {
            low = middle + 1;
        }
    }
    return low;
}

// Fraction of the way from frame `previous` (time t0) to the next (time t1).
float fraction(float t0, float t1, float time)
{
    float span = t1 - t0;
    // Two keys at the same time give 1, which means the later key. Otherwise the result is clamped
    // to [0, 1].
    if (!(span > 0))
    {
        return 1;
    }
    float p = (time - t0) / span;
    return p < 0 ? 0 : (p > 1 ? 1 : p);
}

} // namespace

// -- Region attachment -------------------------------------------------------------------------

void RegionAttachment::updateOffset()
{
    float regionWidth = width;
    float regionHeight = height;
    float originalWidth = width;
    float originalHeight = height;
    float offsetX = 0;
    float offsetY = 0;
    // Without packing metadata, the region counts as the whole image with no offset.
    if (region && region->originalWidth > 0 && region->originalHeight > 0)
    {
        regionWidth = (float)region->width;
        regionHeight = (float)region->height;
        originalWidth = (float)region->originalWidth;
        originalHeight = (float)region->originalHeight;
        offsetX = (float)region->offsetX;
        offsetY = (float)region->offsetY;
    }
    // Skeleton units per region pixel; the quad covers only the pixels the packer kept.
    float kx = originalWidth != 0 ? width / originalWidth * scaleX : 0;
    float ky = originalHeight != 0 ? height / originalHeight * scaleY : 0;
    float left = -width / 2 * scaleX + offsetX * kx;
    float bottom = -height / 2 * scaleY + offsetY * ky;
    float right = left + regionWidth * kx;
    float top = bottom + regionHeight * ky;
    float radians = rotation * kDegreesToRadians;
    float c = std::cos(radians);
    float s = std::sin(radians);
    // The corners run left-bottom, left-top, right-top, right-bottom, and both uv arrays list
    // their coordinates in the same corner order.
    const float corners[8] = {left, bottom, left, top, right, top, right, bottom};
    for (int i = 0; i < 8; i += 2)
    {
        // Each corner is turned by the attachment's own rotation and moved by its x and y, giving
        // a quad in the bone's local space.
        offset[i] = corners[i] * c - corners[i + 1] * s + x;
        offset[i + 1] = corners[i] * s + corners[i + 1] * c + y;
    }

    if (region)
    {
        if (region->rotate)
        {
            // In a rotated region, each corner takes the upright uv of the corner before it in
            // this order.
            const float rotated[8] = {region->u2, region->v2, region->u,  region->v2,
                                      region->u,  region->v,  region->u2, region->v};
            std::copy(rotated, rotated + 8, uvs);
        }
        else
        {
            const float upright[8] = {region->u,  region->v2, region->u,  region->v,
                                      region->u2, region->v,  region->u2, region->v2};
            std::copy(upright, upright + 8, uvs);
        }
    }
}

void RegionAttachment::computeVertices(float skeletonX, float skeletonY, const Bone& bone, float out[8]) const
{
    // offset must already come from updateOffset, and the bone's world transform must be current
    // for the frame.
    float originX = bone.worldX + skeletonX;
    float originY = bone.worldY + skeletonY;
    for (int i = 0; i < 8; i += 2)
    {
        out[i] = offset[i] * bone.m00 + offset[i + 1] * bone.m01 + originX;
        out[i + 1] = offset[i] * bone.m10 + offset[i + 1] * bone.m11 + originY;
    }
}

// -- Skin -------------------------------------------------------------------------------------

void Skin::addAttachment(int slotIndex, const std::string& key, Attachment* attachment)
{
    // The skin takes ownership of the attachment. It replaces, and deletes, any attachment already
    // stored under the same slot and key.
    m_attachments[std::make_pair(slotIndex, key)].reset(attachment);
}

Attachment* Skin::getAttachment(int slotIndex, const std::string& key) const
{
    auto it = m_attachments.find(std::make_pair(slotIndex, key));
    return it == m_attachments.end() ? nullptr : it->second.get();
}

// A slot changes only when it currently shows the old skin's attachment and the new skin has one
// under the same key. Otherwise it keeps what it shows.
void Skin::attachAll(Skeleton& skeleton, const Skin& oldSkin) const
{
    for (const auto& entry : oldSkin.m_attachments)
    {
        int slotIndex = entry.first.first;
        if (slotIndex < 0 || (size_t)slotIndex >= skeleton.slots.size())
        {
            continue;
        }
        Slot& slot = skeleton.slots[(size_t)slotIndex];
        if (slot.attachment == entry.second.get())
        {
            if (Attachment* replacement = getAttachment(slotIndex, entry.first.second))
            {
                slot.setAttachment(replacement);
            }
        }
    }
}

// -- Curves -----------------------------------------------------------------------------------

CurveTimeline::CurveTimeline(int frameCount)
    : m_kinds((size_t)std::max(frameCount - 1, 0), LINEAR), m_samples(m_kinds.size() * 18, 0.0f)
{
}

// Curve kinds are stored per interval between frames, so there are frameCount - 1 of them. An
// out-of-range index is ignored.
void CurveTimeline::setLinear(int frameIndex)
{
    if (frameIndex >= 0 && (size_t)frameIndex < m_kinds.size())
    {
        m_kinds[(size_t)frameIndex] = LINEAR;
    }
}

void CurveTimeline::setStepped(int frameIndex)
{
    if (frameIndex >= 0 && (size_t)frameIndex < m_kinds.size())
    {
        m_kinds[(size_t)frameIndex] = STEPPED;
    }
}

// The bezier runs from (0, 0) to (1, 1) with the given control points. The interior points are
// sampled once here into this interval's 18 reserved floats, stored as (x, y) pairs.
void CurveTimeline::setCurve(int frameIndex, float cx1, float cy1, float cx2, float cy2)
{
    if (frameIndex < 0 || (size_t)frameIndex >= m_kinds.size())
    {
        return;
    }
    m_kinds[(size_t)frameIndex] = BEZIER;
    float* samples = &m_samples[(size_t)frameIndex * 18];
    for (int k = 1; k < kSegments; ++k)
    {
        // s is the curve's parameter, not time; x is the time fraction and y the eased fraction.
        float s = (float)k / kSegments;
        float u = 1 - s;
        samples[(k - 1) * 2] = 3 * u * u * s * cx1 + 3 * u * s * s * cx2 + s * s * s;
        samples[(k - 1) * 2 + 1] = 3 * u * u * s * cy1 + 3 * u * s * s * cy2 + s * s * s;
    }
}

// The result comes from the first sample whose x reaches percent, by linear interpolation from the
// previous sample, which starts at (0, 0). Past the last sample it interpolates toward (1, 1). For
// example, samples (0.2, 0.1) and (0.4, 0.2) map a percent of 0.3 to 0.15.
float CurveTimeline::getCurvePercent(int frameIndex, float percent) const
{
    if (frameIndex < 0 || (size_t)frameIndex >= m_kinds.size())
    {
        return percent;
    }
    switch (m_kinds[(size_t)frameIndex])
    {
    case LINEAR:
        return percent;
    // Stepped holds the earlier key's value until the next key is reached.
    case STEPPED:
        return 0;
    case BEZIER:
        break;
    }
    const float* samples = &m_samples[(size_t)frameIndex * 18];
    float prevX = 0;
    float prevY = 0;
    for (int k = 1; k < kSegments; ++k)
    {
        float x = samples[(k - 1) * 2];
        float y = samples[(k - 1) * 2 + 1];
        if (x >= percent)
        {
            float dx = x - prevX;
            return dx > 0 ? prevY + (y - prevY) * (percent - prevX) / dx : y;
        }
        prevX = x;
        prevY = y;
    }
    float dx = 1 - prevX;
    return dx > 0 ? prevY + (1 - prevY) * (percent - prevX) / dx : 1;
}

// -- Bone timelines ---------------------------------------------------------------------------

BoneTimeline::BoneTimeline(Kind kind, int frameCount, int boneIndex)
    : CurveTimeline(frameCount), m_kind(kind), m_frameCount(frameCount), m_boneIndex(boneIndex),
      m_stride(kind == ROTATE ? 2 : 3), m_frames((size_t)frameCount * m_stride, 0.0f)
{
}

void BoneTimeline::setFrame(int frameIndex, float time, float value1, float value2)
{
    if (frameIndex < 0 || frameIndex >= m_frameCount)
    {
        return;
    }
    float* frame = &m_frames[(size_t)frameIndex * m_stride];
    frame[0] = time;
    frame[1] = value1;
    if (m_stride == 3)
    {
        frame[2] = value2;
    }
}

float BoneTimeline::getDuration() const
{
    // A timeline's duration is its last key's time.
    return m_frameCount > 0 ? m_frames[(size_t)(m_frameCount - 1) * m_stride] : 0;
}

void BoneTimeline::apply(Skeleton& skeleton, float time, float alpha) const
{
    // Before the first key, the timeline leaves the bone untouched.
    if (m_frameCount == 0 || time < m_frames[0] || m_boneIndex < 0 ||
        (size_t)m_boneIndex >= skeleton.bones.size())
    {
        return;
    }
    Bone& bone = skeleton.bones[(size_t)m_boneIndex];
    const BoneData& setup = *bone.data;

    // The keyed values at `time`: the last frame's past the end, else interpolated.
    float value1;
    float value2 = 0;
    int next = nextFrame(m_frames, m_stride, time);
    if (next >= m_frameCount)
    {
        const float* last = &m_frames[(size_t)(m_frameCount - 1) * m_stride];
        value1 = last[1];
        value2 = m_stride == 3 ? last[2] : 0;
    }
    else
    {
        // time is at least the first key's time here, so next is at least 1 and next - 1 is a
        // valid frame.
        const float* from = &m_frames[(size_t)(next - 1) * m_stride];
        const float* to = &m_frames[(size_t)next * m_stride];
        float percent = getCurvePercent(next - 1, fraction(from[0], to[0], time));
        if (m_kind == ROTATE)
        {
            // Rotation takes the shorter way round: from 170 to -170 the difference wraps from
            // -340 to 20, so the halfway value is 180.
            value1 = from[1] + wrapDegrees(to[1] - from[1]) * percent;
        }
        else
        {
            value1 = from[1] + (to[1] - from[1]) * percent;
            value2 = from[2] + (to[2] - from[2]) * percent;
        }
    }

    switch (m_kind)
    {
    case ROTATE:
        // Keyed values are offsets from the setup pose. Alpha moves the current pose toward them:
        // 1 sets them exactly, and smaller values blend for a cross-fade.
        bone.rotation += wrapDegrees(setup.rotation + value1 - bone.rotation) * alpha;
        break;
    case TRANSLATE:
        bone.x += (setup.x + value1 - bone.x) * alpha;
        bone.y += (setup.y + value2 - bone.y) * alpha;
        break;
    case SCALE:
        // Keyed scales add to the setup scale: a key of 1 is the setup scale.
        bone.scaleX += (setup.scaleX - 1 + value1 - bone.scaleX) * alpha;
        bone.scaleY += (setup.scaleY - 1 + value2 - bone.scaleY) * alpha;
        break;
    }
}

// -- Slot timelines ---------------------------------------------------------------------------

ColorTimeline::ColorTimeline(int frameCount, int slotIndex)
    : CurveTimeline(frameCount), m_frameCount(frameCount), m_slotIndex(slotIndex),
      m_frames((size_t)frameCount * 5, 0.0f)
{
}

void ColorTimeline::setFrame(int frameIndex, float time, float r, float g, float b, float a)
{
    if (frameIndex < 0 || frameIndex >= m_frameCount)
    {
        return;
    }
    float* frame = &m_frames[(size_t)frameIndex * 5];
    frame[0] = time;
    frame[1] = r;
    frame[2] = g;
    frame[3] = b;
    frame[4] = a;
}

float ColorTimeline::getDuration() const
{
    return m_frameCount > 0 ? m_frames[(size_t)(m_frameCount - 1) * 5] : 0;
}

void ColorTimeline::apply(Skeleton& skeleton, float time, float alpha) const
{
    if (m_frameCount == 0 || time < m_frames[0] || m_slotIndex < 0 ||
        (size_t)m_slotIndex >= skeleton.slots.size())
    {
        return;
    }
    float colour[4];
    // Colour frames are five floats each: time, then r, g, b and a.
    int next = nextFrame(m_frames, 5, time);
    if (next >= m_frameCount)
    {
        std::copy(&m_frames[(size_t)(m_frameCount - 1) * 5 + 1],
                  &m_frames[(size_t)(m_frameCount - 1) * 5 + 5], colour);
    }
    else
    {
        const float* from = &m_frames[(size_t)(next - 1) * 5];
        const float* to = &m_frames[(size_t)next * 5];
        float percent = getCurvePercent(next - 1, fraction(from[0], to[0], time));
        for (int i = 0; i < 4; ++i)
        {
            colour[i] = from[i + 1] + (to[i + 1] - from[i + 1]) * percent;
        }
    }
    Slot& slot = skeleton.slots[(size_t)m_slotIndex];
    float* channels[4] = {&slot.r, &slot.g, &slot.b, &slot.a};
    // Unlike the bone timelines, colours are absolute rather than offsets from setup. An alpha of
    // 1 or more sets them outright.
    for (int i = 0; i < 4; ++i)
    {
        *channels[i] = alpha < 1 ? *channels[i] + (colour[i] - *channels[i]) * alpha : colour[i];
    }
}

AttachmentTimeline::AttachmentTimeline(int frameCount, int slotIndex)
    : m_slotIndex(slotIndex), m_times((size_t)frameCount, 0.0f), m_names((size_t)frameCount)
{
}

void AttachmentTimeline::setFrame(int frameIndex, float time, bool hasName, const std::string& name)
{
    if (frameIndex < 0 || (size_t)frameIndex >= m_times.size())
    {
        return;
    }
    m_times[(size_t)frameIndex] = time;
    m_names[(size_t)frameIndex] = std::make_pair(hasName, name);
}

float AttachmentTimeline::getDuration() const
{
    return m_times.empty() ? 0 : m_times.back();
}

void AttachmentTimeline::apply(Skeleton& skeleton, float time, float alpha) const
{
    // alpha is not used, so during a cross-fade the keyed attachment is set outright.
    if (m_times.empty() || time < m_times[0] || m_slotIndex < 0 ||
        (size_t)m_slotIndex >= skeleton.slots.size())
    {
        return;
    }
    // The last key at or before `time`.
    int index = nextFrame(m_times, 1, time) - 1;
    // A frame with no name clears the slot, and so does a name that neither skin holds. The call
    // runs on every apply, so the slot's attachmentTime is refreshed each time.
    const std::pair<bool, std::string>& name = m_names[(size_t)index];
    skeleton.slots[(size_t)m_slotIndex].setAttachment(
        name.first ? skeleton.getAttachment(m_slotIndex, name.second) : nullptr);
}

// -- Animation --------------------------------------------------------------------------------

void Animation::addTimeline(Timeline* timeline)
{
    // The animation takes ownership of the timeline. Its duration is read when the timeline is
    // added, so frames set afterwards do not extend it.
    m_timelines.emplace_back(timeline);
    m_duration = std::max(m_duration, timeline->getDuration());
}

void Animation::apply(Skeleton& skeleton, float time, bool loop) const
{
    mix(skeleton, time, loop, 1);
}

void Animation::mix(Skeleton& skeleton, float time, bool loop, float alpha) const
{
    // For example, with a duration of 2, a looping time of 5 becomes 1. A non-looping time past
    // the end is passed on unchanged, and the timelines then hold their last keys.
    if (loop && m_duration > 0)
    {
        time = std::fmod(time, m_duration);
    }
    for (const std::unique_ptr<Timeline>& timeline : m_timelines)
    {
        timeline->apply(skeleton, time, alpha);
    }
}

// -- Skeleton data ----------------------------------------------------------------------------

int SkeletonData::findBoneIndex(const std::string& name) const
{
    // This is a linear search, so with duplicate names the first match wins.
    for (size_t i = 0; i < bones.size(); ++i)
    {
        if (bones[i].name == name)
        {
            return (int)i;
        }
    }
    return -1;
}

int SkeletonData::findSlotIndex(const std::string& name) const
{
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (slots[i].name == name)
        {
            return (int)i;
        }
    }
    return -1;
}

Skin* SkeletonData::findSkin(const std::string& name) const
{
    for (const std::unique_ptr<Skin>& skin : skins)
    {
        if (skin->getName() == name)
        {
            return skin.get();
        }
    }
    return nullptr;
}

Animation* SkeletonData::findAnimation(const std::string& name) const
{
    for (const std::unique_ptr<Animation>& animation : animations)
    {
        if (animation->getName() == name)
        {
            return animation.get();
        }
    }
    return nullptr;
}

} // namespace spine
