-- The main menu. "Continue" takes the current player back where they left
-- off, or starts their game again once they have finished it; "New game"
-- asks the new player's name (Enter makes the player and starts in the
-- attic); the players, the settings and the strategy guide are rows on a
-- panel, each row a click.

local BUTTONS = {"continue", "new_game", "profiles", "settings", "guide", "quit"}
local GUIDE = "assets/guide/guide.xml"

private.rows = {}
private.slot = 0
private.page = 1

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
    private.slot = 0
end

-- One row of the panel: a text, a click.
local function AddRow(key, param, handler)
    local name = "menu_row_" .. (#private.rows + 1)
    ObjCreate(name, "text")
    ObjSet(name, {res = "assets/fonts/dejavu", fontsize = 24, align = 1, align_v = 1, pos_x = 512,
                  pos_y = 310 + 46 * private.slot, text = key, param0 = param or "",
                  fontcolor_r = 1, fontcolor_g = 0.92, fontcolor_b = 0.75, maxwidth = 520})
    if handler then ObjSet(name, {event_mdown = handler}) else ObjSet(name, {input = false}) end
    ObjAttach(name, "menu_rows")
    table.insert(private.rows, name)
    private.slot = private.slot + 1
end

-- The name field stands in the row below the prompt; it hears the keyboard
-- only while it shows.
local function ShowNameField(show)
    ObjSet("menu_name_field", {visible = show, input = show})
    if show then private.slot = private.slot + 1 end
end

local function ShowPanel(screen)
    ClearRows()
    private.screen = screen
    ShowButtons(screen == "main")
    ObjSet("menu_panel", {visible = screen ~= "main"})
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

local function StepVolume(channel)
    local volume = GetSoundVolume(channel) + 0.1
    if volume > 1.001 then volume = 0 end
    SetSoundVolume(channel, volume)
    SaveSettings()
    DbgTrace("volume " .. channel .. " " .. Percent(channel))
    ShowPanel("settings")
end

function private.SettingsRows()
    AddRow("settings_sfx", Percent("sfx"), function() StepVolume("sfx") end)
    AddRow("settings_env", Percent("env"), function() StepVolume("env") end)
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
            table.insert(pages, {header = chapter.header or "", text = page.text or ""})
        end
    end
    return pages
end

function private.GuideRows()
    local pages = GuidePages()
    if #pages == 0 then return end
    if private.page > #pages then private.page = 1 end
    local page = pages[private.page]
    AddRow("guide_page", page.header, nil)
    for line in string.gmatch(page.text .. "&nl&", "(.-)&nl&") do AddRow("guide_page", line, nil) end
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
    LoadPlayer()
    for _, button in ipairs(BUTTONS) do
        local name = "menu_button_" .. button
        ObjSet(name, {event_mdown = ACTIONS[button],
                      event_menter = function() ObjSet(name, {res = "assets/pictures/button_hover"}) end,
                      event_mleave = function() ObjSet(name, {res = "assets/pictures/button"}) end})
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
