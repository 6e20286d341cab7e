-- The sample game: one scene with a gradient background, a title and four spinning squares.
-- Its lifecycle handlers log what the host calls, so a run shows the order of events.

local director = CCDirector:sharedDirector()
director:setAnimationInterval(1.0 / 60)

local size = director:getWinSize()
local scene = CCScene:create()

local background = CCLayerGradient:create(ccc4(20, 30, 60, 255), ccc4(60, 20, 50, 255))
scene:addChild(background, 0)

local colours = {
    ccc4(230, 80, 60, 255),
    ccc4(240, 200, 60, 255),
    ccc4(70, 180, 110, 255),
    ccc4(70, 130, 220, 255),
}
local side = size.height / 4
for i, colour in ipairs(colours) do
    local square = CCLayerColor:create(colour, side, side)
    square:ignoreAnchorPointForPosition(false)
    square:setAnchorPoint(CCPointMake(0.5, 0.5))
    square:setPosition(CCPointMake(size.width * i / (#colours + 1), size.height / 2))
    local turn = (i % 2 == 0) and -360 or 360
    square:runAction(CCRepeatForever:create(CCRotateBy:create(4.0, turn)))
    scene:addChild(square, 1)
end

if CCLabelTTF and CCLabelTTF.create then
    local title = CCLabelTTF:create("Kestrel", "Arial", math.floor(size.height / 10))
    title:setPosition(CCPointMake(size.width / 2, size.height * 0.8))
    scene:addChild(title, 2)
end

director:runWithScene(scene)
print("preload/main: scene running", size.width, size.height)

function applicationDidEnterBackground()
    print("applicationDidEnterBackground")
end

function applicationWillEnterForeground()
    print("applicationWillEnterForeground")
end

function applicationDidExit()
    print("applicationDidExit")
end
