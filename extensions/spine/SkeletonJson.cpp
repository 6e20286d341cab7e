/*
 * Turns the editor's JSON export into a SkeletonData in three stages. readSkeletonData first
 * checks size and scale, then streams the text through DepthCheck so that deep nesting is refused
 * before any tree is built, and then parses it into a tree. A Reader walks that tree with the
 * member, number, boolean, text and expect helpers, which throw ReadError on a wrong type, a bad
 * range or too many entries. readSkeletonData catches that error, keeps its message for getError,
 * and returns null.
 */
#include "SkeletonJson.h"

#include "SpineAtlas.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace spine
{

namespace
{

using Json = nlohmann::json;

// Thrown by every check in this file and caught only in readSkeletonData, where its message
// becomes the reader's error text.
struct ReadError : std::runtime_error
{
    explicit ReadError(const std::string& what) : std::runtime_error(what) {}
};

// Refuses a document nested deeper than the format ever is, before any of it is built.
class DepthCheck : public nlohmann::json_sax<Json>
{
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    // Objects and arrays both count toward the nesting depth, so {"a":[{}]} reaches depth 3.
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    // Records the parser's message so that readSkeletonData can report it in place of the generic
    // one.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override
    {
        error = e.what();
        return false;
    }

    std::string error;

private:
    // Returning false stops the streaming parse at once. With kMaxDepth 32, the 33rd open bracket
    // ends it.
    bool enter()
    {
        if (++m_depth > SkeletonJson::kMaxDepth)
        {
            error = "nested too deeply";
            return false;
        }
        return true;
    }
    bool leave()
    {
        --m_depth;
        return true;
    }
    int m_depth = 0;
};

// Treats an explicit null the same as a missing key, so every caller falls back to its default for
// both.
const Json* member(const Json& object, const char* key)
{
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Absent or null gives the fallback. Any value present must be a finite number no larger in
// magnitude than 3.0e38.
float number(const Json& object, const char* key, float fallback)
{
    const Json* value = member(object, key);
    if (!value)
    {
        return fallback;
    }
    if (!value->is_number())
    {
        throw ReadError(std::string("'") + key + "' is not a number");
    }
    double d = value->get<double>();
    // The bound keeps the conversion to float finite, because a float's largest value is about
    // 3.4e38.
    if (!std::isfinite(d) || std::fabs(d) > 3.0e38)
    {
        throw ReadError(std::string("'") + key + "' is out of range");
    }
    return (float)d;
}

bool boolean(const Json& object, const char* key, bool fallback)
{
    const Json* value = member(object, key);
    if (!value)
    {
        return fallback;
    }
    if (!value->is_boolean())
    {
        throw ReadError(std::string("'") + key + "' is not a boolean");
    }
    return value->get<bool>();
}

// A string member; `found` tells whether it was there (null counts as absent).
std::string text(const Json& object, const char* key, bool* found = nullptr)
{
    const Json* value = member(object, key);
    if (found)
    {
        *found = value != nullptr;
    }
    if (!value)
    {
        return std::string();
    }
    if (!value->is_string())
    {
        throw ReadError(std::string("'") + key + "' is not a string");
    }
    return value->get<std::string>();
}

// Unlike text, a missing or null key is an error here, while an empty string is accepted.
std::string requiredText(const Json& object, const char* key)
{
    bool found = false;
    std::string value = text(object, key, &found);
    if (!found)
    {
        throw ReadError(std::string("missing '") + key + "'");
    }
    return value;
}

// Checks that the value is an object (object true) or an array (object false). It also caps its
// size at kMaxItems, so each loop below runs over a bounded list.
const Json& expect(const Json& value, bool object, const std::string& what)
{
    if (object ? !value.is_object() : !value.is_array())
    {
        throw ReadError(what + (object ? " is not an object" : " is not an array"));
    }
    if (value.size() > SkeletonJson::kMaxItems)
    {
        throw ReadError(what + " has too many entries");
    }
    return value;
}

// Returns -1 for any character that is not a hex digit, upper or lower case. colour uses that to
// reject the string.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// RRGGBBAA (or RRGGBB, opaque) to channels in [0, 1].
void colour(const std::string& hex, float out[4])
{
    // Example: "ff000080" gives r 1, g 0, b 0, a 128/255, about 0.502. "ff0000" gives the same
    // colour with a = 1.
    if (hex.size() != 8 && hex.size() != 6)
    {
        throw ReadError("colour '" + hex + "' is not 8 hex digits");
    }
    for (int i = 0; i < 4; ++i)
    {
        // With six digits the fourth channel has no pair of characters, so it stays opaque.
        if ((size_t)i * 2 >= hex.size())
        {
            out[i] = 1;
            continue;
        }
        int high = hexDigit(hex[(size_t)i * 2]);
        int low = hexDigit(hex[(size_t)i * 2 + 1]);
        if (high < 0 || low < 0)
        {
            throw ReadError("colour '" + hex + "' is not hex");
        }
        out[i] = (high * 16 + low) / 255.0f;
    }
}

// A missing curve leaves the frame as the timeline built it. "linear" is accepted and also changes
// nothing.
void readCurve(CurveTimeline& timeline, int frameIndex, const Json& frame)
{
    const Json* curve = member(frame, "curve");
    if (!curve)
    {
        return;
    }
    if (curve->is_string())
    {
        std::string kind = curve->get<std::string>();
        if (kind == "stepped")
            timeline.setStepped(frameIndex);
        else if (kind != "linear")
            throw ReadError("unknown curve '" + kind + "'");
        return;
    }
    // Four numbers are the two Bezier control points cx1, cy1, cx2, cy2, passed in that order to
    // setCurve.
    if (!curve->is_array() || curve->size() != 4)
    {
        throw ReadError("a curve is not \"stepped\" or four numbers");
    }
    float c[4];
    for (size_t i = 0; i < 4; ++i)
    {
        const Json& v = (*curve)[i];
        // Each control value must be finite and within 1.0e6 in magnitude before it is cast to
        // float.
        if (!v.is_number() || !std::isfinite(v.get<double>()) || std::fabs(v.get<double>()) > 1.0e6)
        {
            throw ReadError("a curve value is not a number");
        }
        c[i] = (float)v.get<double>();
    }
    timeline.setCurve(frameIndex, c[0], c[1], c[2], c[3]);
}

// Holds the state of one read: the data being filled, the name-to-index maps for bones and slots,
// and a keyframe count across all animations. A new Reader is made for each call to
// readSkeletonData.
class Reader
{
public:
    Reader(const Atlas* atlas, float scale) : m_pAtlas(atlas), m_scale(scale) {}

    // Reads in the order bones, slots, skins, animations, because slots resolve bone names and
    // skins and animations resolve both. Only bones are required.
    SkeletonData* read(const Json& root)
    {
        if (!root.is_object())
        {
            throw ReadError("the skeleton is not a JSON object");
        }
        // The unique_ptr owns the data until the end, so a ReadError thrown partway frees
        // everything built so far. m_pData is only a borrowed pointer.
        std::unique_ptr<SkeletonData> data(new SkeletonData());
        m_pData = data.get();
        const Json* bones = member(root, "bones");
        if (!bones)
        {
            throw ReadError("missing 'bones'");
        }
        readBones(expect(*bones, false, "'bones'"));
        if (const Json* slots = member(root, "slots"))
        {
            readSlots(expect(*slots, false, "'slots'"));
        }
        if (const Json* skins = member(root, "skins"))
        {
            readSkins(expect(*skins, true, "'skins'"));
        }
        if (const Json* animations = member(root, "animations"))
        {
            // The object is checked by expect before begin is taken. The end comes from the same
            // object, so the loop covers every animation.
            for (auto it = expect(*animations, true, "'animations'").begin(); it != animations->end(); ++it)
            {
                readAnimation(it.key(), expect(it.value(), true, "animation '" + it.key() + "'"));
            }
        }
        return data.release();
    }

private:
    // A parent must appear earlier in the array, because m_boneIndex holds only the bones already
    // read. Every parent index is therefore smaller than its child's.
    void readBones(const Json& bones)
    {
        for (const Json& entry : bones)
        {
            expect(entry, true, "a bone");
            BoneData bone;
            bone.name = requiredText(entry, "name");
            bool hasParent = false;
            std::string parent = text(entry, "parent", &hasParent);
            if (hasParent)
            {
                auto it = m_boneIndex.find(parent);
                if (it == m_boneIndex.end())
                {
                    throw ReadError("parent bone not found: " + parent);
                }
                bone.parent = it->second;
            }
            // Length and position are distances, so they are multiplied by the scale. Rotation and
            // the scale factors are not.
            bone.length = number(entry, "length", 0) * m_scale;
            bone.x = number(entry, "x", 0) * m_scale;
            bone.y = number(entry, "y", 0) * m_scale;
            bone.rotation = number(entry, "rotation", 0);
            bone.scaleX = number(entry, "scaleX", 1);
            bone.scaleY = number(entry, "scaleY", 1);
            bone.inheritScale = boolean(entry, "inheritScale", true);
            bone.inheritRotation = boolean(entry, "inheritRotation", true);
            // The index stored is the bone's position in data->bones, taken before the push. A
            // repeated name is refused before it is pushed.
            if (!m_boneIndex.emplace(bone.name, (int)m_pData->bones.size()).second)
            {
                throw ReadError("duplicate bone: " + bone.name);
            }
            m_pData->bones.push_back(bone);
        }
    }

    void readSlots(const Json& slots)
    {
        for (const Json& entry : slots)
        {
            expect(entry, true, "a slot");
            SlotData slot;
            slot.name = requiredText(entry, "name");
            std::string bone = requiredText(entry, "bone");
            // Slots refer to bones by name. An unknown bone ends the read.
            auto it = m_boneIndex.find(bone);
            if (it == m_boneIndex.end())
            {
                throw ReadError("slot bone not found: " + bone);
            }
            slot.bone = it->second;
            bool hasColour = false;
            std::string hex = text(entry, "color", &hasColour);
            if (hasColour)
            {
                float c[4];
                colour(hex, c);
                slot.r = c[0];
                slot.g = c[1];
                slot.b = c[2];
                slot.a = c[3];
            }
            // hasAttachment tells whether the key was present, so an empty name can still be told
            // apart from no attachment.
            slot.attachmentName = text(entry, "attachment", &slot.hasAttachment);
            slot.additive = boolean(entry, "additive", false);
            if (!m_slotIndex.emplace(slot.name, (int)m_pData->slots.size()).second)
            {
                throw ReadError("duplicate slot: " + slot.name);
            }
            m_pData->slots.push_back(slot);
        }
    }

    // Looks a slot name up in the map built by readSlots. Skins and animations both use it, so
    // they must run after readSlots.
    int slotIndex(const std::string& name)
    {
        auto it = m_slotIndex.find(name);
        if (it == m_slotIndex.end())
        {
            throw ReadError("slot not found: " + name);
        }
        return it->second;
    }

    // Each key of the object is a skin; the one named "default" also becomes defaultSkin. Inside a
    // skin, keys are slot names, and their keys are attachment keys.
    void readSkins(const Json& skins)
    {
        size_t attachments = 0;
        for (auto skinIt = skins.begin(); skinIt != skins.end(); ++skinIt)
        {
            const Json& slots = expect(skinIt.value(), true, "skin '" + skinIt.key() + "'");
            m_pData->skins.emplace_back(new Skin(skinIt.key()));
            Skin* skin = m_pData->skins.back().get();
            if (skinIt.key() == "default")
            {
                m_pData->defaultSkin = skin;
            }
            for (auto slotIt = slots.begin(); slotIt != slots.end(); ++slotIt)
            {
                int slot = slotIndex(slotIt.key());
                const Json& entries = expect(slotIt.value(), true, "skin slot '" + slotIt.key() + "'");
                for (auto it = entries.begin(); it != entries.end(); ++it)
                {
                    // The count runs over all skins together, so the total number of attachments
                    // is capped at kMaxItemsTotal as well as the size of each object.
                    if (++attachments > kMaxItemsTotal)
                    {
                        throw ReadError("too many attachments");
                    }
                    // A null result means an attachment kind that is skipped, so nothing is added
                    // under that key.
                    if (Attachment* attachment =
                            readAttachment(it.key(), expect(it.value(), true, "an attachment")))
                    {
                        skin->addAttachment(slot, it.key(), attachment);
                    }
                }
            }
        }
    }

    // A missing type means a region. Known later kinds return null and are skipped; any other type
    // is an error. The atlas region name is "name" when present, else the key.
    Attachment* readAttachment(const std::string& key, const Json& entry)
    {
        bool typed = false;
        std::string type = text(entry, "type", &typed);
        if (typed && type != "region")
        {
            // Kinds of later exporters are skipped; a frame sequence cannot be drawn from an atlas.
            static const char* const later[] = {"boundingbox",  "mesh",       "skinnedmesh",
                                                "weightedmesh", "linkedmesh", "weightedlinkedmesh",
                                                "path",         "point",      "clipping"};
            for (const char* name : later)
            {
                if (type == name)
                {
                    return nullptr;
                }
            }
            throw ReadError("unknown attachment type: " + type);
        }
        bool named = false;
        std::string regionName = text(entry, "name", &named);
        if (!named)
        {
            regionName = key;
        }
        // Owned here until released, so a missing atlas region below frees it.
        std::unique_ptr<RegionAttachment> region(new RegionAttachment(key));
        region->x = number(entry, "x", 0) * m_scale;
        region->y = number(entry, "y", 0) * m_scale;
        region->rotation = number(entry, "rotation", 0);
        region->scaleX = number(entry, "scaleX", 1);
        region->scaleY = number(entry, "scaleY", 1);
        region->width = number(entry, "width", 32) * m_scale;
        region->height = number(entry, "height", 32) * m_scale;
        // Without an atlas the region pointer stays null. Any atlas given must hold the named
        // region, or the read fails.
        if (m_pAtlas)
        {
            region->region = m_pAtlas->findRegion(regionName);
            if (!region->region)
            {
                throw ReadError("region not found in the atlas: " + regionName);
            }
        }
        // Called last, after every field and the region are set, because it derives the corners
        // and texture coordinates from them.
        region->updateOffset();
        return region.release();
    }

    // Bone timelines come first and slot timelines after, and each is added to the animation as it
    // is read. The animation joins the data only after all its timelines have been read.
    void readAnimation(const std::string& name, const Json& entry)
    {
        std::unique_ptr<Animation> animation(new Animation(name));
        if (const Json* bones = member(entry, "bones"))
        {
            for (auto boneIt = expect(*bones, true, "'bones'").begin(); boneIt != bones->end(); ++boneIt)
            {
                // Animated bones are named, not indexed, and must exist among the bones read.
                auto found = m_boneIndex.find(boneIt.key());
                if (found == m_boneIndex.end())
                {
                    throw ReadError("animated bone not found: " + boneIt.key());
                }
                const Json& timelines = expect(boneIt.value(), true, "bone timelines");
                for (auto it = timelines.begin(); it != timelines.end(); ++it)
                {
                    const std::string& kind = it.key();
                    BoneTimeline::Kind timelineKind;
                    if (kind == "rotate")
                        timelineKind = BoneTimeline::ROTATE;
                    else if (kind == "translate")
                        timelineKind = BoneTimeline::TRANSLATE;
                    else if (kind == "scale")
                        timelineKind = BoneTimeline::SCALE;
                    else if (kind == "flipX" || kind == "flipY" || kind == "shear")
                        continue;
                    else
                        throw ReadError("unknown bone timeline: " + kind);
                    // flipX, flipY and shear keys reach the continue above and add no timeline.
                    animation->addTimeline(readBoneTimeline(timelineKind, found->second, it.value()));
                }
            }
        }
        if (const Json* slots = member(entry, "slots"))
        {
            for (auto slotIt = expect(*slots, true, "'slots'").begin(); slotIt != slots->end(); ++slotIt)
            {
                int slot = slotIndex(slotIt.key());
                const Json& timelines = expect(slotIt.value(), true, "slot timelines");
                for (auto it = timelines.begin(); it != timelines.end(); ++it)
                {
                    if (it.key() == "color")
                        animation->addTimeline(readColorTimeline(slot, it.value()));
                    else if (it.key() == "attachment")
                        animation->addTimeline(readAttachmentTimeline(slot, it.value()));
                    else
                        throw ReadError("unknown slot timeline: " + it.key());
                }
            }
        }
        // Events, draw order and the like of later exporters are skipped.
        m_pData->animations.push_back(std::move(animation));
    }

    // m_frames sums keyframes over every timeline of every animation, capping the whole file at
    // kMaxItemsTotal. Each keyframe must be an object.
    const Json& frames(const Json& value)
    {
        const Json& list = expect(value, false, "a timeline");
        if ((m_frames += list.size()) > kMaxItemsTotal)
        {
            throw ReadError("too many keyframes");
        }
        for (const Json& frame : list)
        {
            expect(frame, true, "a keyframe");
        }
        return list;
    }

    Timeline* readBoneTimeline(BoneTimeline::Kind kind, int bone, const Json& value)
    {
        const Json& list = frames(value);
        std::unique_ptr<BoneTimeline> timeline(new BoneTimeline(kind, (int)list.size(), bone));
        // Only translation values are distances, so rotate angles and scale factors are read
        // unscaled.
        float scale = kind == BoneTimeline::TRANSLATE ? m_scale : 1;
        for (size_t i = 0; i < list.size(); ++i)
        {
            const Json& frame = list[i];
            float time = number(frame, "time", 0);
            // A rotate key has one value, "angle". Translate and scale keys have "x" and "y", both
            // defaulting to 0.
            if (kind == BoneTimeline::ROTATE)
                timeline->setFrame((int)i, time, number(frame, "angle", 0));
            else
                timeline->setFrame((int)i, time, number(frame, "x", 0) * scale,
                                   number(frame, "y", 0) * scale);
            readCurve(*timeline, (int)i, frame);
        }
        return timeline.release();
    }

    Timeline* readColorTimeline(int slot, const Json& value)
    {
        const Json& list = frames(value);
        std::unique_ptr<ColorTimeline> timeline(new ColorTimeline((int)list.size(), slot));
        for (size_t i = 0; i < list.size(); ++i)
        {
            const Json& frame = list[i];
            float c[4];
            // Every color keyframe must have a colour string, which is decoded the same way as a
            // slot's setup colour.
            colour(requiredText(frame, "color"), c);
            timeline->setFrame((int)i, number(frame, "time", 0), c[0], c[1], c[2], c[3]);
            readCurve(*timeline, (int)i, frame);
        }
        return timeline.release();
    }

    Timeline* readAttachmentTimeline(int slot, const Json& value)
    {
        const Json& list = frames(value);
        std::unique_ptr<AttachmentTimeline> timeline(new AttachmentTimeline((int)list.size(), slot));
        for (size_t i = 0; i < list.size(); ++i)
        {
            const Json& frame = list[i];
            bool named = false;
            std::string name = text(frame, "name", &named);
            // A frame without a name (or with a null one) passes hasName false, so from that time
            // on the slot shows nothing.
            timeline->setFrame((int)i, number(frame, "time", 0), named, name);
        }
        return timeline.release();
    }

    // The limit on attachments and on keyframes, each counted across the whole file.
    static const size_t kMaxItemsTotal = 1000000;

    const Atlas* m_pAtlas;
    float m_scale;
    SkeletonData* m_pData = nullptr;
    std::unordered_map<std::string, int> m_boneIndex;
    std::unordered_map<std::string, int> m_slotIndex;
    size_t m_frames = 0;
};

} // namespace

// Every early return and every caught error leaves a message in m_error. The caller owns the
// returned data.
SkeletonData* SkeletonJson::readSkeletonData(const char* json, size_t size)
{
    m_error.clear();
    if (!json || size > kMaxTextSize)
    {
        m_error = "skeleton text missing or too large";
        return nullptr;
    }
    // A NaN or infinite scale would spread into every distance, so it is refused before any
    // parsing.
    if (!std::isfinite(m_scale))
    {
        m_error = "bad scale";
        return nullptr;
    }
    // This first streaming pass builds nothing. Only a text that passes it is parsed into a tree.
    DepthCheck check;
    if (!Json::sax_parse(json, json + size, &check) || !check.error.empty())
    {
        m_error = "bad JSON: " + (check.error.empty() ? std::string("unreadable") : check.error);
        return nullptr;
    }
    // With exceptions off, a parse failure yields a discarded value instead of throwing.
    Json root = Json::parse(json, json + size, nullptr, false);
    if (root.is_discarded())
    {
        m_error = "bad JSON";
        return nullptr;
    }
    // Library exceptions raised while reading the tree are caught and reported the same way as
    // ReadError.
    try
    {
        Reader reader(m_pAtlas, m_scale);
        return reader.read(root);
    }
    catch (const ReadError& e)
    {
        m_error = e.what();
    }
    catch (const nlohmann::json::exception& e)
    {
        m_error = e.what();
    }
    return nullptr;
}

} // namespace spine
