-- The peer game of the benchmark: a 960x640 window, no vsync, nothing it does not use.
function love.conf(t)
    t.identity = "kestrel-peer-bench"
    t.window.title = "peer"
    t.window.width = 960
    t.window.height = 640
    t.window.vsync = 0
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.video = false
end
