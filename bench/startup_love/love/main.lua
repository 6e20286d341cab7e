-- The smallest game: one line of text drawn every frame.
function love.draw()
    love.graphics.print("Hello", 400, 300)
end
