/*
 * Feeds arbitrary bytes to the atlas reader and the skeleton JSON reader, and aborts when a
 * property of what they return does not hold. fuzzSpineAtlas reads the bytes twice, first without
 * a page loader and then with a counting one, and checks each region and that every loaded page is
 * unloaded with its atlas. fuzzSpineJson parses the bytes against a fixed atlas and against none,
 * then poses, animates and mixes each skeleton it gets. Both are exported through the target
 * table.
 */
#include "spine_fuzz_targets.h"

#include "Skeleton.h"
#include "SkeletonJson.h"
#include "SpineAtlas.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

using namespace spine;

namespace
{

void check(bool condition)
{
    if (!condition)
    {
        // Aborting rather than asserting makes a broken property stop the process in every build
        // type.
        abort();
    }
}

// Gives every page a size and counts what is loaded and not yet unloaded.
class CountingLoader : public AtlasPageLoader
{
public:
    bool load(AtlasPage& page, const std::string& path) override
    {
        check(path == page.name);
        // A page whose name contains "fail" reports a load failure, so inputs can reach the
        // reader's error path.
        if (page.name.find("fail") != std::string::npos)
        {
            return false;
        }
        // A page without a positive size from the input is given 128 x 64.
        if (page.width <= 0 || page.height <= 0)
        {
            page.width = 128;
            page.height = 64;
        }
        // Tagging the page lets unload check that it only receives pages this loader loaded; live
        // is loads minus unloads.
        page.rendererObject = this;
        ++live;
        return true;
    }
    void unload(AtlasPage& page, bool) override
    {
        check(page.rendererObject == this);
        page.rendererObject = nullptr;
        --live;
    }
    int live = 0;
};

void checkAtlas(const Atlas& atlas)
{
    for (const std::unique_ptr<AtlasRegion>& region : atlas.getRegions())
    {
        bool owned = false;
        for (const std::unique_ptr<AtlasPage>& page : atlas.getPages())
        {
            // The region's page pointer must be one of this atlas's own pages.
            owned = owned || page.get() == region->page;
        }
        check(owned);
        check(std::isfinite(region->u) && std::isfinite(region->v) && std::isfinite(region->u2) &&
              std::isfinite(region->v2));
        check(atlas.findRegion(region->name) != nullptr);
    }
}

const char kAtlas[] = "\nhero.png\nsize: 64, 64\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\n"
                      "body\n  xy: 0, 0\n  size: 32, 32\n"
                      "arm\n  rotate: true\n  xy: 32, 0\n  size: 16, 8\n"
                      "face/eyes\n  xy: 32, 16\n  size: 6, 4\n  orig: 8, 8\n  offset: 1, 2\n";

void exercise(const SkeletonData& data)
{
    for (size_t i = 0; i < data.bones.size(); ++i)
    {
        // Parents must come before their children, so the first bone's parent must be negative.
        check(data.bones[i].parent < (int)i);
    }
    for (const SlotData& slot : data.slots)
    {
        check(slot.bone >= 0 && (size_t)slot.bone < data.bones.size());
    }
    Skeleton skeleton(&data);
    AnimationStateData mixes(&data);
    AnimationState state(&mixes);
    const Animation* first = data.animations.empty() ? nullptr : data.animations[0].get();
    float vertices[8];
    // At most 16 animations are played. Each is mixed in from the first over 0.25 s after one 0.1
    // s step of the first; even-indexed ones loop.
    for (size_t i = 0; i < data.animations.size() && i < 16; ++i)
    {
        const Animation* animation = data.animations[i].get();
        mixes.setMix(first, animation, 0.25f);
        state.setAnimation(first, true);
        state.update(0.1f);
        state.apply(skeleton);
        state.setAnimation(animation, i % 2 == 0);
        for (int step = 0; step < 4; ++step)
        {
            state.update(0.15f);
            state.apply(skeleton);
            skeleton.updateWorldTransform();
        }
        state.isComplete();
    }
    for (const Slot* slot : skeleton.drawOrder)
    {
        if (slot->attachment && slot->attachment->getType() == ATTACHMENT_REGION)
        {
            static_cast<const RegionAttachment*>(slot->attachment)
                ->computeVertices(0, 0, *slot->bone, vertices);
        }
    }
    for (const std::unique_ptr<Skin>& skin : data.skins)
    {
        skeleton.setSkin(skin.get());
    }
    skeleton.setToSetupPose();
}

} // namespace

int fuzzSpineAtlas(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    std::unique_ptr<Atlas> plain(Atlas::read(text, size, "", nullptr, nullptr));
    if (plain)
    {
        checkAtlas(*plain);
    }
    CountingLoader loader;
    std::string error;
    std::unique_ptr<Atlas> loaded(Atlas::read(text, size, "", &loader, &error));
    // A failed read must report an error, and a successful one must leave the error empty.
    check(!loaded == !error.empty());
    if (loaded)
    {
        checkAtlas(*loaded);
        // Each page is loaded exactly once; after the reset, live must return to zero, so
        // destroying the atlas unloads every page.
        check((size_t)loader.live == loaded->getPages().size());
        loaded.reset();
    }
    check(loader.live == 0);
    return 0;
}

int fuzzSpineJson(const uint8_t* data, size_t size)
{
    // Static, so the fixed atlas is parsed once and reused for every input; the size leaves out
    // the terminating zero.
    static std::unique_ptr<Atlas> atlas(Atlas::read(kAtlas, sizeof(kAtlas) - 1, "", nullptr, nullptr));
    check(atlas != nullptr);
    const char* json = reinterpret_cast<const char*>(data);
    // The null entry reads the same skeleton with no atlas at all.
    const Atlas* const against[] = {atlas.get(), nullptr};
    for (const Atlas* each : against)
    {
        SkeletonJson reader(each, 0.5f);
        std::unique_ptr<SkeletonData> skeleton(reader.readSkeletonData(json, size));
        check(!skeleton == !reader.getError().empty());
        if (skeleton)
        {
            exercise(*skeleton);
        }
    }
    return 0;
}

const SpineFuzzTarget kSpineFuzzTargets[] = {
    {"spine_atlas", fuzzSpineAtlas},
    {"spine_json", fuzzSpineJson},
};
const size_t kSpineFuzzTargetCount = sizeof(kSpineFuzzTargets) / sizeof(kSpineFuzzTargets[0]);
