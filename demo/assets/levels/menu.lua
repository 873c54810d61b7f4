-- The main menu. "Continue" takes the current player back where they left
-- off, or starts their game again once they have finished it; "New game"
-- asks the new player's name (Enter makes the player and starts in the
-- attic); the players, the settings and the strategy guide are rows on a
-- panel, each row a click.

local BUTTONS = {"continue", "new_game", "profiles", "settings", "guide", "quit"}
local GUIDE = "assets/guide/guide.xml"

private.rows = {}
private.y = 0      -- where the next row of the panel goes
private.page = 1

-- The panel's rows start here and stand at least this far apart; a row whose
-- text wraps onto more lines takes the room it needs.
local ROWS_TOP, ROW_PITCH = 310, 46

local function HasPlayer()
    local name = GetCurrentProfile()
    return name ~= "vg_noprofiles" and name ~= "vg_error" and name ~= ""
end

local function HasProgress() return HasPlayer() and vg_global.level ~= nil end
local function HasFinished() return HasProgress() and vg_global.finished == true end

local function ShowPlayer()
    if HasPlayer() then
        local key = "menu_player"
        if HasFinished() then key = "menu_player_finished" end
        ObjSet("menu_player", {text = key, param0 = GetCurrentProfile()})
    else
        ObjSet("menu_player", {text = "menu_no_player"})
    end
end

-- The current player's progress, or a fresh start when there is none.
local function LoadPlayer()
    vg_global = {}
    if HasPlayer() then LoadCurrentProfile() end
end

local function ShowButtons(show)
    for _, button in ipairs(BUTTONS) do
        local shown = show and (button ~= "continue" or HasProgress())
        ObjSet("menu_button_" .. button, {visible = shown, input = shown})
    end
    local continue = "menu_continue"
    if HasFinished() then continue = "menu_start_again" end
    ObjSet("menu_button_continue_text", {text = continue})
end

local function ClearRows()
    for _, name in ipairs(private.rows) do ObjDelete(name) end
    private.rows = {}
    private.y = ROWS_TOP
end

local function NewRowObject(kind)
    local name = "menu_row_" .. (#private.rows + 1)
    ObjCreate(name, kind)
    table.insert(private.rows, name)
    return name
end

-- A text on the panel at (x, y), clicked or not; its name.
local function PanelText(key, param, handler, x, y, size)
    local name = NewRowObject("text")
    ObjSet(name, {res = "assets/fonts/dejavu", fontsize = size or 24, align = 1, align_v = 1, pos_x = x,
                  pos_y = y, text = key, param0 = param or "",
                  fontcolor_r = 1, fontcolor_g = 0.92, fontcolor_b = 0.75, maxwidth = 520})
    if handler then ObjSet(name, {event_mdown = handler}) else ObjSet(name, {input = false}) end
    ObjAttach(name, "menu_rows")
    return name
end

-- One row of the panel: a text, a click. A text that wraps onto more lines
-- moves down so that its first line stands where a row's line does, and the
-- rows after it make room for its other lines.
local function AddRow(key, param, handler, size, spacing)
    local y = private.y
    local name = PanelText(key, param, handler, 512, y, size)
    if spacing then ObjSet(name, {linespacing = spacing}) end
    local extra = (ObjGet(name).draw_height or 0) - (size or 24) * 1.5
    if extra > 4 then
        ObjSet(name, {pos_y = y + extra / 2})
        private.y = y + ROW_PITCH + extra
    else
        private.y = y + ROW_PITCH
    end
    return name
end

-- The name field stands in the row below the prompt; it hears the keyboard
-- only while it shows.
local function ShowNameField(show)
    ObjSet("menu_name_field", {visible = show, input = show})
    if show then private.y = private.y + ROW_PITCH end
end

local function ShowPanel(screen)
    ClearRows()
    SetCursor(pointer.ARROW)  -- the button under the pointer may have gone
    private.screen = screen
    ShowButtons(screen == "main")
    -- The guide's page, with its picture, needs a taller panel than the others.
    local guide = screen == "guide"
    ObjSet("menu_panel", {visible = screen ~= "main", scale_y = guide and 1.25 or 1, pos_y = guide and 486 or 470})
    ShowPlayer()
    if screen ~= "main" then DbgTrace("menu " .. screen) end
    if screen == "settings" then private.SettingsRows()
    elseif screen == "profiles" then private.ProfileRows()
    elseif screen == "guide" then private.GuideRows()
    elseif screen == "name" then AddRow("menu_name_prompt", nil, nil) end
    ShowNameField(screen == "name")
    if screen ~= "main" then AddRow("menu_back", nil, function() ShowPanel("main") end) end
end

-- ---- settings: each click steps a setting, which is saved at once --------

local function Percent(channel) return tostring(math.floor(GetSoundVolume(channel) * 100 + 0.5)) end
local function OnOff(flag) if flag then return "%on%" else return "%off%" end end

-- A volume steps by a tenth, up or down, and stays between 0 and 100 %.
local function StepVolume(channel, step)
    local volume = math.floor((GetSoundVolume(channel) + step) * 10 + 0.5) / 10
    SetSoundVolume(channel, math.max(0, math.min(1, volume)))
    SaveSettings()
    DbgTrace("volume " .. channel .. " " .. Percent(channel))
    ShowPanel("settings")
end

-- A volume's row: a click on the row turns it up, and "-" and "+" at its ends
-- turn it down and up.
local function VolumeRow(key, channel)
    local y = private.y
    AddRow(key, Percent(channel), function() StepVolume(channel, 0.1) end)
    PanelText("settings_down", nil, function() StepVolume(channel, -0.1) end, 512 - 230, y, 30)
    PanelText("settings_up", nil, function() StepVolume(channel, 0.1) end, 512 + 230, y, 30)
end

function private.SettingsRows()
    VolumeRow("settings_sfx", "sfx")
    VolumeRow("settings_env", "env")
    AddRow("settings_fullscreen", OnOff(GetFullScreen()), function()
        SetFullScreen(not GetFullScreen())
        DbgTrace("full screen asked")
        ShowPanel("settings")
    end)
    AddRow("settings_gamma", string.format("%.1f", GetGamma()), function()
        local gamma = GetGamma() + 0.2
        if gamma > 1.41 then gamma = 0.8 end
        SetGamma(gamma)
        SaveSettings()
        DbgTrace(string.format("gamma %.1f", gamma))
        ShowPanel("settings")
    end)
    AddRow("settings_syscursor", OnOff(GetSysCursor()), function()
        SetSysCursor(not GetSysCursor())
        SaveSettings()
        DbgTrace("system pointer " .. tostring(GetSysCursor()))
        ShowPanel("settings")
    end)
end

-- ---- players ---------------------------------------------------------------

function private.ProfileRows()
    for _, name in ipairs(GetProfileList()) do
        local key = "player_row"
        if name == GetCurrentProfile() then key = "player_current" end
        AddRow(key, name, function()
            SetCurrentProfile(name)
            LoadPlayer()
            SaveProfiles()
            DbgTrace("player " .. name)
            ShowPanel("profiles")
        end)
    end
end

-- ---- the strategy guide: one page at a time --------------------------------

local function GuidePages()
    local guide = GetStrategyGuide(GUIDE)
    local pages = {}
    if not guide then return pages end
    for _, chapter in ipairs(guide.chapters or {}) do
        for _, page in ipairs(chapter.pages or {}) do
            table.insert(pages, {header = chapter.header or "", text = page.text or "", images = page.images or {}})
        end
    end
    return pages
end

-- A guide page's picture, a small copy of the room, below its heading.
local GUIDE_PICTURE_WIDTH, GUIDE_PICTURE_HEIGHT = 224, 168

local function AddPicture(src)
    local name = NewRowObject("spr")
    local scale = GUIDE_PICTURE_WIDTH / 1024
    ObjSet(name, {res = src, pos_x = 512, pos_y = private.y - ROW_PITCH / 2 + GUIDE_PICTURE_HEIGHT / 2,
                  scale_x = scale, scale_y = scale, input = false})
    ObjAttach(name, "menu_rows")
    private.y = private.y + GUIDE_PICTURE_HEIGHT + 6
    DbgTrace("guide picture " .. src)
end

function private.GuideRows()
    local pages = GuidePages()
    if #pages == 0 then return end
    if private.page > #pages then private.page = 1 end
    local page = pages[private.page]
    -- The guide's page is taller than the other panels: it starts higher up.
    private.y = ROWS_TOP - 52
    AddRow("guide_page", page.header, nil)
    table.sort(page.images, function(a, b) return (a.position or 0) < (b.position or 0) end)
    for _, image in ipairs(page.images) do AddPicture(image.src) end
    for line in string.gmatch(page.text .. "&nl&", "(.-)&nl&") do AddRow("guide_page", line, nil, 20, 1.35) end
    AddRow("guide_next", nil, function()
        private.page = private.page + 1
        DbgTrace("guide page " .. private.page)
        ShowPanel("guide")
    end)
end

-- ---- the buttons -----------------------------------------------------------

local function Play(level)
    DbgTrace("play " .. level)
    SwitchLevel("assets/levels/" .. level, level .. ".Start()")
end

-- A finished game starts again in the attic: the player keeps their name,
-- their progress (and play time) begins anew.
function private.OnContinue()
    if HasFinished() then
        vg_global = {level = "attic"}
        SaveProfiles()
        DbgTrace("start again " .. GetCurrentProfile())
    end
    Play(vg_global.level)
end

-- "Player N", the first N no player has taken.
local function InventName()
    local taken = {}
    for _, name in ipairs(GetProfileList()) do taken[name] = true end
    local number = #GetProfileList() + 1
    local name = StringGet("player_name", tostring(number))
    while taken[name] do
        number = number + 1
        name = StringGet("player_name", tostring(number))
    end
    return name
end

-- The name field offers an invented name, which the first key typed replaces.
function private.OnNewGame()
    ShowPanel("name")
    ObjSet("menu_name_field", {text = InventName()})
end

-- Enter in the name field: a new player of that name starts in the attic. An
-- empty name, or one a player has already, leaves the field open.
function private.OnNameEntered()
    local name = string.match(ObjGet("menu_name_field").text or "", "^%s*(.-)%s*$")
    if name == "" then
        DbgTrace("no name given")
        return
    end
    if not AddProfile(name) then
        DbgTrace("name refused " .. name)
        return
    end
    ShowNameField(false)
    SetCurrentProfile(name)
    vg_global = {level = "attic"}
    SaveProfiles()
    DbgTrace("new player " .. name)
    Play("attic")
end

local ACTIONS = {
    continue = private.OnContinue,
    new_game = private.OnNewGame,
    profiles = function() ShowPanel("profiles") end,
    settings = function() ShowPanel("settings") end,
    guide = function() ShowPanel("guide") end,
    quit = function() DbgTrace("quit"); Quit() end,
}

function public.Start()
    ModLoad("assets/shared/pointer")
    pointer.Use()
    LoadPlayer()
    for _, button in ipairs(BUTTONS) do
        local name = "menu_button_" .. button
        ObjSet(name, {event_mdown = ACTIONS[button],
                      event_menter = function()
                          ObjSet(name, {res = "assets/pictures/button_hover"})
                          SetCursor(pointer.HAND)
                      end,
                      event_mleave = function()
                          ObjSet(name, {res = "assets/pictures/button"})
                          SetCursor(pointer.ARROW)
                      end})
    end
    ObjSet("menu_name_field", {trg_enter = private.OnNameEntered})
    ObjAttach("menu_scene", "vg_level_internal")
    ShowPanel("main")
    -- The menu takes clicks once its loading screen has gone (0.4 s).
    local ready = "menu ready"
    if HasProgress() then ready = "menu ready, continue " .. vg_global.level end
    if HasFinished() then ready = "menu ready, " .. StringGet("menu_player_finished", GetCurrentProfile()) end
    ObjCreate("menu_ready_timer", "timer")
    ObjAttach("menu_ready_timer", "menu_scene")
    ObjSet("menu_ready_timer", {time = 0.45, playing = true, endtrig = function() DbgTrace(ready) end})
end
