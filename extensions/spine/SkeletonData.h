#ifndef __SPINE_SKELETON_DATA_H__
#define __SPINE_SKELETON_DATA_H__

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace spine
{

struct AtlasRegion;
class Skeleton;
struct Slot;
struct Bone;

// The setup pose of a bone.
struct BoneData
{
    std::string name;
    int parent = -1;
    float length = 0;
    float x = 0, y = 0;
    float rotation = 0;
    float scaleX = 1, scaleY = 1;
    bool inheritScale = true;
    bool inheritRotation = true;
};

// The setup pose of a slot: its bone, tint and visible attachment.
struct SlotData
{
    std::string name;
    int bone = 0;
    float r = 1, g = 1, b = 1, a = 1;
    bool hasAttachment = false;
    std::string attachmentName;
    bool additive = false;
};

enum AttachmentType
{
    ATTACHMENT_REGION
};

class Attachment
{
public:
    Attachment(const std::string& name, AttachmentType type) : m_name(name), m_type(type) {}
    virtual ~Attachment() {}
    const std::string& getName() const { return m_name; }
    AttachmentType getType() const { return m_type; }

private:
    std::string m_name;
    AttachmentType m_type;
};

// A textured quad placed in its bone's space.
class RegionAttachment : public Attachment
{
public:
    explicit RegionAttachment(const std::string& name) : Attachment(name, ATTACHMENT_REGION) {}

    float x = 0, y = 0;
    float rotation = 0;
    float scaleX = 1, scaleY = 1;
    float width = 32, height = 32;
    // The atlas region (NULL when the skeleton was read without an atlas: nothing to draw).
    const AtlasRegion* region = nullptr;
    // The four corners (bottom-left, top-left, top-right, bottom-right) in bone space.
    float offset[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // Texture coordinates of the same corners.
    float uvs[8] = {0, 0, 0, 0, 0, 0, 0, 0};

    // Places the corners and texture coordinates from the fields and the region.
    void updateOffset();
    // The corners in skeleton space for a bone; out holds x, y of the four corners.
    void computeVertices(float skeletonX, float skeletonY, const Bone& bone, float out[8]) const;
};

// Attachments by slot index and key.
class Skin
{
public:
    explicit Skin(const std::string& name) : m_name(name) {}
    const std::string& getName() const { return m_name; }

    // Takes the attachment; one already under that key is replaced.
    void addAttachment(int slotIndex, const std::string& key, Attachment* attachment);
    Attachment* getAttachment(int slotIndex, const std::string& key) const;
    // Attaches this skin's attachments wherever the skeleton shows the old skin's under the same key.
    void attachAll(Skeleton& skeleton, const Skin& oldSkin) const;
    size_t size() const { return m_attachments.size(); }

private:
    std::string m_name;
    std::map<std::pair<int, std::string>, std::unique_ptr<Attachment>> m_attachments;
};

// Interpolation between a keyframe and the next: linear, stepped or a sampled Bezier curve.
class CurveTimeline
{
public:
    static const int kSegments = 10;

    explicit CurveTimeline(int frameCount);
    virtual ~CurveTimeline() {}
    void setLinear(int frameIndex);
    void setStepped(int frameIndex);
    // The Bezier through (0, 0), (cx1, cy1), (cx2, cy2), (1, 1), sampled at kSegments points.
    void setCurve(int frameIndex, float cx1, float cy1, float cx2, float cy2);
    // The curve of the interval after frameIndex at the fraction `percent` of it.
    float getCurvePercent(int frameIndex, float percent) const;

private:
    enum Kind
    {
        LINEAR,
        STEPPED,
        BEZIER
    };
    std::vector<Kind> m_kinds;
    // Per frame the x, y of the nine interior samples.
    std::vector<float> m_samples;
};

class Timeline
{
public:
    virtual ~Timeline() {}
    // Poses the skeleton as at `time`, weighted by alpha against its current pose (1: fully).
    virtual void apply(Skeleton& skeleton, float time, float alpha) const = 0;
    virtual float getDuration() const = 0;
};

// Rotation, translation or scale keys of one bone: time and values per frame.
class BoneTimeline : public Timeline, public CurveTimeline
{
public:
    enum Kind
    {
        ROTATE,
        TRANSLATE,
        SCALE
    };
    BoneTimeline(Kind kind, int frameCount, int boneIndex);
    void setFrame(int frameIndex, float time, float value1, float value2 = 0);
    void apply(Skeleton& skeleton, float time, float alpha) const override;
    float getDuration() const override;
    int getFrameCount() const { return m_frameCount; }
    Kind getKind() const { return m_kind; }

private:
    Kind m_kind;
    int m_frameCount;
    int m_boneIndex;
    int m_stride;
    std::vector<float> m_frames;
};

// Tint keys of one slot: time, r, g, b, a per frame.
class ColorTimeline : public Timeline, public CurveTimeline
{
public:
    ColorTimeline(int frameCount, int slotIndex);
    void setFrame(int frameIndex, float time, float r, float g, float b, float a);
    void apply(Skeleton& skeleton, float time, float alpha) const override;
    float getDuration() const override;

private:
    int m_frameCount;
    int m_slotIndex;
    std::vector<float> m_frames;
};

// Attachment switches of one slot, never interpolated.
class AttachmentTimeline : public Timeline
{
public:
    AttachmentTimeline(int frameCount, int slotIndex);
    // hasName false: the slot shows nothing from that time on.
    void setFrame(int frameIndex, float time, bool hasName, const std::string& name);
    void apply(Skeleton& skeleton, float time, float alpha) const override;
    float getDuration() const override;

private:
    int m_slotIndex;
    std::vector<float> m_times;
    std::vector<std::pair<bool, std::string>> m_names;
};

class Animation
{
public:
    explicit Animation(const std::string& name) : m_name(name) {}
    const std::string& getName() const { return m_name; }
    float getDuration() const { return m_duration; }
    void addTimeline(Timeline* timeline);
    size_t getTimelineCount() const { return m_timelines.size(); }

    // Poses the skeleton at `time` (wrapped into the duration when looping).
    void apply(Skeleton& skeleton, float time, bool loop) const;
    // As apply, moving the current pose only `alpha` of the way.
    void mix(Skeleton& skeleton, float time, bool loop, float alpha) const;

private:
    std::string m_name;
    float m_duration = 0;
    std::vector<std::unique_ptr<Timeline>> m_timelines;
};

// Everything read from one skeleton file.
class SkeletonData
{
public:
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::vector<std::unique_ptr<Skin>> skins;
    Skin* defaultSkin = nullptr;
    std::vector<std::unique_ptr<Animation>> animations;

    int findBoneIndex(const std::string& name) const;
    int findSlotIndex(const std::string& name) const;
    Skin* findSkin(const std::string& name) const;
    Animation* findAnimation(const std::string& name) const;
};

} // namespace spine

#endif
