-- The game's own pointer, from the first frame of every level: the shapes are
-- loaded once for the whole game (the cursor keeps them from level to level)
-- and each level starts with the arrow. Levels switch shapes with SetCursor.

public.ARROW, public.HAND, public.BUSY = 0, 1, 2

-- Loads the shapes unless an earlier level did (this module's tables are made
-- again at every load, so the mark is a global) and shows the arrow.
function public.Use()
    if not pointer_shapes_loaded then
        CursorLoad("assets/pictures/cursor_arrow", 2)
        CursorLoad("assets/pictures/cursor_hand", 4)
        CursorLoad("assets/pictures/cursor_busy", 4)
        pointer_shapes_loaded = true
    end
    SetCursor(public.ARROW)
end
