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

-- A flapping bird from a sprite sheet (batched), a bitmap-font score and a particle effect.
local function addExtras()
    local cache = CCSpriteFrameCache:sharedSpriteFrameCache()
    cache:addSpriteFramesWithFile("bird.plist")
    local frames = CCArray:create()
    for i = 0, 3 do
        frames:addObject(cache:spriteFrameByName("bird" .. i .. ".png"))
    end
    local flap = CCAnimation:createWithSpriteFrames(frames, 0.08)

    local birds = CCSpriteBatchNode:create("bird.png")
    scene:addChild(birds, 3)
    local bird = CCSprite:createWithSpriteFrameName("bird0.png")
    bird:setScale(2.5)
    bird:setPosition(CCPointMake(size.width * 0.2, size.height * 0.68))
    bird:runAction(CCRepeatForever:create(CCAnimate:create(flap)))
    local span = size.width * 0.6
    local there = CCMoveBy:create(3.0, CCPointMake(span, 0))
    local back = CCMoveBy:create(3.0, CCPointMake(-span, 0))
    bird:runAction(CCRepeatForever:create(CCSequence:createWithTwoActions(there, back)))
    birds:addChild(bird)

    local score = CCLabelBMFont:create("SCORE: 0", "digits.fnt")
    score:setAnchorPoint(CCPointMake(0, 1))
    score:setPosition(CCPointMake(12, size.height - 12))
    scene:addChild(score, 4)
    local points = 0
    director:getScheduler():scheduleScriptFunc(function(dt)
        points = points + 1
        score:setString("SCORE: " .. points)
    end, 0.5, false)

    local sparks = CCParticleGalaxy:create()
    sparks:setPosition(CCPointMake(size.width / 2, size.height * 0.15))
    scene:addChild(sparks, 2)
end

-- A menu that slows the game down, a scrolling table of rows and a text field.
local function addControls()
    local fontSize = math.floor(size.height / 22)
    CCMenuItemFont:setFontSize(fontSize)
    local slow = CCMenuItemFont:create("Slow motion")
    slow:registerScriptTapHandler(function()
        director.Speed = (director.Speed == 1) and 0.25 or 1
        print("speed", director.Speed)
    end)
    local menu = CCMenu:createWithItem(slow)
    menu:setPosition(CCPointMake(size.width - fontSize * 5, fontSize * 1.5))
    scene:addChild(menu, 5)

    local rows, rowHeight = 30, fontSize * 1.4
    local view = CCSizeMake(size.width * 0.22, rowHeight * 5)
    local list = CCTableView:create(view)
    list:setDirection(kCCScrollViewDirectionVertical)
    list:setVerticalFillOrder(kCCTableViewFillTopDown)
    list:setPosition(CCPointMake(12, 12))
    list:registerScriptHandler(function(t) return rows end, CCTableView.kNumberOfCellsInTableView)
    list:registerScriptHandler(function(t, idx) return view.width, rowHeight end, CCTableView.kTableCellSizeForIndex)
    list:registerScriptHandler(function(t, idx)
        local cell = t:dequeueCell()
        if not cell then
            cell = CCTableViewCell:create()
            local label = CCLabelTTF:create("", "Arial", fontSize)
            label:setAnchorPoint(CCPointMake(0, 0))
            label:setTag(1)
            cell:addChild(label)
        end
        tolua.cast(cell:getChildByTag(1), "CCLabelTTF"):setString("Row " .. (idx + 1))
        return cell
    end, CCTableView.kTableCellSizeAtIndex)
    list:reloadData()
    scene:addChild(list, 5)

    local name = CCTextField:create()
    name:setPlaceHolder("Tap to type your name")
    name:setMaxChar(16)
    name:setFontSize(fontSize)
    -- A tap opens the field only inside its dimensions.
    name:setDimensions(CCSizeMake(size.width * 0.4, fontSize * 1.5))
    name:setPosition(CCPointMake(size.width / 2, size.height * 0.92))
    scene:addChild(name, 5)
end

for _, step in ipairs({addExtras, addControls}) do
    local ok, err = pcall(step)
    if not ok then
        print("preload/main: part of the scene not shown: " .. tostring(err))
    end
end

function applicationDidEnterBackground()
    print("applicationDidEnterBackground")
end

function applicationWillEnterForeground()
    print("applicationWillEnterForeground")
end

function applicationDidExit()
    print("applicationDidExit")
end
