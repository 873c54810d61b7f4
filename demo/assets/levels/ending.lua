-- The ending: the story closes with a card of what the player found, of how
-- many things, and in how long (their play time in the rooms), and the
-- credits of the game's art and fonts. A click leads to the menu, where the
-- player's game shows as finished and "Continue" offers to start again.

local ROOMS = {"attic", "study"}

private.leaving = false

-- Found and in all, over every room the player's progress holds.
local function CountFound()
    local found, total = 0, 0
    for _, room in ipairs(ROOMS) do
        local progress = vg_global[room] or {}
        for _ in pairs(progress.found or {}) do found = found + 1 end
        total = total + (tonumber(progress.total) or 0)
    end
    return found, total
end

-- Each line of the card is written to the log as it reads.
local function Show(name, key, ...)
    local params = {...}
    ObjSet(name, {text = key, param0 = params[1] or "", param1 = params[2] or ""})
    DbgTrace("ending: " .. StringGet(key, ...))
end

function private.OnClick()
    if private.leaving then return end
    private.leaving = true
    DbgTrace("ending over")
    SwitchLevel("assets/levels/menu", "menu.Start()")
end

function public.Start()
    ModLoad("assets/shared/pointer")
    pointer.Use()
    -- A level starts with empty game data: the player's is read back first.
    LoadCurrentProfile()
    ModLoad("assets/shared/playtime")
    local found, total = CountFound()
    local minutes, seconds = playtime.MinutesAndSeconds()
    Show("ending_title", "ending_title")
    Show("ending_story", "ending_story")
    Show("ending_found", "ending_found", tostring(found), tostring(total))
    Show("ending_time", "ending_time", StringGet("play_time", tostring(minutes), tostring(seconds)))
    Show("ending_credits_title", "ending_credits")
    Show("ending_credits_art", "ending_credits_art")
    Show("ending_credits_fonts", "ending_credits_fonts")
    ObjAttach("ending_scene", "vg_level_internal")
    SndPlay("assets/sounds/ambience", "env", true, false, 2)
    -- The card takes its click once its loading screen has gone (0.4 s); then
    -- the way on shows.
    ObjCreate("ending_ready_timer", "timer")
    ObjAttach("ending_ready_timer", "ending_scene")
    ObjSet("ending_ready_timer", {time = 0.45, playing = true, endtrig = function()
        ObjSet("ending_click", {input = true, event_mdown = private.OnClick})
        ObjAnimate("ending_continue", "alp", 0, 0, nil, {0, 0, 0, 1, 0, 1})
        DbgTrace("ending ready")
    end})
end
