// The skeletal-animation runtime without GL: atlas text, skeleton JSON, bone world transforms,
// region quads, timelines with their curves, and the animation state with its mixes.
#include "spine_support.h"

#include "Skeleton.h"

#include <cmath>

using namespace spine;
using namespace spinetest;

namespace
{

// The packer's example: three regions on one page (one rotated, one nine-patch), one on another.
const char* const kTwoPages = "\n"
                              "hero.png\n"
                              "size: 256, 128\n"
                              "format: RGBA8888\n"
                              "filter: Linear,Linear\n"
                              "repeat: none\n"
                              "head\n"
                              "  rotate: false\n"
                              "  xy: 2, 2\n"
                              "  size: 64, 60\n"
                              "  orig: 70, 64\n"
                              "  offset: 3, 1\n"
                              "  index: -1\n"
                              "arm\n"
                              "  rotate: true\n"
                              "  xy: 68, 2\n"
                              "  size: 20, 50\n"
                              "  orig: 20, 50\n"
                              "  offset: 0, 0\n"
                              "  index: -1\n"
                              "button\n"
                              "  rotate: false\n"
                              "  xy: 2, 64\n"
                              "  size: 40, 30\n"
                              "  split: 10, 10, 8, 8\n"
                              "  pad: 4, 4, 2, 2\n"
                              "  orig: 40, 30\n"
                              "  offset: 0, 0\n"
                              "  index: -1\n"
                              "\n"
                              "fx.png\n"
                              "format: RGBA4444\n"
                              "filter: MipMapLinearNearest,Nearest\n"
                              "repeat: xy\n"
                              "spark\n"
                              "  rotate: false\n"
                              "  xy: 0, 0\n"
                              "  size: 16, 16\n"
                              "  orig: 16, 16\n"
                              "  offset: 0, 0\n"
                              "  index: 0\n";

TEST(SpineAtlasTest, ReadsPagesAndRegions)
{
    std::string error;
    // atlasOf parses the text into an Atlas. On failure it returns null and writes the reason into
    // error, which the assertion then prints.
    std::unique_ptr<Atlas> atlas = atlasOf(kTwoPages, &error);
    ASSERT_NE(nullptr, atlas) << error;
    ASSERT_EQ(2u, atlas->getPages().size());
    // Pages keep their file order, so hero.png comes first and fx.png second.
    const AtlasPage& hero = *atlas->getPages()[0];
    const AtlasPage& fx = *atlas->getPages()[1];
    EXPECT_EQ("hero.png", hero.name);
    EXPECT_EQ(256, hero.width);
    EXPECT_EQ(ATLAS_LINEAR, hero.minFilter);
    // "repeat: none" clamps u to the edge, while fx's "repeat: xy" sets repeat on both u and v.
    EXPECT_EQ(ATLAS_CLAMP_TO_EDGE, hero.uWrap);
    EXPECT_EQ(ATLAS_RGBA4444, fx.format);
    EXPECT_EQ(ATLAS_MIPMAP_LINEAR_NEAREST, fx.minFilter);
    EXPECT_EQ(ATLAS_NEAREST, fx.magFilter);
    EXPECT_EQ(ATLAS_REPEAT, fx.uWrap);
    EXPECT_EQ(ATLAS_REPEAT, fx.vWrap);

    const AtlasRegion* head = atlas->findRegion("head");
    ASSERT_NE(nullptr, head);
    // A region points back to the page whose block it sits under, so head belongs to the first
    // page.
    EXPECT_EQ(&hero, head->page);
    EXPECT_EQ(70, head->originalWidth);
    EXPECT_EQ(3, head->offsetX);
    EXPECT_EQ(1, head->offsetY);
    // Texture coordinates divide pixel edges by the page size. Head spans x 2..66 and y 2..62 on a
    // 256 by 128 page, so u = 2/256, u2 = 66/256, v = 2/128 and v2 = 62/128.
    EXPECT_FLOAT_EQ(2 / 256.0f, head->u);
    EXPECT_FLOAT_EQ(2 / 128.0f, head->v);
    EXPECT_FLOAT_EQ(66 / 256.0f, head->u2);
    EXPECT_FLOAT_EQ(62 / 128.0f, head->v2);

    // Rotated: 50 wide and 20 tall on the page.
    const AtlasRegion* arm = atlas->findRegion("arm");
    ASSERT_NE(nullptr, arm);
    EXPECT_TRUE(arm->rotate);
    // The size line gives 20 by 50 before rotation, so u2 adds the stored height to x (68 + 50 =
    // 118) and v2 adds the stored width to y (2 + 20 = 22).
    EXPECT_FLOAT_EQ(118 / 256.0f, arm->u2);
    EXPECT_FLOAT_EQ(22 / 128.0f, arm->v2);

    const AtlasRegion* button = atlas->findRegion("button");
    ASSERT_NE(nullptr, button);
    // The split and pad values are kept as four numbers each, in file order.
    EXPECT_EQ((std::vector<int>{10, 10, 8, 8}), button->splits);
    EXPECT_EQ((std::vector<int>{4, 4, 2, 2}), button->pads);

    // The second page has no size line: no texture coordinates until a loader gives it one.
    const AtlasRegion* spark = atlas->findRegion("spark");
    ASSERT_NE(nullptr, spark);
    EXPECT_EQ(&fx, spark->page);
    // "index: 0" is kept as written, while the other regions carry -1.
    EXPECT_EQ(0, spark->index);
    EXPECT_FLOAT_EQ(0, spark->u2);
    // An unknown name yields null rather than an error.
    EXPECT_EQ(nullptr, atlas->findRegion("missing"));
}

TEST(SpineAtlasTest, ToleratesCrLfAndIndentationAndKeepsTheFirstOfTwoNames)
{
    // Here lines end in CR LF, the first region name is indented by a tab, pairs are written both
    // as "64,64" and as "3, 4", and "dot" appears twice with different xy.
    std::string text =
        "\r\npage.png\r\nsize: 64,64\r\nformat: RGBA8888\r\nfilter: Nearest, Nearest\r\n"
        "repeat: x\r\n\tdot\r\n  xy: 1,2\r\n  size: 3, 4\r\ndot\r\n  xy: 9, 9\r\n  size: 1, 1\r\n";
    std::string error;
    std::unique_ptr<Atlas> atlas = atlasOf(text, &error);
    ASSERT_NE(nullptr, atlas) << error;
    // Both regions named dot stay in the list, and only the lookup prefers the first one.
    ASSERT_EQ(2u, atlas->getRegions().size());
    const AtlasRegion* dot = atlas->findRegion("dot");
    ASSERT_NE(nullptr, dot);
    // The x of 1 comes from the first dot, not from the second one's 9.
    EXPECT_EQ(1, dot->x);
    // Without orig, the original size is the packed one.
    EXPECT_EQ(3, dot->originalWidth);
    EXPECT_EQ(4, dot->originalHeight);
    // "repeat: x" repeats u only and leaves v clamped.
    EXPECT_EQ(ATLAS_REPEAT, atlas->getPages()[0]->uWrap);
    EXPECT_EQ(ATLAS_CLAMP_TO_EDGE, atlas->getPages()[0]->vWrap);
}

TEST(SpineAtlasTest, RefusesBrokenText)
{
    // Each case appends region lines under region r of an otherwise valid page, so any failure
    // comes from the body.
    const char* const header = "\np.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\nr\n";
    struct Case
    {
        const char* body;
        const char* reason;
    };
    // These bodies are refused: xy with three values, one value, a letter or a negative value; a
    // size beyond int range; a rotate of maybe; a split of two numbers; an index that is not a
    // number; and a region with size but no xy.
    const Case cases[] = {
        {"  xy: 1, 2, 3\n  size: 1, 1\n", "bad 'xy'"},
        {"  xy: 1\n  size: 1, 1\n", "bad 'xy'"},
        {"  xy: a, 2\n  size: 1, 1\n", "bad 'xy'"},
        {"  xy: -1, 2\n  size: 1, 1\n", "bad 'xy'"},
        {"  xy: 1, 2\n  size: 99999999999, 1\n", "bad 'size'"},
        {"  xy: 1, 2\n  size: 1, 1\n  rotate: maybe\n", "bad 'rotate'"},
        {"  xy: 1, 2\n  size: 1, 1\n  split: 1, 2\n", "bad 'split'"},
        {"  xy: 1, 2\n  size: 1, 1\n  index: x\n", "bad 'index'"},
        {"  size: 1, 1\n", "has no xy or size"},
    };
    for (const Case& c : cases)
    {
        std::string error;
        // The reason only has to appear somewhere in the message, so the check is a substring
        // search.
        EXPECT_EQ(nullptr, atlasOf(std::string(header) + c.body, &error)) << c.body;
        EXPECT_NE(std::string::npos, error.find(c.reason)) << c.body << " -> " << error;
    }
    // Page names that climb out of the atlas's folder or are absolute are refused. So are an
    // unknown format, a filter with one value and an unknown repeat.
    const char* const pages[] = {"\n../up.png\n",
                                 "\n/etc/abs.png\n",
                                 "\nsub/../../x.png\n",
                                 "\np.png\nformat: RGBA9999\n",
                                 "\np.png\nfilter: Linear\n",
                                 "\np.png\nrepeat: z\n"};
    for (const char* text : pages)
    {
        // atlasOf is called here without the error argument, and these atlases must still be
        // refused.
        EXPECT_EQ(nullptr, atlasOf(text)) << text;
    }
    // A page name with a folder inside the atlas's own is fine.
    EXPECT_NE(nullptr, atlasOf("\nsub/p.png\n"));
}

// -- Skeleton data -------------------------------------------------------------------------------

const float kTolerance = 1e-4f;

TEST(SpineSkeletonTest, SetupPoseWorldTransforms)
{
    std::string error;
    // skeletonOf takes the JSON text, an optional atlas (none here), a scale of 1 and the error
    // out-parameter.
    std::unique_ptr<SkeletonData> data = skeletonOf(readFixture("hero.json"), nullptr, 1, &error);
    ASSERT_NE(nullptr, data) << error;
    ASSERT_EQ(3u, data->bones.size());
    // Bone parents are stored as indices into bones, so the third bone's parent is the second.
    EXPECT_EQ(1, data->bones[2].parent);
    EXPECT_FLOAT_EQ(40, data->bones[2].length);
    ASSERT_EQ(3u, data->slots.size());
    // Slot colour channels are held as bytes divided by 255.
    EXPECT_NEAR(0xc0 / 255.0f, data->slots[2].a, kTolerance);
    // hasAttachment is false for a slot with no setup attachment, which matches the empty eyes
    // slot checked below.
    EXPECT_FALSE(data->slots[2].hasAttachment);
    ASSERT_NE(nullptr, data->defaultSkin);
    ASSERT_EQ(3u, data->animations.size());
    EXPECT_FLOAT_EQ(1, data->findAnimation("wave")->getDuration());
    EXPECT_FLOAT_EQ(0.5f, data->findAnimation("raise")->getDuration());

    Skeleton skeleton(data.get());
    // World fields are read only after updateWorldTransform has computed them from the setup pose.
    skeleton.updateWorldTransform();
    const Bone& hip = *skeleton.findBone("hip");
    const Bone& arm = *skeleton.findBone("arm");
    EXPECT_FLOAT_EQ(10, hip.worldX);
    EXPECT_FLOAT_EQ(20, hip.worldY);
    // Arm sits at (15, 20), 5 units along x from hip's (10, 20).
    EXPECT_NEAR(15, arm.worldX, kTolerance);
    EXPECT_NEAR(20, arm.worldY, kTolerance);
    EXPECT_FLOAT_EQ(90, arm.worldRotation);
    // With a world rotation of 90 degrees the matrix is cos, -sin, sin, cos, which gives 0, -1, 1,
    // 0.
    EXPECT_NEAR(0, arm.m00, kTolerance);
    EXPECT_NEAR(-1, arm.m01, kTolerance);
    EXPECT_NEAR(1, arm.m10, kTolerance);
    EXPECT_NEAR(0, arm.m11, kTolerance);
    // Setup attachments: body and arm shown, eyes empty.
    EXPECT_EQ("body", skeleton.findSlot("body")->attachment->getName());
    EXPECT_EQ("arm", skeleton.findSlot("arm")->attachment->getName());
    EXPECT_EQ(nullptr, skeleton.findSlot("eyes")->attachment);

    // Flipped in x: the root's position and the x column of every matrix change sign.
    skeleton.flipX = true;
    skeleton.updateWorldTransform();
    // Hip moves from 10 to -10 and arm from 15 to -15, while m01 goes from -1 to 1.
    EXPECT_NEAR(-10, hip.worldX, kTolerance);
    EXPECT_NEAR(-15, arm.worldX, kTolerance);
    EXPECT_NEAR(1, arm.m01, kTolerance);
}

TEST(SpineSkeletonTest, ChildrenOfANonUniformlyScaledParentAreNotSheared)
{
    // Root scales x by 2 only. Tilt sits 10 along root's x and turns 90 degrees. Free opts out of
    // both inherited scale and inherited rotation.
    const char* json = R"({"bones": [
        {"name": "root", "scaleX": 2, "scaleY": 1},
        {"name": "tilt", "parent": "root", "x": 10, "rotation": 90},
        {"name": "free", "parent": "root", "rotation": 30, "inheritScale": false, "inheritRotation": false}]})";
    std::unique_ptr<SkeletonData> data = skeletonOf(json);
    ASSERT_NE(nullptr, data);
    Skeleton skeleton(data.get());
    skeleton.updateWorldTransform();
    const Bone& tilt = skeleton.bones[1];
    // Tilt's local x of 10 is stretched by root's scale of 2 to 20, and its world scale x takes
    // root's 2.
    EXPECT_NEAR(20, tilt.worldX, kTolerance);
    EXPECT_FLOAT_EQ(2, tilt.worldScaleX);
    // Rotation added, scales multiplied: x axis (0, 2), y axis (-1, 0). A matrix product would
    // give (0, 1) and (-2, 0).
    EXPECT_NEAR(0, tilt.m00, kTolerance);
    EXPECT_NEAR(2, tilt.m10, kTolerance);
    EXPECT_NEAR(-1, tilt.m01, kTolerance);
    EXPECT_NEAR(0, tilt.m11, kTolerance);
    const Bone& free = skeleton.bones[2];
    // Free keeps its own 30 degrees and a scale of 1, whatever its parent does.
    EXPECT_FLOAT_EQ(30, free.worldRotation);
    EXPECT_FLOAT_EQ(1, free.worldScaleX);
}

TEST(SpineSkeletonTest, ScaleAppliesToDistancesOnly)
{
    // A scale of 0.5 is applied while reading, so the arm's length of 40 at scale 1 (checked
    // above) becomes 20 here.
    std::unique_ptr<SkeletonData> data = skeletonOf(readFixture("hero.json"), nullptr, 0.5f);
    ASSERT_NE(nullptr, data);
    EXPECT_FLOAT_EQ(5, data->bones[1].x);
    EXPECT_FLOAT_EQ(20, data->bones[2].length);
    // Rotation is an angle, so it keeps its 90 degrees.
    EXPECT_FLOAT_EQ(90, data->bones[2].rotation);
    Skeleton skeleton(data.get());
    const RegionAttachment* arm = static_cast<const RegionAttachment*>(skeleton.getAttachment(1, "arm"));
    ASSERT_NE(nullptr, arm);
    // The region attachment's x and width are scaled as well.
    EXPECT_FLOAT_EQ(10, arm->x);
    EXPECT_FLOAT_EQ(8, arm->width);
    // Translate keys are distances; scale keys are not.
    AnimationStateData mixes(data.get());
    AnimationState state(&mixes);
    state.setAnimationByName("wave", false);
    // update(1) advances wave to its 1 s end, and apply writes the keyed values into the bones'
    // local fields. No world update follows, so local x and scaleX are the fields checked.
    state.update(1);
    state.apply(skeleton);
    EXPECT_FLOAT_EQ(5 + 5, skeleton.bones[1].x);
    EXPECT_FLOAT_EQ(2, skeleton.bones[1].scaleX);
}

// The region quad where JSON and atlas meet: offsets, world corners and texture coordinates.
TEST(SpineSkeletonTest, RegionQuadsFollowTheirBonesAndStrippedRegions)
{
    // Full is unrotated and untrimmed. Stripped is packed as 30 by 20 inside an original 40 by 40
    // with offset (4, 6). Turned is rotated and measures 30 by 40 before rotation.
    std::unique_ptr<Atlas> atlas =
        atlasOf("\np.png\nsize: 256, 256\nfull\n  xy: 0, 0\n  size: 32, 32\n"
                "stripped\n  xy: 0, 0\n  size: 30, 20\n  orig: 40, 40\n  offset: 4, 6\n"
                "turned\n  rotate: true\n  xy: 10, 20\n  size: 30, 40\n");
    ASSERT_NE(nullptr, atlas);
    // The root is turned 90 degrees. Slot a shows full at x 40, and slot b holds two attachments
    // but no setup one.
    const char* json = R"({"bones": [{"name": "root", "rotation": 90}],
        "slots": [{"name": "a", "bone": "root", "attachment": "full"}, {"name": "b", "bone": "root"}],
        "skins": {"default": {
            "a": {"full": {"x": 40, "width": 32, "height": 32}},
            "b": {"stripped": {"width": 40, "height": 40}, "turned": {"width": 30, "height": 40}}}}})";
    std::string error;
    // With an atlas given, region attachments are resolved against the atlas's regions while the
    // skeleton is read.
    std::unique_ptr<SkeletonData> data = skeletonOf(json, atlas.get(), 1, &error);
    ASSERT_NE(nullptr, data) << error;
    Skeleton skeleton(data.get());
    skeleton.updateWorldTransform();

    const RegionAttachment* full = static_cast<const RegionAttachment*>(skeleton.getAttachment(0, "full"));
    // Local corners run bottom-left, top-left, top-right, bottom-right, with x at 40 ± 16 and y at
    // ± 16.
    const float fullOffsets[8] = {24, -16, 24, 16, 56, 16, 56, -16};
    // The 90 degree root maps (x, y) to (-y, x), so (24, -16) becomes (16, 24) and (56, 16)
    // becomes (-16, 56).
    const float fullWorld[8] = {16, 24, -16, 24, -16, 56, 16, 56};
    float world[8];
    // The first two arguments are the skeleton's position, which is added to every corner.
    full->computeVertices(0, 0, skeleton.bones[0], world);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_NEAR(fullOffsets[i], full->offset[i], kTolerance) << i;
        EXPECT_NEAR(fullWorld[i], world[i], kTolerance) << i;
    }
    // The skeleton's own position moves every corner.
    full->computeVertices(100, 200, skeleton.bones[0], world);
    EXPECT_NEAR(116, world[0], kTolerance);
    EXPECT_NEAR(224, world[1], kTolerance);

    const RegionAttachment* stripped =
        static_cast<const RegionAttachment*>(skeleton.getAttachment(1, "stripped"));
    // The 40 by 40 quad starts at -20 on each axis. The offset moves its lower left to (-20 + 4,
    // -20 + 6) = (-16, -14), and the packed 30 by 20 then reaches (14, 6).
    const float strippedOffsets[8] = {-16, -14, -16, 6, 14, 6, 14, -14};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_NEAR(strippedOffsets[i], stripped->offset[i], kTolerance) << i;
    }

    const RegionAttachment* turned =
        static_cast<const RegionAttachment*>(skeleton.getAttachment(1, "turned"));
    // On the page, turned covers x 10..50 and y 20..50 because width and height swap. Its corners
    // start at (u2, v2) and go round through (u, v2), (u, v) and (u2, v).
    const float turnedUVs[8] = {50, 50, 10, 50, 10, 20, 50, 20};
    for (int i = 0; i < 8; ++i)
    {
        // uvs hold page pixel positions divided by the page's 256 pixels.
        EXPECT_NEAR(turnedUVs[i] / 256, turned->uvs[i], kTolerance) << i;
    }
}

// -- Timelines and curves --------------------------------------------------------------------------

TEST(SpineTimelineTest, BezierCurvesAreSampledInTenSegments)
{
    CurveTimeline curve(3);
    // Curve 0 gets a symmetric ease-in-out Bezier and curve 1 is made stepped.
    curve.setCurve(0, 0.25f, 0, 0.75f, 1);
    curve.setStepped(1);
    struct Case
    {
        float p;
        float expected;
    };
    // X and Y of the samples: k=3 (0.279, 0.216), k=4 (0.388, 0.352), k=5 (0.5, 0.5).
    const Case cases[] = {{0.3f, 0.2422f}, {0.5f, 0.5f}, {0, 0}, {1, 1}, {0.7f, 0.7578f}};
    for (const Case& c : cases)
    {
        EXPECT_NEAR(c.expected, curve.getCurvePercent(0, c.p), 2e-4f) << c.p;
    }
    // A stepped curve stays at 0 until the next frame.
    EXPECT_FLOAT_EQ(0, curve.getCurvePercent(1, 0.9f));
    // An overshooting curve is not clamped.
    curve.setCurve(0, 0.5f, 1.5f, 0.5f, 1.5f);
    EXPECT_GT(curve.getCurvePercent(0, 0.5f), 1.0f);
    curve.setLinear(0);
    // After setLinear the percent is p itself.
    EXPECT_FLOAT_EQ(0.3f, curve.getCurvePercent(0, 0.3f));
}

// Each test starts from the hero fixture with a fresh skeleton, mix table and animation state.
class SpineAnimationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        data = skeletonOf(readFixture("hero.json"), nullptr, 1, &error);
        ASSERT_NE(nullptr, data) << error;
        // The skeleton and the mix table are handed data's raw pointer, and the state is handed
        // the mix table's.
        skeleton.reset(new Skeleton(data.get()));
        mixes.reset(new AnimationStateData(data.get()));
        state.reset(new AnimationState(mixes.get()));
    }

    // Plays an animation from the setup pose to `time` in one step.
    void poseAt(const char* animation, float time, bool loop)
    {
        // Resetting to the setup pose first poses each case from the same start, whatever an
        // earlier call left.
        skeleton->setToSetupPose();
        ASSERT_TRUE(state->setAnimationByName(animation, loop));
        // One update of the whole time followed by one apply poses the skeleton at that time, and
        // the world update makes the world fields current.
        state->update(time);
        state->apply(*skeleton);
        skeleton->updateWorldTransform();
    }

    // Members are destroyed in reverse order of declaration, so data outlives the objects built
    // from its pointer and mixes outlives state.
    std::unique_ptr<SkeletonData> data;
    std::unique_ptr<Skeleton> skeleton;
    std::unique_ptr<AnimationStateData> mixes;
    std::unique_ptr<AnimationState> state;
};

TEST_F(SpineAnimationTest, BoneWorldTransformsAtFixedTimes)
{
    struct Case
    {
        float time;
        bool loop;
        // Arm sits 5 along hip's scaled x, so armX = hipX + 5 × hipScaleX. That is 10 + 5 × 1.5 =
        // 17.5 at 0.5 s and 20 + 5 × 2 = 30 at 1 s.
        float hipX, hipY, hipScaleX, armX, armY, armRotation;
    };
    // Translation is stepped (held until 1 s); arm rotation is flat to 0.5 s, then a Bezier to 45;
    // scale is linear.
    const Case cases[] = {
        {0, false, 10, 20, 1, 15, 20, 90},
        {0.5f, false, 10, 20, 1.5f, 17.5f, 20, 90},
        {0.65f, false, 10, 20, 1.65f, 18.25f, 20, 90 + 45 * 0.2422f},
        {0.75f, false, 10, 20, 1.75f, 18.75f, 20, 112.5f},
        {1, false, 20, 16, 2, 30, 16, 135},
        {3, false, 20, 16, 2, 30, 16, 135},
        // Looping: 1.25 s is 0.25 s into the second pass.
        {1.25f, true, 10, 20, 1.25f, 16.25f, 20, 90},
    };
    // At 0.65 s the Bezier span is 0.3 of the way through its 0.5 s, and the expected 0.2422 is
    // the percent the curve test finds at p = 0.3. At 0.75 s it is half way, giving 90 + 22.5.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        // At 3 s a non-looping wave is past its end and holds its last keys.
        poseAt("wave", c.time, c.loop);
        const Bone& hip = skeleton->bones[1];
        const Bone& arm = skeleton->bones[2];
        EXPECT_NEAR(c.hipX, hip.worldX, 1e-3f);
        EXPECT_NEAR(c.hipY, hip.worldY, 1e-3f);
        EXPECT_NEAR(c.hipScaleX, hip.worldScaleX, 1e-3f);
        EXPECT_NEAR(c.armX, arm.worldX, 1e-3f);
        EXPECT_NEAR(c.armY, arm.worldY, 1e-3f);
        EXPECT_NEAR(c.armRotation, arm.worldRotation, 2e-2f);
        // Degrees are converted to radians. m10 is the sine of the world rotation times hip's
        // animated x scale, which arm's world scale follows here.
        float radians = c.armRotation * 3.14159265f / 180;
        EXPECT_NEAR(std::sin(radians) * c.hipScaleX, arm.m10, 2e-3f);
    }
}

TEST_F(SpineAnimationTest, RotationTakesTheShortWayRound)
{
    // Keys 0 and 190 degrees: the root turns -170 degrees.
    poseAt("spin", 0.5f, false);
    // The key of 190 is taken as -170, so the pose half way, at 0.5 s, is -85 rather than 95.
    EXPECT_NEAR(-85, skeleton->bones[0].rotation, 1e-3f);
    poseAt("spin", 1, false);
    EXPECT_NEAR(-170, skeleton->bones[0].rotation, 1e-3f);
}

TEST_F(SpineAnimationTest, AttachmentsSwitchAndColoursBlend)
{
    struct Case
    {
        float time;
        const char* eyes;
    };
    const Case cases[] = {
        {0.3f, nullptr}, {0.4f, "eyes-closed"}, {0.45f, "eyes-closed"}, {0.5f, nullptr}, {2, nullptr}};
    for (const Case& c : cases)
    {
        poseAt("wave", c.time, false);
        const Slot& eyes = *skeleton->findSlot("eyes");
        if (c.eyes)
        {
            ASSERT_NE(nullptr, eyes.attachment) << c.time;
            EXPECT_EQ(c.eyes, eyes.attachment->getName());
            // The slot points to the very attachment object the skin holds for slot 2.
            EXPECT_EQ(skeleton->getAttachment(2, "eyes-closed"), eyes.attachment);
        }
        else
        {
            EXPECT_EQ(nullptr, eyes.attachment) << c.time;
        }
    }
    poseAt("wave", 0.5f, false);
    const Slot& eyes = *skeleton->findSlot("eyes");
    // At 0.5 s red is 1, green is 0.5, and alpha sits midway between 1 and 128/255.
    EXPECT_NEAR(1, eyes.r, kTolerance);
    EXPECT_NEAR(0.5f, eyes.g, kTolerance);
    EXPECT_NEAR((1 + 128 / 255.0f) / 2, eyes.a, kTolerance);

    // A skeleton's own switch: by key, cleared, unknown.
    EXPECT_TRUE(skeleton->setAttachment("eyes", "eyes-closed"));
    EXPECT_NE(nullptr, skeleton->findSlot("eyes")->attachment);
    // An empty name clears the slot and counts as success. An unknown attachment or an unknown
    // slot returns false.
    EXPECT_TRUE(skeleton->setAttachment("eyes", ""));
    EXPECT_EQ(nullptr, skeleton->findSlot("eyes")->attachment);
    EXPECT_FALSE(skeleton->setAttachment("eyes", "nothing"));
    EXPECT_FALSE(skeleton->setAttachment("nose", "eyes-closed"));
}

TEST_F(SpineAnimationTest, MixesCrossFadeOverTheirDuration)
{
    ASSERT_TRUE(mixes->setMixByName("raise", "wave", 0.4f));
    // setMixByName refuses a pair that names an animation the data lacks, such as dance.
    EXPECT_FALSE(mixes->setMixByName("raise", "dance", 0.4f));
    ASSERT_TRUE(state->setAnimationByName("raise", false));
    state->update(0.2f);
    state->apply(*skeleton);
    // Raise holds the arm's local rotation at 0.
    EXPECT_NEAR(0, skeleton->bones[2].rotation, kTolerance);

    // Because a 0.4 s raise-to-wave mix exists, wave is blended over the pose raise left for 0.4
    // s.
    ASSERT_TRUE(state->setAnimationByName("wave", false));
    struct Step
    {
        float delta;
        float armRotation;
        float hipScaleX;
    };
    // Raise holds the arm at 0 degrees, wave at 90; the hip scale starts from 1 and heads for wave's.
    const Step steps[] = {
        {0.1f, 22.5f, 1 + (1.1f - 1) * 0.25f},
        {0.1f, 45, 0},
        {0.2f, 90, 1.4f},
        {0.1f, 90, 1.5f},
    };
    // The mix weight is elapsed time over 0.4. After 0.1 s the weight is 0.25, putting the arm at
    // 0.25 × 90 = 22.5 and the hip at 1 + (1.1 - 1) × 0.25. At 0.4 s wave has full weight (90,
    // 1.4), and at 0.5 s it plays alone at 1.5.
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i)
    {
        SCOPED_TRACE(i);
        // before holds the hip scale left by the previous step, which is where the next blend
        // starts.
        float before = skeleton->bones[1].scaleX;
        state->update(steps[i].delta);
        state->apply(*skeleton);
        EXPECT_NEAR(steps[i].armRotation, skeleton->bones[2].rotation, 1e-3f);
        // The second row's hip scale is computed from before, because the blend starts from the
        // pose the first step left and not from the setup pose.
        if (i == 1)
        {
            // Half way: half of the way from where the hip was to wave's value at 0.2 s.
            EXPECT_NEAR(before + (1.2f - before) * 0.5f, skeleton->bones[1].scaleX, 1e-4f);
        }
        else
        {
            EXPECT_NEAR(steps[i].hipScaleX, skeleton->bones[1].scaleX, 1e-4f);
        }
    }

    // Without a mix the change is immediate.
    ASSERT_TRUE(state->setAnimationByName("raise", false));
    state->update(0.01f);
    state->apply(*skeleton);
    // No raise-after-wave mix was set, so raise has full weight as soon as 0.01 s has passed.
    EXPECT_NEAR(0, skeleton->bones[2].rotation, kTolerance);
}

TEST_F(SpineAnimationTest, CompletionOfLoopingAndNonLoopingAnimations)
{
    // With no animation set, isComplete reports true.
    EXPECT_TRUE(state->isComplete()) << "no animation";
    for (bool loop : {false, true})
    {
        SCOPED_TRACE(loop);
        ASSERT_TRUE(state->setAnimationByName("raise", loop));
        EXPECT_FALSE(state->isComplete());
        // Raise lasts 0.5 s, so it is incomplete at 0.3 s and complete at 0.6 s, looping or not.
        state->update(0.3f);
        EXPECT_FALSE(state->isComplete());
        state->update(0.3f);
        EXPECT_TRUE(state->isComplete());
    }
    // Cleared: nothing plays, and the pose is left as it was.
    state->apply(*skeleton);
    float rotation = skeleton->bones[2].rotation;
    // clearAnimation drops the current animation, and later apply calls leave the bones untouched.
    state->clearAnimation();
    EXPECT_TRUE(state->isComplete());
    EXPECT_EQ(nullptr, state->getAnimation());
    state->update(0.1f);
    state->apply(*skeleton);
    EXPECT_FLOAT_EQ(rotation, skeleton->bones[2].rotation);
    // An unknown name clears too.
    ASSERT_TRUE(state->setAnimationByName("wave", true));
    // A set with an unknown name returns false and leaves no animation playing.
    EXPECT_FALSE(state->setAnimationByName("dance", true));
    EXPECT_EQ(nullptr, state->getAnimation());
}

// -- Refused skeletons --------------------------------------------------------------------------

TEST(SpineJsonTest, RefusesBrokenSkeletons)
{
    struct Case
    {
        const char* json;
        const char* reason;
    };
    // Each input is refused with a reason naming what was wrong. The cases cover syntax, the
    // top-level type, missing or mistyped fields, a number too large for a float, a parent listed
    // after its child, duplicate names, unknown references, bad colours, curves and keyframes.
    const Case cases[] = {
        {"{\"bones\": [", "bad JSON"},
        {"[1, 2]", "not a JSON object"},
        {"{}", "missing 'bones'"},
        {R"({"bones": {}})", "'bones' is not an array"},
        {R"({"bones": [{"x": 1}]})", "missing 'name'"},
        {R"({"bones": [{"name": "a", "x": "1"}]})", "'x' is not a number"},
        {R"({"bones": [{"name": "a", "x": 1e300}]})", "out of range"},
        {R"({"bones": [{"name": "a", "parent": "b"}, {"name": "b"}]})", "parent bone not found: b"},
        {R"({"bones": [{"name": "a"}, {"name": "a"}]})", "duplicate bone: a"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "z"}]})", "slot bone not found: z"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "color": "fff"}]})",
         "8 hex digits"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "color": "ffffffzz"}]})",
         "not hex"},
        {R"({"bones": [{"name": "a"}], "skins": {"default": {"t": {"x": {}}}}})", "slot not found: t"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
            "skins": {"default": {"s": {"x": {"type": "regionSequence"}}}}})",
         "unknown attachment type: regionSequence"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"b": {}}}}})",
         "animated bone not found: b"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"spin": []}}}}})",
         "unknown bone timeline: spin"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate": [{"curve": "bouncy"}]}}}}})",
         "unknown curve"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate": [{"curve": [1, 2]}]}}}}})",
         "four numbers"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate": [5]}}}}})",
         "a keyframe is not an object"},
    };
    for (const Case& c : cases)
    {
        std::string error;
        EXPECT_EQ(nullptr, skeletonOf(c.json, nullptr, 1, &error)) << c.json;
        // As with atlases, the reason only has to appear within the message.
        EXPECT_NE(std::string::npos, error.find(c.reason)) << c.json << " -> " << error;
    }

    // Nesting past the limit is refused before anything is built; the format's own depth is fine.
    std::string deep = "{\"bones\": [], \"x\": " + std::string(40, '[') + std::string(40, ']') + "}";
    std::string error;
    // Forty nested arrays are refused with a nesting message.
    EXPECT_EQ(nullptr, skeletonOf(deep, nullptr, 1, &error));
    EXPECT_NE(std::string::npos, error.find("nested too deeply")) << error;
    // Twenty levels are accepted, so the limit lies between those two depths.
    std::string shallow = "{\"bones\": [], \"x\": " + std::string(20, '[') + std::string(20, ']') + "}";
    EXPECT_NE(nullptr, skeletonOf(shallow));

    // A region the atlas lacks.
    std::unique_ptr<Atlas> atlas = atlasOf(readFixture("hero.atlas"));
    ASSERT_NE(nullptr, atlas);
    std::string json = readFixture("hero.json");
    size_t at = json.find("face/eyes");
    ASSERT_NE(std::string::npos, at);
    // The unmodified fixture loads against its own atlas.
    EXPECT_NE(nullptr, skeletonOf(json, atlas.get()));
    // replace swaps the nine characters of "face/eyes" for "face/nose", which the atlas lacks.
    // error still holds the nesting message, so the exact match below also shows that the new
    // reason replaces it.
    EXPECT_EQ(nullptr, skeletonOf(json.replace(at, 9, "face/nose"), atlas.get(), 1, &error));
    EXPECT_EQ("region not found in the atlas: face/nose", error);
}

TEST(SpineJsonTest, SkipsWhatLaterExportersAdd)
{
    // None of these is refused: the skeleton and events blocks, a boundingbox attachment, and an
    // animation's events, draworder and flipX entries.
    const char* json = R"({"skeleton": {"hash": "x", "spine": "2.1"}, "bones": [{"name": "a"}],
        "slots": [{"name": "s", "bone": "a", "additive": true}],
        "events": {"hit": {}},
        "skins": {"default": {"s": {"box": {"type": "boundingbox", "vertices": [0, 0, 1, 1]}}}},
        "animations": {"x": {"events": [], "draworder": [], "bones": {"a": {"flipX": []}}}}})";
    std::string error;
    std::unique_ptr<SkeletonData> data = skeletonOf(json, nullptr, 1, &error);
    ASSERT_NE(nullptr, data) << error;
    // The slot's additive flag is read into the slot data.
    EXPECT_TRUE(data->slots[0].additive);
    // The bounding box is not added to the default skin, and the flipX entry yields no timeline.
    EXPECT_EQ(0u, data->defaultSkin->size());
    EXPECT_EQ(0u, data->animations[0]->getTimelineCount());
}

} // namespace
