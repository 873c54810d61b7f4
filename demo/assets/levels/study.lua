-- The study: six more things to find, kept in the player's game data like
-- the attic's; the stair leads back up.

local ITEMS = {"study_bell", "study_cup", "study_apple", "study_gem", "study_shell", "study_leaf"}

private.count = 0
private.leaving = false
private.progress = {found = {}}

local function UpdateCounter()
    ObjSet("study_counter", {param0 = tostring(private.count), param1 = tostring(#ITEMS)})
    DbgTrace("study counter: " .. StringGet("found_counter", tostring(private.count), tostring(#ITEMS)))
end

local function Say(key)
    ObjSet("study_message", {text = key, alp = 1})
    ObjAnimate("study_message", "alp", 0, 0, nil, {0, 0, 1, 5, 0, 1, 6.5, 0, 0})
end

-- A found thing glows, shrinks and is gone.
function private.OnItemDown(params)
    local name = params.sender
    if private.progress.found[name] then return end
    private.progress.found[name] = true
    private.count = private.count + 1
    SndPlay("assets/sounds/click", "sfx", false, true)
    ObjSet(name, {input = false})
    ObjAnimate(name, "alp", 0, 0, private.OnItemGone, {0, 0, 1, 0.5, 1, 0})
    ObjAnimate(name, "scale_xy", 0, 0, nil, {0, 0, 0.8, 0.8, 0.5, 0, 1.4, 1.4})
    DbgTrace("found " .. name)
    UpdateCounter()
    if private.count == #ITEMS then Say("study_all_found") end
end

function private.OnItemGone(params) ObjDelete(params.sender) end

function private.OnStairDown()
    if private.leaving then return end
    private.leaving = true
    vg_global.level = "attic"
    DbgTrace("up to the attic")
    SwitchLevel("assets/levels/attic", "attic.Start()")
end

function public.Start()
    LoadCurrentProfile()
    vg_global.level = "study"
    vg_global.study = vg_global.study or {}
    private.progress = vg_global.study
    private.progress.found = private.progress.found or {}
    for _, name in ipairs(ITEMS) do
        if private.progress.found[name] then
            ObjDelete(name)
            private.count = private.count + 1
        else
            ObjSet(name, {event_mdown = private.OnItemDown})
        end
    end
    ObjSet("study_stair", {event_mdown = private.OnStairDown})
    ObjAttach("study_scene", "vg_level_internal")
    SndPlay("assets/sounds/ambience", "env", true, false, 2)
    Say("study_intro")
    UpdateCounter()
    -- The level takes clicks once its loading screen has gone (0.4 s).
    ObjCreate("study_ready_timer", "timer")
    ObjAttach("study_ready_timer", "study_scene")
    ObjSet("study_ready_timer", {time = 0.45, playing = true, endtrig = function() DbgTrace("study ready") end})
end
