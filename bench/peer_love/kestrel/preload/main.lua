-- One scene of the peer benchmark, chosen by PEER_SCENE; the LÖVE game beside this one draws the
-- same scene. Frames PEER_FIRST..PEER_LAST are timed (wall clock and process CPU), and the result
-- line goes to the file PEER_OUT together with the peak resident size.
local socket = require("socket.core")

local sceneName = os.getenv("PEER_SCENE") or "batch_move"
local first = tonumber(os.getenv("PEER_FIRST") or "50")
local last = tonumber(os.getenv("PEER_LAST") or "350")
local outPath = os.getenv("PEER_OUT")

local W, H = 960, 640
local director = CCDirector:sharedDirector()
-- As fast as the frames go: no pacing.
director:setAnimationInterval(1.0e-6)
local scene = CCScene:create()
local layer = CCLayer:create()
scene:addChild(layer)

-- The same pseudo-random start in both games.
local seed = 12345
local function rnd()
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed / 2147483648
end

local function makeBalls(count)
    local balls = {}
    for i = 1, count do
        balls[i] = {x = rnd() * W, y = rnd() * H, vx = rnd() * 4 - 2, vy = rnd() * 4 - 2}
    end
    return balls
end

local function step(b)
    local x, y = b.x + b.vx, b.y + b.vy
    if x < 0 or x > W then
        b.vx = -b.vx
    end
    if y < 0 or y > H then
        b.vy = -b.vy
    end
    b.x, b.y = x, y
end

-- Every frame: each ball steps and its sprite follows.
local function mover(balls, sprites)
    return function()
        for i = 1, #balls do
            local b = balls[i]
            step(b)
            sprites[i]:setPosition(b.x, b.y)
        end
    end
end

local update
if sceneName == "batch_move" or sceneName == "batch_static" then
    local balls = makeBalls(10000)
    local batch = CCSpriteBatchNode:create("ball.png", 10000)
    layer:addChild(batch)
    local sprites = {}
    for i, b in ipairs(balls) do
        local s = CCSprite:createWithTexture(batch:getTexture())
        s:setPosition(b.x, b.y)
        batch:addChild(s)
        sprites[i] = s
    end
    if sceneName == "batch_move" then
        update = mover(balls, sprites)
    end
elseif sceneName == "sprites_10k" or sceneName == "sprites_1k" then
    local count = (sceneName == "sprites_10k") and 10000 or 1000
    local balls = makeBalls(count)
    local sprites = {}
    for i, b in ipairs(balls) do
        local s = CCSprite:create("ball.png")
        s:setPosition(b.x, b.y)
        layer:addChild(s)
        sprites[i] = s
    end
    update = mover(balls, sprites)
elseif sceneName == "labels" then
    local labels = {}
    for i = 1, 200 do
        local l = CCLabelTTF:create("label " .. i, "Arial", 16)
        l:setAnchorPoint(CCPointMake(0, 1))
        l:setPosition(((i - 1) % 8) * 120 + 4, H - math.floor((i - 1) / 8) * 25 - 4)
        layer:addChild(l)
        labels[i] = l
    end
    local n = 0
    update = function()
        n = n + 1
        for i = 1, #labels do
            labels[i]:setString("L" .. i .. " f" .. n)
        end
    end
else
    error("unknown scene " .. sceneName)
end

local frame = 0
local t0, c0
director:getScheduler():scheduleScriptFunc(function(dt)
    frame = frame + 1
    if update then
        update()
    end
    if frame == first then
        t0, c0 = socket.gettime(), os.clock()
    elseif frame == last then
        local t1, c1 = socket.gettime(), os.clock()
        local rss = 0
        local status = io.open("/proc/self/status")
        if status then
            rss = tonumber(status:read("*a"):match("VmHWM:%s*(%d+)")) or 0
            status:close()
        end
        local frames = last - first
        local line = string.format("frame_ms=%.4f cpu_ms=%.4f peak_rss_kb=%d", (t1 - t0) * 1000 / frames,
                                   (c1 - c0) * 1000 / frames, rss)
        if outPath then
            local f = io.open(outPath, "w")
            f:write(line, "\n")
            f:close()
        else
            print(line)
        end
    end
end, 0, false)

director:runWithScene(scene)
