-- The study: six more things to find, kept in the player's game data like
-- the attic's; the stair leads back up. Once the last thing is found the
-- story closes: the ending card follows.

local ITEMS = {"study_bell", "study_cup", "study_apple", "study_gem", "study_shell", "study_leaf"}

private.count = 0
private.leaving = false
private.hinting = false
private.finishing = false
private.progress = {found = {}}

local function UpdateCounter()
    ObjSet("study_counter", {param0 = tostring(private.count), param1 = tostring(#ITEMS)})
    DbgTrace("study counter: " .. StringGet("found_counter", tostring(private.count), tostring(#ITEMS)))
end

local function Say(key)
    ObjSet("study_message", {text = key, alp = 1})
    ObjAnimate("study_message", "alp", 0, 0, nil, {0, 0, 1, 5, 0, 1, 6.5, 0, 0})
    DbgTrace("say " .. key)
end

-- The opening text is said on the player's first visit; coming back, the
-- room is quiet (its message object holds the opening text until told).
local function Greet()
    if private.progress.greeted then
        ObjSet("study_message", {alp = 0})
        return
    end
    private.progress.greeted = true
    Say("study_intro")
end

-- The last thing found closes the story: the player's game is finished (kept
-- at once, so that the menu knows even if they quit now), the clock stops,
-- and after a moment to see the last thing fly the ending card follows.
function private.Finish()
    if private.finishing then return end
    private.finishing = true
    private.leaving = true
    vg_global.finished = true
    playtime.Stop()
    DbgTrace("the story closes")
    ObjCreate("study_ending_timer", "timer")
    ObjAttach("study_ending_timer", "study_scene")
    ObjSet("study_ending_timer", {time = 3, playing = true, endtrig = function()
        SwitchLevel("assets/levels/ending", "ending.Start()")
    end})
end

-- A found thing flies to its name on the task panel, and the name dims.
function private.OnItemDown(params)
    local name = params.sender
    if private.progress.found[name] then return end
    private.progress.found[name] = true
    private.count = private.count + 1
    SndPlay("assets/sounds/click", "sfx", false, true)
    ObjSet(name, {input = false})
    MsgSend("Command_Transporter_MoveObject", {obj_name = name, toobj_name = "task_" .. name,
                                               type = Trans_SceneToTaskPanel,
                                               end_trig = function() private.OnItemArrived(name) end})
    DbgTrace("found " .. name)
    UpdateCounter()
    if private.count == #ITEMS then
        Say("study_all_found")
        private.Finish()
    end
end

local function DimTask(name) ObjSet("task_" .. name, {alp = 0.35}) end

function private.OnItemArrived(name)
    ObjDelete(name)
    DimTask(name)
    DbgTrace("task done " .. name)
end

-- The hint button sends a marker to the first thing still hidden; it turns
-- towards its way as it flies.
function private.OnHintDown()
    if private.hinting then return end
    for _, name in ipairs(ITEMS) do
        if not private.progress.found[name] then
            private.hinting = true
            ObjCreate("study_hint_marker", "spr")
            ObjSet("study_hint_marker", {res = "assets/pictures/sparkle", pos_x = 150, pos_y = 734, input = false})
            ObjAttach("study_hint_marker", "study_scene")
            MsgSend("Command_Transporter_MoveObject", {obj_name = "study_hint_marker", toobj_name = name,
                                                       type = Trans_HintFly, end_trig = private.OnHintArrived})
            DbgTrace("hint " .. name)
            return
        end
    end
end

-- Arrived, the marker stays on the thing long enough to be seen, then fades.
function private.OnHintArrived()
    DbgTrace("hint arrived")
    ObjAnimate("study_hint_marker", "alp", 0, 0, private.OnHintFaded, {0, 0, 1, 1.6, 0, 1, 2.1, 0, 0})
end

function private.OnHintFaded()
    ObjDelete("study_hint_marker")
    private.hinting = false
    DbgTrace("hint gone")
end

-- The close-up of the globe opens over the room; the back button closes it.
function private.OnGlobeDown()
    ObjSet("study_closeup_content", {pos_x = -238, pos_y = -778.5, scale_x = 2.5, scale_y = 2.5})
    ObjSet("study_closeup", {visible = true, input = true})
    DbgTrace("close-up open")
end

function private.OnCloseUpBack()
    ObjSet("study_closeup", {visible = false, input = false})
    DbgTrace("close-up closed")
end

function private.OnCloseUpZoom()
    local view = ObjGet("study_closeup_view")
    DbgTrace(string.format("close-up scale %.2f", view.scale))
end

function private.OnStairDown()
    if private.leaving then return end
    private.leaving = true
    vg_global.level = "attic"
    playtime.Stop()
    DbgTrace("up to the attic")
    SwitchLevel("assets/levels/attic", "attic.Start()")
end

function public.Start()
    ModLoad("assets/shared/pointer")
    pointer.Use()
    ModLoad("assets/shared/pause")
    pause.Use()
    LoadCurrentProfile()
    vg_global.level = "study"
    vg_global.study = vg_global.study or {}
    private.progress = vg_global.study
    private.progress.found = private.progress.found or {}
    private.progress.total = #ITEMS -- the ending counts what was found of how many
    ModLoad("assets/shared/playtime")
    playtime.Start("study_scene")
    for _, name in ipairs(ITEMS) do
        if private.progress.found[name] then
            ObjDelete(name)
            DimTask(name)
            private.count = private.count + 1
        else
            ObjSet(name, {event_mdown = private.OnItemDown})
        end
    end
    ObjSet("study_stair", {event_mdown = private.OnStairDown})
    ObjSet("study_hint", {event_mdown = private.OnHintDown})
    ObjSet("study_globe", {event_mdown = private.OnGlobeDown})
    ObjSet("study_closeup_back", {event_mdown = private.OnCloseUpBack})
    ObjSet("study_closeup_view", {enddragtrig = private.OnCloseUpZoom})
    ObjAttach("study_scene", "vg_level_internal")
    SndPlay("assets/sounds/ambience", "env", true, false, 2)
    Greet()
    UpdateCounter()
    -- The level takes clicks once its loading screen has gone (0.4 s).
    ObjCreate("study_ready_timer", "timer")
    ObjAttach("study_ready_timer", "study_scene")
    ObjSet("study_ready_timer", {time = 0.45, playing = true, endtrig = function() DbgTrace("study ready") end})
    -- Everything found already, the story closes now.
    if private.count == #ITEMS then private.Finish() end
end
