-- The loading screen: nothing to set up; the level shows and fades it.
function public.Init()
end
