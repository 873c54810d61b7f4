-- The player's play time: the seconds spent in the rooms, kept in their game
-- data as vg_global.playTime, so that a player who quits and continues later
-- still has the whole time when the story closes.
--
-- A room starts the clock once it has read the player's progress and stops it
-- as the player leaves. The clock is a stopwatch timer in the room's scene: it
-- adds up the frames' game time, so it does not drift as counting the ticks of
-- a repeating timer would, and it stands still whenever the room does. A
-- second timer copies it into the game data every second, so a game ended at
-- any moment (its save is made as the room goes) loses less than a second.

local CLOCK, TICK = "playtime_clock", "playtime_tick"

private.before = 0 -- the play time when this room started

local function Update()
    local clock = ObjGet(CLOCK)
    if clock then vg_global.playTime = private.before + clock.time end
end

function private.OnTick()
    Update()
    ObjSet(TICK, {time = 1, playing = true})
end

-- Starts the clock in the room whose scene is `scene`.
function public.Start(scene)
    private.before = tonumber(vg_global.playTime) or 0
    vg_global.playTime = private.before
    ObjCreate(CLOCK, "timer")
    ObjSet(CLOCK, {infinite = true, time = 0, playing = true})
    ObjAttach(CLOCK, scene)
    ObjCreate(TICK, "timer")
    ObjSet(TICK, {time = 1, playing = true, endtrig = private.OnTick})
    ObjAttach(TICK, scene)
    DbgTrace(string.format("play time so far %d s", math.floor(private.before)))
end

-- Stops the clock as the player leaves the room.
function public.Stop()
    Update()
    ObjSet(CLOCK, {playing = false})
    ObjSet(TICK, {playing = false})
end

-- The play time in whole minutes and seconds.
function public.MinutesAndSeconds()
    local seconds = math.floor(tonumber(vg_global.playTime) or 0)
    return math.floor(seconds / 60), seconds % 60
end
