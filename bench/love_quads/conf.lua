-- The peer of bench_render: the same quads, drawn by LOVE in a 1024 x 768 window.
function love.conf(t)
    t.window.title = "quads"
    t.window.width = 1024
    t.window.height = 768
    t.window.vsync = 0
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
end
