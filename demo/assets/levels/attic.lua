-- The attic: find the twelve hidden things, then open the padlock with the key.
-- Every step a player takes is also written to the log, which the end-to-end
-- tests read.

local ITEMS = {"star", "heart", "ring", "bell", "candle", "feather", "apple", "cup", "moon", "leaf", "gem", "shell"}
local COUNTER_X, COUNTER_Y = 512, 734

private.found = {}
private.count = 0
private.overLock = false
private.lockOpen = false
private.keptInHand = false
private.leaving = false
private.keyInBag = false
private.progress = {found = {}}

-- The pointer shapes, by the order they are loaded in: an arrow, a hand over
-- what can be taken or used, and a hand holding a twinkling star while found
-- things fly to the counter.
-- The shapes of the game's pointer (the shared pointer module loads them).
local ARROW, HAND, BUSY = 0, 1, 2
local SHAPE_NAMES = {[ARROW] = "arrow", [HAND] = "hand", [BUSY] = "busy"}
private.shape = nil
private.pointedAt = nil -- what the hand points at, when anything
private.flying = 0      -- found things still on their way to the counter

local function UpdateCursor()
    local shape = ARROW
    if private.flying > 0 then
        shape = BUSY
    elseif private.pointedAt then
        shape = HAND
    end
    if shape ~= private.shape then
        private.shape = shape
        SetCursor(shape)
        DbgTrace("cursor " .. SHAPE_NAMES[shape])
    end
end

function private.OnPointerEnter(params)
    private.pointedAt = params.sender
    UpdateCursor()
end

function private.OnPointerLeave(params)
    if private.pointedAt == params.sender then private.pointedAt = nil end
    UpdateCursor()
end

local function Say(key)
    ObjSet("attic_message", {text = key, alp = 1})
    -- The message fades after a while; saying something new starts again.
    ObjAnimate("attic_message", "alp", 0, 0, nil, {0, 0, 1, 5, 0, 1, 6.5, 0, 0})
    DbgTrace("say " .. key)
end

local function UpdateCounter()
    ObjSet("attic_counter", {param0 = tostring(private.count), param1 = tostring(#ITEMS)})
    DbgTrace("counter: " .. StringGet("found_counter", tostring(private.count), tostring(#ITEMS)))
end

-- A found thing lets go of the mouse, fades and flies to the counter, then goes.
function private.OnItemDown(params)
    local name = params.sender
    if private.found[name] then return end
    private.found[name] = true
    private.progress.found[name] = true
    private.count = private.count + 1
    SndPlay("assets/sounds/click", "sfx", false, true)
    local at = ObjGet(name)
    ObjSet(name, {input = false})
    -- The thing no longer takes the pointer; the busy hand shows until it is gone.
    if private.pointedAt == name then private.pointedAt = nil end
    private.flying = private.flying + 1
    UpdateCursor()
    ObjAnimate(name, "pos_xy", 0, 0, private.OnItemGone,
               {0, 0, at.pos_x, at.pos_y, 0.7, 2, COUNTER_X, COUNTER_Y})
    ObjAnimate(name, "alp", 0, 0, nil, {0, 0, 1, 0.7, 1, 0})
    ObjAnimate(name, "scale_xy", 0, 0, nil, {0, 0, 1, 1, 0.7, 0, 0.4, 0.4})
    -- Glints burst where it lay; they are gone before the thing reaches the counter.
    local sparkles = name .. "_sparkles"
    ObjCreate(sparkles, "partsys")
    ObjSet(sparkles, {res = "assets/particles/sparkles", pos_x = at.pos_x, pos_y = at.pos_y, input = false})
    ObjAttach(sparkles, "attic_scene")
    DbgTrace("sparkles " .. name)
    DbgTrace("found " .. name)
    UpdateCounter()
    if private.count == #ITEMS then Say("all_found") end
end

function private.OnItemGone(params)
    DbgTrace("gone " .. params.sender)
    ObjDelete(params.sender)
    ObjDelete(params.sender .. "_sparkles")
    private.flying = private.flying - 1
    UpdateCursor()
end

-- The key: dragged with the button held, dropped on release. Over the padlock
-- it opens it; anywhere else it stays in hand.
function private.OnKeyStartDrag()
    -- The bag holds still while the key is drawn out of it.
    ObjSet("attic_bag", {dragenabled = false})
    DbgTrace("key picked up")
    Say("key_hint")
end

-- After a refused drop the key goes on following the pointer.
function private.OnKeyDrag()
    if private.keptInHand then
        private.keptInHand = false
        DbgTrace("key follows the pointer")
    end
end

-- A click on the key (pressed and let go without moving it) sends it flying
-- into the bag; from there it is dragged out onto the padlock.
function private.OnKeyClicked()
    if private.keyInBag or private.lockOpen then return end
    private.keyInBag = true
    ObjSet("attic_key", {input = false})
    MsgSend("Command_Transporter_MoveObject", {obj_name = "attic_key", toobj_name = "attic_slot_1",
                                               type = Trans_SceneToInventory, end_trig = private.OnKeyInBag})
    DbgTrace("key flies into the bag")
end

local function PutKeyInBag()
    ObjAttach("attic_key", "attic_slot_1")
    ObjSet("attic_key", {pos_x = 0, pos_y = 0, scale_x = 0.5, scale_y = 0.5, alp = 1, input = true})
    private.progress.keyInBag = true
end

function private.OnKeyInBag()
    PutKeyInBag()
    DbgTrace("key in the bag")
end

-- The key flown back from the pointer lands in its slot again.
function private.OnKeyBack()
    ObjSet("attic_key", {input = true})
    DbgTrace("key back in the bag")
end

function private.OnLockEnterDrag() private.overLock = true end
function private.OnLockLeaveDrag() private.overLock = false end

-- A click with the key on the pointer drops it twice: its press and its
-- release both come within one frame, and this handler runs for each. The
-- second drop is the same as the first: once the first has opened the padlock
-- (and used the key up), or has kept the key in hand where it still is, the
-- second changes nothing and says nothing.
function private.OnKeyDrop()
    if private.lockOpen then return end
    if private.overLock then
        private.lockOpen = true
        private.keyInBag = false
        private.progress.keyInBag = nil
        ObjSet("attic_bag", {dragenabled = true})
        ObjDelete("attic_key")
        ObjSet("attic_lock", {res = "assets/pictures/lock_open"})
        SndPlay("assets/sounds/click", "sfx", false, true)
        Say("lock_open")
        DbgTrace("lock opened")
        private.progress.lockOpen = true
        private.OpenDoor()
        -- The draught through the opened attic blows the lantern out, and
        -- outside the rain turns to snow.
        AnimPlay("attic_lantern", "gutter", private.OnLanternOut)
        ObjSet("attic_weather", {res = "assets/particles/snow"})
        DbgTrace("weather snow")
    elseif private.keyInBag then
        -- Taken from the bag, the key flies back into it from the pointer.
        ObjSet("attic_bag", {dragenabled = true})
        ObjSet("attic_key", {input = false})
        MsgSend("Command_Transporter_MoveObject", {obj_name = "attic_key", toobj_name = "attic_slot_1",
                                                   type = Trans_CursorToInventory, scale = 0.5,
                                                   end_trig = private.OnKeyBack})
        Say("key_wrong")
        DbgTrace("key flies back into the bag")
    else
        ObjDoNotDrop()
        if private.keptInHand then return end
        private.keptInHand = true
        Say("key_wrong")
        DbgTrace("key kept in hand")
    end
end

function private.OnLanternOut()
    -- No more smoke rises; what has risen drifts on and fades.
    PartSysStop("attic_smoke", 0)
    DbgTrace("lantern out")
end

-- Behind the padlock a door: once the lock is open it stands open, and a
-- click on it leads down the stair to the study.
function private.OpenDoor()
    ObjSet("attic_door", {res = "assets/pictures/door_open", event_mdown = private.OnDoorDown,
                          event_menter = private.OnPointerEnter, event_mleave = private.OnPointerLeave})
end

function private.OnDoorDown()
    if private.leaving then return end
    private.leaving = true
    vg_global.level = "study"
    playtime.Stop()
    DbgTrace("down to the study")
    SwitchLevel("assets/levels/study", "study.Start()")
end

-- The player's progress lives in the profile's game data: what was found,
-- where the key is, whether the padlock is open (and with it the door, the
-- lantern, the smoke and the weather) and whether the opening text was said.
-- A level starts with empty game data, so the current player's is read back
-- first, and the room comes back as the player left it.
local function RestoreProgress()
    LoadCurrentProfile()
    vg_global.level = "attic"
    vg_global.attic = vg_global.attic or {}
    private.progress = vg_global.attic
    private.progress.found = private.progress.found or {}
    -- The ending counts what was found of how many.
    private.progress.total = #ITEMS
    for name in pairs(private.progress.found) do
        if ObjGet(name) and not private.found[name] then
            ObjDelete(name)
            private.found[name] = true
            private.count = private.count + 1
        end
    end
    if private.progress.keyInBag and not private.progress.lockOpen then
        private.keyInBag = true
        PutKeyInBag()
        DbgTrace("attic restored, key in the bag")
    end
    if private.progress.lockOpen then
        private.lockOpen = true
        ObjDelete("attic_key")
        ObjSet("attic_lock", {res = "assets/pictures/lock_open"})
        ObjSet("attic_weather", {res = "assets/particles/snow"})
        private.OpenDoor()
        -- The lantern went out long ago (public.Start shows it out): no smoke rises.
        ObjDelete("attic_smoke")
        DbgTrace("attic restored, door open")
        DbgTrace("attic restored, lantern out, weather snow")
    end
    -- The play time goes on from where the player left it.
    ModLoad("assets/shared/playtime")
    playtime.Start("attic_scene")
end

-- The opening text is said on the player's first visit; coming back, the
-- room is quiet (its message object holds the opening text until told).
local function Greet()
    if private.progress.greeted then
        ObjSet("attic_message", {alp = 0})
        return
    end
    private.progress.greeted = true
    Say("intro")
end

-- The owl on the shelf flaps when poked, then settles and dozes on.
private.owlFlapping = false

function private.OnOwlDown()
    if private.owlFlapping then return end
    private.owlFlapping = true
    AnimPlay("attic_owl", "flap", private.OnOwlSettled)
    DbgTrace("owl flaps")
end

function private.OnOwlSettled()
    private.owlFlapping = false
    AnimPlay("attic_owl", "idle", "")
    DbgTrace("owl settles")
end

-- Every few seconds a glint shows where something is still hidden.
function private.OnHintTimer()
    for _, name in ipairs(ITEMS) do
        if not private.found[name] then
            local at = ObjGet(name)
            ObjSet("attic_sparkle", {pos_x = at.pos_x, pos_y = at.pos_y})
            ObjAnimate("attic_sparkle", "alp", 0, 0, nil, {0, 0, 0, 0.4, 0, 1, 1.2, 0, 0})
            break
        end
    end
    ObjSet("attic_hint_timer", {time = 6, playing = true})
end

function public.Start()
    RestoreProgress()
    ModLoad("assets/shared/pointer")
    pointer.Use()
    ModLoad("assets/shared/pause")
    pause.Use()
    UpdateCursor()

    for _, name in ipairs(ITEMS) do
        ObjSet(name, {event_mdown = private.OnItemDown, event_menter = private.OnPointerEnter,
                      event_mleave = private.OnPointerLeave})
    end
    ObjSet("attic_key", {event_startdrag = private.OnKeyStartDrag, event_dragdrop = private.OnKeyDrop,
                         event_mup = private.OnKeyClicked,
                         event_drag = private.OnKeyDrag, event_menter = private.OnPointerEnter,
                         event_mleave = private.OnPointerLeave})
    ObjSet("attic_lock", {event_menter_drag = private.OnLockEnterDrag, event_mleave_drag = private.OnLockLeaveDrag,
                          event_menter = private.OnPointerEnter, event_mleave = private.OnPointerLeave})

    -- The lantern flickers, the windmill turns, carrying its spark on one sail,
    -- and the owl sits looking about.
    AnimPlay("attic_lantern", private.lockOpen and "out" or "burn", "")
    AnimPlay("attic_windmill", "turn", "")
    AnimAttachChildToObj("attic_windmill", "attic_windmill_spark", "sail_a")
    AnimPlay("attic_owl", "idle", "")
    ObjSet("owl_body", {event_mdown = private.OnOwlDown, event_menter = private.OnPointerEnter,
                        event_mleave = private.OnPointerLeave})

    ObjCreate("attic_hint_timer", "timer")
    ObjAttach("attic_hint_timer", "attic_scene")
    ObjSet("attic_hint_timer", {time = 6, playing = true, endtrig = private.OnHintTimer})

    ObjAttach("attic_scene", "vg_level_internal")
    SndPlay("assets/sounds/ambience", "env", true, false, 2)
    Greet()
    UpdateCounter()
    -- The level takes clicks once its loading screen has gone (0.4 s).
    ObjCreate("attic_ready_timer", "timer")
    ObjAttach("attic_ready_timer", "attic_scene")
    ObjSet("attic_ready_timer", {time = 0.45, playing = true, endtrig = function() DbgTrace("attic ready") end})
end
