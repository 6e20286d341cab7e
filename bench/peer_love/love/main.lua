-- The LÖVE side of the peer benchmark: the scenes of the Kestrel game beside this one, drawn the
-- way a LÖVE game draws them. Frames PEER_FIRST..PEER_LAST are timed (wall clock and process
-- CPU); the result line goes to the file PEER_OUT together with the peak resident size.
local sceneName = os.getenv("PEER_SCENE") or "batch_move"
local first = tonumber(os.getenv("PEER_FIRST") or "50")
local last = tonumber(os.getenv("PEER_LAST") or "350")
local outPath = os.getenv("PEER_OUT")

local W, H = 960, 640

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

local image, balls, batch, ids, font, labels
local update, draw

function love.load()
    image = love.graphics.newImage("ball.png")
    if sceneName == "batch_move" or sceneName == "batch_static" then
        balls = makeBalls(10000)
        batch = love.graphics.newSpriteBatch(image, 10000, sceneName == "batch_move" and "stream" or "static")
        ids = {}
        for i, b in ipairs(balls) do
            ids[i] = batch:add(b.x - 8, b.y - 8)
        end
        if sceneName == "batch_move" then
            update = function()
                for i = 1, #balls do
                    local b = balls[i]
                    step(b)
                    batch:set(ids[i], b.x - 8, b.y - 8)
                end
            end
        end
        draw = function()
            love.graphics.draw(batch)
        end
    elseif sceneName == "sprites_10k" or sceneName == "sprites_1k" then
        balls = makeBalls(sceneName == "sprites_10k" and 10000 or 1000)
        update = function()
            for i = 1, #balls do
                step(balls[i])
            end
        end
        draw = function()
            for i = 1, #balls do
                local b = balls[i]
                love.graphics.draw(image, b.x - 8, b.y - 8)
            end
        end
    elseif sceneName == "labels" then
        font = love.graphics.newFont(16)
        love.graphics.setFont(font)
        labels = {}
        for i = 1, 200 do
            labels[i] = "label " .. i
        end
        local n = 0
        update = function()
            n = n + 1
            for i = 1, #labels do
                labels[i] = "L" .. i .. " f" .. n
            end
        end
        draw = function()
            for i = 1, #labels do
                love.graphics.print(labels[i], ((i - 1) % 8) * 120 + 4, math.floor((i - 1) / 8) * 25 + 4)
            end
        end
    else
        error("unknown scene " .. sceneName)
    end
end

local frame = 0
local t0, c0

function love.update(dt)
    frame = frame + 1
    if update then
        update()
    end
    if frame == first then
        t0, c0 = love.timer.getTime(), os.clock()
    elseif frame == last then
        local t1, c1 = love.timer.getTime(), os.clock()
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
        love.event.quit()
    end
end

function love.draw()
    draw()
end

-- LÖVE's own loop, without the millisecond it sleeps every frame: both games run unpaced.
function love.run()
    love.load(love.arg.parseGameArguments(arg), arg)
    love.timer.step()
    return function()
        love.event.pump()
        for name, a, b, c, d, e, f in love.event.poll() do
            if name == "quit" then
                return a or 0
            end
            love.handlers[name](a, b, c, d, e, f)
        end
        love.update(love.timer.step())
        love.graphics.origin()
        love.graphics.clear(love.graphics.getBackgroundColor())
        love.draw()
        love.graphics.present()
    end
end
