function love.conf(t)
    t.window.title = "startup"
    t.window.width = 960
    t.window.height = 640
    t.window.vsync = 0
end
