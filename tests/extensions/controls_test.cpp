// The slider, switch, stepper, potentiometer and colour picker driven by touches through the
// whole input path, with the value-changed events they send; colour conversions.
#include "engine/menu_support.h"

#include "CCScheduler.h"
#include "cocos-ext.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouch.h"

#include <cmath>
#include <vector>

using namespace cocos2d;
using namespace cocos2d::extension;
using menutest::LuaTouchPathTest;

namespace
{

const ccColor4B kWhite = {255, 255, 255, 255};
const ccColor4B kRed = {255, 0, 0, 255};
const ccColor4B kGreen = {0, 255, 0, 255};

// Counts the value-changed events a control sends.
class Changes : public CCObject
{
public:
    void onChanged(CCObject*, CCControlEvent e)
    {
        if (e == CCControlEventValueChanged)
        {
            count++;
        }
    }
    int count = 0;
};

class ControlsTest : public LuaTouchPathTest
{
protected:
    CCSprite* sprite(const char* name, int w, int h, ccColor4B c = kWhite)
    {
        return CCSprite::create(png(name, w, h, c).c_str());
    }

    void listen(CCControl* control)
    {
        control->addTargetWithActionForControlEvents(&changes, cccontrol_selector(Changes::onChanged),
                                                     CCControlEventValueChanged);
    }

    void step(float dt, int times = 1)
    {
        for (int i = 0; i < times; i++)
        {
            director->getScheduler()->update(dt);
        }
    }

    Changes changes;
};

TEST_F(ControlsTest, SliderFollowsTheFinger)
{
    // A 100-point track centred at (240, 160): from x 190 to 290.
    CCControlSlider* slider = CCControlSlider::create(
        sprite("track.png", 100, 10), sprite("bar.png", 100, 10), sprite("thumb.png", 10, 20));
    ASSERT_NE(nullptr, slider);
    slider->setPosition(ccp(240, 160));
    scene->addChild(slider);
    listen(slider);
    EXPECT_TRUE(CCSizeMake(100, 20).equals(slider->getContentSize()));

    down(215, 160);
    EXPECT_TRUE(slider->isSelected());
    EXPECT_NEAR(0.25f, slider->getValue(), 1e-4);
    move(265, 162);
    EXPECT_NEAR(0.75f, slider->getValue(), 1e-4);
    EXPECT_NEAR(75, slider->getThumbSprite()->getPosition().x, 1e-3);
    EXPECT_NEAR(75, slider->getProgressSprite()->getTextureRect().size.width, 1e-3);
    move(400, 160);
    EXPECT_FLOAT_EQ(1.0f, slider->getValue());
    up(400, 160);
    EXPECT_FALSE(slider->isSelected());
    EXPECT_EQ(4, changes.count);

    // Outside the track plus half a thumb nothing is taken.
    tap(180, 160);
    EXPECT_FLOAT_EQ(1.0f, slider->getValue());

    // Range changes keep the value within it; the allowed range limits what a touch can pick.
    slider->setMaximumValue(10);
    slider->setMinimumValue(2);
    EXPECT_FLOAT_EQ(2, slider->getMinimumValue());
    EXPECT_FLOAT_EQ(2, slider->getValue());
    slider->setMaximumAllowedValue(6);
    tap(285, 160);
    EXPECT_FLOAT_EQ(6, slider->getValue());
    slider->setMinimumValue(20);
    EXPECT_FLOAT_EQ(21, slider->getMaximumValue());

    // A cancelled touch lets go of the thumb and keeps the value.
    down(240, 160);
    float held = slider->getValue();
    CCTouch touch;
    touch.setTouchInfo(0, 240, 160);
    static_cast<CCTouchDelegate*>(slider)->ccTouchCancelled(&touch, NULL);
    EXPECT_FALSE(slider->isSelected());
    EXPECT_EQ(255, slider->getThumbSprite()->getColor().g);
    EXPECT_FLOAT_EQ(held, slider->getValue());
    up(240, 160);
}

TEST_F(ControlsTest, SwitchFlipsOnTapAndFollowsADrag)
{
    // 60x20 centred at (240, 160): from x 210 to 270. On (green) slides over off (red).
    CCControlSwitch* sw =
        CCControlSwitch::create(sprite("mask.png", 60, 20), sprite("on.png", 60, 20, kGreen),
                                sprite("off.png", 60, 20, kRed), sprite("knob.png", 20, 20));
    ASSERT_NE(nullptr, sw);
    sw->setPosition(ccp(240, 160));
    scene->addChild(sw);
    listen(sw);
    EXPECT_TRUE(sw->isOn());
    render();
    EXPECT_PIXEL_NEAR(pixel(225, 160), 0, 255, 0, 255, 2);
    // Outside the mask nothing is drawn.
    EXPECT_PIXEL_NEAR(pixel(205, 160), 0, 0, 0, 255, 2);

    tap(240, 160);
    EXPECT_FALSE(sw->isOn());
    EXPECT_EQ(1, changes.count);
    step(0.0f);
    step(0.25f);
    EXPECT_FLOAT_EQ(-50, sw->getSliderXPosition());
    render();
    EXPECT_PIXEL_NEAR(pixel(250, 160), 255, 0, 0, 255, 2);

    // Dragged to the right half and released there: on.
    down(215, 160);
    move(260, 160);
    EXPECT_TRUE(sw->hasMoved());
    up(262, 160);
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ(2, changes.count);

    sw->setOn(false, false);
    EXPECT_FLOAT_EQ(-50, sw->getSliderXPosition());
    sw->setEnabled(false);
    tap(240, 160);
    EXPECT_FALSE(sw->isOn());
}

TEST_F(ControlsTest, StepperStepsWrapsAndRepeats)
{
    // Minus from x 210 to 240, plus from 240 to 270.
    CCControlStepper* stepper =
        CCControlStepper::create(sprite("minus.png", 30, 30), sprite("plus.png", 30, 30));
    ASSERT_NE(nullptr, stepper);
    stepper->setPosition(ccp(240, 160));
    scene->addChild(stepper);
    listen(stepper);
    EXPECT_TRUE(CCSizeMake(60, 30).equals(stepper->getContentSize()));

    tap(255, 160);
    tap(255, 160);
    tap(225, 160);
    EXPECT_DOUBLE_EQ(1, stepper->getValue());
    EXPECT_EQ(3, changes.count);

    // At the minimum minus does nothing, unless the stepper wraps.
    tap(225, 160);
    tap(225, 160);
    EXPECT_DOUBLE_EQ(0, stepper->getValue());
    stepper->setWraps(true);
    tap(225, 160);
    EXPECT_DOUBLE_EQ(100, stepper->getValue());
    stepper->setWraps(false);
    stepper->setValue(10);

    // Held: after three ticks' delay, a step every third tick of 0.15 s.
    down(255, 160);
    step(0.0f);
    step(0.45f);
    step(0.15f, 6);
    double held = stepper->getValue();
    EXPECT_GT(held, 10);
    // Cancelled: the repeat stops with the touch.
    CCTouch touch;
    touch.setTouchInfo(0, 255, 160);
    stepper->ccTouchCancelled(&touch, NULL);
    step(0.15f, 12);
    EXPECT_DOUBLE_EQ(held, stepper->getValue());
    up(255, 160);
}

TEST_F(ControlsTest, PotentiometerTurnsWithTheFinger)
{
    // A 40x40 knob whose centre is the control's position, (240, 160).
    std::string track = png("knob-track.png", 40, 40, kWhite);
    std::string progress = png("knob-progress.png", 40, 40, kGreen);
    std::string thumb = png("knob-thumb.png", 40, 40, kRed);
    CCControlPotentiometer* knob =
        CCControlPotentiometer::create(track.c_str(), progress.c_str(), thumb.c_str());
    ASSERT_NE(nullptr, knob);
    knob->setPosition(ccp(240, 160));
    scene->addChild(knob);
    listen(knob);

    // From 3 o'clock to 6 and on to 9: a quarter turn each.
    down(250, 160);
    EXPECT_TRUE(knob->isSelected());
    move(240, 150);
    EXPECT_NEAR(0.25f, knob->getValue(), 1e-4);
    move(230, 160);
    EXPECT_NEAR(0.5f, knob->getValue(), 1e-4);
    EXPECT_NEAR(50, knob->getProgressTimer()->getPercentage(), 1e-3);
    EXPECT_NEAR(180, knob->getThumbSprite()->getRotation(), 1e-3);
    up(230, 160);
    EXPECT_FALSE(knob->isSelected());
    EXPECT_EQ(2, changes.count);

    // Crossing 12 o'clock backwards turns back a little, not forwards almost a whole turn.
    knob->setValue(0.05f);
    down(240, 170);
    move(239, 170);
    EXPECT_LT(knob->getValue(), 0.05f);
    up(239, 170);

    // Outside the circle nothing is taken.
    tap(258, 178);
    EXPECT_FALSE(knob->isSelected());
}

TEST_F(ControlsTest, ColourPickerPicksHueThenSaturationAndBrightness)
{
    CCControlColourPicker* picker = CCControlColourPicker::create();
    ASSERT_NE(nullptr, picker);
    picker->setPosition(ccp(240, 160));
    scene->addChild(picker);
    listen(picker);

    // Red: the hue slider at the ring's left, the disc's slider at its box's top left.
    picker->setColor(ccc3(255, 0, 0));
    CCPoint hue = picker->getHuePicker()->getSlider()->getPosition();
    EXPECT_NEAR(-85, hue.x, 0.01);
    EXPECT_NEAR(0, hue.y, 0.01);
    CCPoint sb = picker->getcolourPicker()->getSlider()->getPosition();
    EXPECT_NEAR(-40, sb.x, 0.01);
    EXPECT_NEAR(40, sb.y, 0.01);

    // Green is a third of a turn counter-clockwise from the left: 60 degrees below 3 o'clock.
    tap(240 + 45, 160 - 78);
    EXPECT_NEAR(120, picker->getHuePicker()->getHue(), 0.5);
    const ccColor3B& green = picker->getColor();
    EXPECT_EQ(0, green.r);
    EXPECT_GE(green.g, 254);
    EXPECT_EQ(0, green.b);
    EXPECT_EQ(1, changes.count);

    // The centre of the disc is half saturation, half brightness.
    tap(240, 160);
    EXPECT_NEAR(0.5f, picker->getcolourPicker()->getSaturation(), 1e-4);
    EXPECT_NEAR(0.5f, picker->getcolourPicker()->getBrightness(), 1e-4);
    EXPECT_NEAR(63, picker->getColor().r, 1);
    EXPECT_NEAR(127, picker->getColor().g, 1);
    EXPECT_EQ(2, changes.count);

    // What the disc shows at a point is what picking there gives: the pixel centred at (+10.5,
    // +10.5) from the disc's centre is saturation 0.369 and brightness 0.631 of green.
    render();
    ccColor4B shown = pixel(250, 170);
    EXPECT_NEAR(102, shown.r, 3);
    EXPECT_NEAR(161, shown.g, 3);
    EXPECT_NEAR(102, shown.b, 3);
    // The ring shows the hues: blue at 240 degrees, 60 degrees above 3 o'clock.
    EXPECT_PIXEL_NEAR(pixel(240 + 45, 160 + 78), 0, 0, 255, 255, 6);

    // Away from the ring and the disc nothing is picked.
    tap(240 + 100, 160 + 100);
    EXPECT_EQ(2, changes.count);
    picker->setEnabled(false);
    tap(240 + 45, 160 - 78);
    EXPECT_EQ(2, changes.count);
}

TEST(ControlUtilsTest, ColourConversionsAndRectangleUnion)
{
    struct Case
    {
        RGBA rgb;
        double h, s, v;
    };
    const Case cases[] = {
        {{1, 0, 0, 1}, 0, 1, 1},  {{0, 1, 0, 1}, 120, 1, 1},           {{0, 0, 1, 1}, 240, 1, 1},
        {{1, 1, 0, 1}, 60, 1, 1}, {{0.5, 0.25, 0.25, 1}, 0, 0.5, 0.5}, {{0.5, 0.5, 0.5, 1}, 0, 0, 0.5},
        {{0, 0, 0, 1}, -1, 0, 0},
    };
    for (const Case& c : cases)
    {
        HSV hsv = CCControlUtils::HSVfromRGB(c.rgb);
        EXPECT_NEAR(c.h, hsv.h, 1e-9) << c.rgb.r << "," << c.rgb.g << "," << c.rgb.b;
        EXPECT_NEAR(c.s, hsv.s, 1e-9);
        EXPECT_NEAR(c.v, hsv.v, 1e-9);
        RGBA back = CCControlUtils::RGBfromHSV(hsv);
        EXPECT_NEAR(c.rgb.r, back.r, 1e-9);
        EXPECT_NEAR(c.rgb.g, back.g, 1e-9);
        EXPECT_NEAR(c.rgb.b, back.b, 1e-9);
    }
    CCRect u = CCControlUtils::CCRectUnion(CCRectMake(0, 10, 5, 5), CCRectMake(-3, 2, 4, 20));
    EXPECT_TRUE(CCRectMake(-3, 2, 8, 20).equals(u));
}

} // namespace
