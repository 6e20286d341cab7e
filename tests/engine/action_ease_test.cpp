// Ease curves: the progress each ease hands its inner action at sample points, and their reverses.
#include "action_test_support.h"

#include <cmath>
#include <typeinfo>

using namespace cocos2d;
using actiontest::ActionTest;
using actiontest::ProbeAction;

namespace
{

// One ease under test: how to wrap an inner action in it, and the progress pairs it must map.
struct EaseCase
{
    const char* name;
    std::function<CCActionEase*(CCActionInterval*)> make;
    std::vector<std::pair<float, float>> samples; // progress given -> progress the inner action sees
};

// The elastic values fit a period of 0.3. At 0.5, ElasticIn gives −2^−5 × sin(π/6) = −0.015625. A
// period of 0.6 turns ElasticOut's sine into sin(7π/6), which gives 1 − 0.015625 = 0.984375.
TEST_F(ActionTest, EasesMapProgressThroughTheirCurves)
{
    // This is sin(π/4). SineIn and SineOut reach it at progress 0.5, and SineInOut reaches it at
    // 0.25 through cos(π/4).
    const float sinQuarterPi = 0.70710678f;
    // Some worked values. EaseIn rate 2 squares the progress: 0.5 → 0.25. EaseInOut rate 2 at 0.25
    // doubles to 0.5, squares to 0.25 and halves to 0.125. ExponentialOut at 0.5 gives 1 − 2^−5 =
    // 0.96875. BounceIn at 0.8 gives 1 − BounceOut(0.2) = 1 − 0.3025. BackIn at 0.5 gives 0.25 ×
    // (2.70158 × 0.5 − 1.70158) = −0.0876975.
    const EaseCase cases[] = {
        {"EaseIn rate 2",
         [](CCActionInterval* a) { return CCEaseIn::create(a, 2); },
         {{0, 0}, {0.5f, 0.25f}, {0.8f, 0.64f}, {1, 1}}},
        {"EaseOut rate 2",
         [](CCActionInterval* a) { return CCEaseOut::create(a, 2); },
         {{0, 0}, {0.25f, 0.5f}, {1, 1}}},
        {"EaseInOut rate 2",
         [](CCActionInterval* a) { return CCEaseInOut::create(a, 2); },
         {{0, 0}, {0.25f, 0.125f}, {0.5f, 0.5f}, {0.75f, 0.875f}, {1, 1}}},
        {"EaseInOut rate 3",
         [](CCActionInterval* a) { return CCEaseInOut::create(a, 3); },
         {{0.25f, 0.0625f}, {0.75f, 0.9375f}}},
        // The exponential-in curve ends a thousandth short of 1, as the engine's always has.
        {"ExponentialIn",
         [](CCActionInterval* a) { return CCEaseExponentialIn::create(a); },
         {{0, 0}, {0.5f, 0.03125f - 0.001f}, {1, 0.999f}}},
        {"ExponentialOut",
         [](CCActionInterval* a) { return CCEaseExponentialOut::create(a); },
         {{0, 0}, {0.5f, 0.96875f}, {1, 1}}},
        {"ExponentialInOut",
         [](CCActionInterval* a) { return CCEaseExponentialInOut::create(a); },
         {{0.25f, 0.015625f}, {0.5f, 0.5f}, {0.75f, 0.984375f}}},
        {"SineIn",
         [](CCActionInterval* a) { return CCEaseSineIn::create(a); },
         {{0, 0}, {0.5f, 1 - sinQuarterPi}, {1, 1}}},
        {"SineOut",
         [](CCActionInterval* a) { return CCEaseSineOut::create(a); },
         {{0, 0}, {0.5f, sinQuarterPi}, {1, 1}}},
        {"SineInOut",
         [](CCActionInterval* a) { return CCEaseSineInOut::create(a); },
         {{0, 0}, {0.25f, 0.5f * (1 - sinQuarterPi)}, {0.5f, 0.5f}, {1, 1}}},
        {"ElasticIn",
         [](CCActionInterval* a) { return CCEaseElasticIn::create(a); },
         {{0, 0}, {0.5f, -0.015625f}, {1, 1}}},
        {"ElasticOut",
         [](CCActionInterval* a) { return CCEaseElasticOut::create(a); },
         {{0, 0}, {0.5f, 1.015625f}, {1, 1}}},
        {"ElasticInOut",
         [](CCActionInterval* a) { return CCEaseElasticInOut::create(a); },
         {{0, 0}, {0.25f, -0.0078125f}, {0.75f, 1.0078125f}, {1, 1}}},
        {"ElasticOut period 0.6",
         [](CCActionInterval* a) { return CCEaseElasticOut::create(a, 0.6f); },
         {{0.5f, 0.984375f}}},
        {"BounceOut",
         [](CCActionInterval* a) { return CCEaseBounceOut::create(a); },
         {{0, 0}, {0.2f, 0.3025f}, {0.5f, 0.765625f}, {1, 1}}},
        {"BounceIn",
         [](CCActionInterval* a) { return CCEaseBounceIn::create(a); },
         {{0, 0}, {0.5f, 0.234375f}, {0.8f, 0.6975f}, {1, 1}}},
        {"BounceInOut",
         [](CCActionInterval* a) { return CCEaseBounceInOut::create(a); },
         {{0, 0}, {0.25f, 0.1171875f}, {0.75f, 0.8828125f}, {1, 1}}},
        {"BackIn",
         [](CCActionInterval* a) { return CCEaseBackIn::create(a); },
         {{0, 0}, {0.5f, -0.0876975f}, {1, 1}}},
        {"BackOut",
         [](CCActionInterval* a) { return CCEaseBackOut::create(a); },
         {{0, 0}, {0.5f, 1.0876975f}, {1, 1}}},
        {"BackInOut",
         [](CCActionInterval* a) { return CCEaseBackInOut::create(a); },
         {{0, 0}, {0.25f, -0.0996818f}, {0.75f, 1.0996818f}, {1, 1}}},
        {"plain ease", [](CCActionInterval* a) { return CCActionEase::create(a); }, {{0.3f, 0.3f}}},
    };

    for (const EaseCase& c : cases)
    {
        // Giving the probe a duration of 2 lets the test check that the ease reports its inner
        // action's duration.
        ProbeAction* probe = ProbeAction::create(2);
        CCActionEase* ease = c.make(probe);
        ASSERT_TRUE(ease != NULL) << c.name;
        EXPECT_FLOAT_EQ(2, ease->getDuration()) << c.name;
        EXPECT_EQ(probe, ease->getInnerAction()) << c.name;

        // update needs a started action. The samples are then fed to update directly, without the
        // manager, so probe->last is exactly what the curve produced.
        ease->startWithTarget(node());
        for (const auto& s : c.samples)
        {
            ease->update(s.first);
            // The tolerance of 2e-5 absorbs float rounding in the literal expectations, such as
            // sinQuarterPi.
            EXPECT_NEAR(s.second, probe->last, 2e-5) << c.name << " at " << s.first;
        }

        // A copy follows the same curve with its own inner action.
        CCActionEase* copy = (CCActionEase*)ease->copy()->autorelease();
        // The cast shows that the copy's inner action is a ProbeAction of its own rather than the
        // original probe, so the copy can run separately.
        ProbeAction* copiedProbe = dynamic_cast<ProbeAction*>(copy->getInnerAction());
        ASSERT_TRUE(copiedProbe != NULL) << c.name;
        EXPECT_NE(probe, copiedProbe) << c.name;
        copy->startWithTarget(node());
        // Only the last sample is replayed on the copy.
        copy->update(c.samples.back().first);
        EXPECT_NEAR(c.samples.back().second, copiedProbe->last, 2e-5) << c.name << " copy";
    }
}

TEST_F(ActionTest, EaseRunsItsActionToTheExactEndThroughTheManager)
{
    actiontest::WatchedNode* n = node();
    run(CCEaseBackOut::create(CCMoveBy::create(1, ccp(100, 0))), n);
    tick(0.25f, 3); // progress 0.5: past the end on the way
    // The first tick starts the action at elapsed 0, so three ticks of 0.25 reach 0.5. There
    // BackOut gives 1.0876975 of the 100-point move, which is 108.76975.
    EXPECT_NEAR(108.76975f, n->getPositionX(), 1e-3);
    // Two more ticks reach elapsed 1.0: the node sits at exactly 100, and the manager removes the
    // finished action.
    tick(0.25f, 2);
    EXPECT_FLOAT_EQ(100, n->getPositionX());
    EXPECT_EQ(0u, running(n));
}

struct EaseReverseCase
{
    const char* name;
    std::function<CCActionInterval*()> make;
    // The exact class that the reverse must have.
    const std::type_info& reverseType;
};

TEST_F(ActionTest, EaseReversesUseTheMirroredCurve)
{
    // Every case wraps this same move.
    CCActionInterval* move = CCMoveBy::create(1, ccp(10, 0));
    const EaseReverseCase cases[] = {
        {"In", [&] { return CCEaseIn::create(move, 2); }, typeid(CCEaseIn)},
        {"Out", [&] { return CCEaseOut::create(move, 2); }, typeid(CCEaseOut)},
        {"InOut", [&] { return CCEaseInOut::create(move, 2); }, typeid(CCEaseInOut)},
        {"ExponentialIn", [&] { return CCEaseExponentialIn::create(move); }, typeid(CCEaseExponentialOut)},
        {"ExponentialOut", [&] { return CCEaseExponentialOut::create(move); }, typeid(CCEaseExponentialIn)},
        {"SineIn", [&] { return CCEaseSineIn::create(move); }, typeid(CCEaseSineOut)},
        {"SineOut", [&] { return CCEaseSineOut::create(move); }, typeid(CCEaseSineIn)},
        {"ElasticIn", [&] { return CCEaseElasticIn::create(move); }, typeid(CCEaseElasticOut)},
        {"ElasticOut", [&] { return CCEaseElasticOut::create(move); }, typeid(CCEaseElasticIn)},
        {"BounceIn", [&] { return CCEaseBounceIn::create(move); }, typeid(CCEaseBounceOut)},
        {"BounceOut", [&] { return CCEaseBounceOut::create(move); }, typeid(CCEaseBounceIn)},
        {"BackIn", [&] { return CCEaseBackIn::create(move); }, typeid(CCEaseBackOut)},
        {"BackOut", [&] { return CCEaseBackOut::create(move); }, typeid(CCEaseBackIn)},
        {"BackInOut", [&] { return CCEaseBackInOut::create(move); }, typeid(CCEaseBackInOut)},
    };
    for (const EaseReverseCase& c : cases)
    {
        CCActionInterval* back = c.make()->reverse();
        ASSERT_TRUE(back != NULL) << c.name;
        // The directional eases without a rate swap class, as ExponentialIn reversing to
        // ExponentialOut shows. The rate eases and BackInOut keep their class.
        EXPECT_TRUE(typeid(*back) == c.reverseType) << c.name;
        CCActionEase* ease = dynamic_cast<CCActionEase*>(back);
        ASSERT_TRUE(ease != NULL) << c.name;
        // The reverse's inner action is still a move.
        EXPECT_TRUE(dynamic_cast<CCMoveBy*>(ease->getInnerAction()) != NULL) << c.name;
    }

    // Rate eases turn in and out by inverting the rate; in-out keeps it.
    EXPECT_FLOAT_EQ(0.5f, ((CCEaseIn*)CCEaseIn::create(move, 2)->reverse())->getRate());
    EXPECT_FLOAT_EQ(0.5f, ((CCEaseOut*)CCEaseOut::create(move, 2)->reverse())->getRate());
    EXPECT_FLOAT_EQ(2, ((CCEaseInOut*)CCEaseInOut::create(move, 2)->reverse())->getRate());
    // The reversed elastic keeps the period of 0.6.
    EXPECT_FLOAT_EQ(0.6f, ((CCEaseElastic*)CCEaseElasticIn::create(move, 0.6f)->reverse())->getPeriod());
}

} // namespace
