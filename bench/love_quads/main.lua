-- Draws N 8 x 8 white quads at the positions bench_render uses, for a number
-- of frames, and prints the mean frame time in milliseconds.
local count = tonumber(os.getenv("VARNOK_BENCH_QUADS") or "10000")
local frames = tonumber(os.getenv("VARNOK_BENCH_FRAMES") or "200")

function love.run()
    local data = love.image.newImageData(8, 8)
    data:mapPixel(function() return 1, 1, 1, 1 end)
    local image = love.graphics.newImage(data)
    local xs, ys = {}, {}
    for i = 1, count do
        xs[i] = ((i - 1) * 37) % 1016
        ys[i] = ((i - 1) * 53) % 760
    end
    local function frame()
        love.event.pump()
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        for i = 1, count do love.graphics.draw(image, xs[i], ys[i]) end
        love.graphics.present()
    end
    for _ = 1, 20 do frame() end -- warm up
    local start = love.timer.getTime()
    for _ = 1, frames do frame() end
    local elapsed = love.timer.getTime() - start
    io.write(string.format("LOVE_FRAME_MS %.4f\n", elapsed * 1000 / frames))
    io.flush()
    return function() return 0 end
end
