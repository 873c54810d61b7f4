-- The intro clip: its subtitle is shown while the clip says so, and at its
-- end, or at a click on it, the main menu follows.

private.leaving = false

-- The clip announces its subtitles; the text is the string table's.
function private.OnSubtitles(message, params)
    if params.show == true then
        ObjSet("intro_subtitle", {text = params.text_id, alp = 1})
        DbgTrace("subtitle " .. params.text_id)
    else
        ObjSet("intro_subtitle", {alp = 0})
    end
end

function private.Leave()
    if private.leaving then return end
    private.leaving = true
    MsgUnsubscribe("Command_ShowSubtitles", private.OnSubtitles)
    DbgTrace("intro over")
    SwitchLevel("assets/levels/menu", "menu.Start()")
end

function public.Start()
    ModLoad("assets/shared/pointer")
    pointer.Use()
    MsgSubscribe("Command_ShowSubtitles", private.OnSubtitles)
    ObjAttach("intro_scene", "vg_level_internal")
    ObjSet("intro_clip", {event_mdown = private.Leave})
    VidPlay("intro_clip", private.Leave)
    DbgTrace("intro playing")
end
