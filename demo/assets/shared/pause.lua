-- The pause panel of the rooms: Escape, or the small "Menu" button in the
-- corner, opens it and the room holds still behind it (its timers, animations
-- and particles stop; the panel takes every click). From it the player goes
-- back to the room, to the main menu (the room keeps their progress as it
-- goes) or out of the game.

private.open = false
private.leaving = false

local function Show(open)
    if open == private.open or private.leaving then return end
    private.open = open
    ObjSet("pause_panel", {visible = open, input = open})
    PauseLevel(open and 1 or 0)
    DbgTrace(open and "pause open" or "pause closed")
end

-- Escape opens the panel and closes it again.
function public.OnKey(key)
    if key == 27 and ObjGet("pause_panel") then Show(not private.open) end
end

-- The room's play-time clock, when it keeps one, stops as the player leaves.
local function StopClock()
    if playtime then playtime.Stop() end
end

function private.ToMenu()
    if private.leaving then return end
    private.leaving = true
    StopClock()
    DbgTrace("pause to the menu")
    SwitchLevel("assets/levels/menu", "menu.Start()")
end

function private.Quit()
    StopClock()
    DbgTrace("quit")
    Quit()
end

local function Button(name, handler)
    ObjSet(name, {event_mdown = handler,
                  event_menter = function() ObjSet(name, {res = "assets/pictures/button_hover"}) end,
                  event_mleave = function() ObjSet(name, {res = "assets/pictures/button"}) end})
end

-- Puts the button and the panel over the room now running.
function public.Use()
    ObjAttach("pause_layer", InterfaceName)
    Button("pause_button", function() Show(true) end)
    Button("pause_resume", function() Show(false) end)
    Button("pause_menu", private.ToMenu)
    Button("pause_quit", private.Quit)
end

-- One subscription for the whole game (a level's own would outlive it) hands
-- each key to the pause panel of the room now running; a level without one
-- has no "pause_panel", and the key goes nowhere.
if not pause_keys_heard then
    pause_keys_heard = true
    MsgSubscribe("Event_Level_KeyPressed", function(_, params) pause.OnKey(params.key) end)
end
