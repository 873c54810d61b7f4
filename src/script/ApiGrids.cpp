// Grids: vertices, pictures and playback of deformable meshes.

#include "scene/Grid.h"
#include "script/ScriptApi.h"

namespace {

using namespace vk_ScriptArgs;
using Results = vk_DataArray;

void GridSet(Args& args, int32_t, Results&) {
    vk_Grid* grid = ObjectOfKind<vk_Grid>(args);
    // The grid is taken from the call's object argument, the frame from argument 1 and the list
    // from argument 2.
    const vk_Data* list = args.At(2);
    // Without a grid, or without an array at argument 2, the call does nothing.
    if (!grid || !list || !list->AsArray()) return;
    const int32_t frame = Int(args, 1);
    const auto& items = list->AsArray()->items;
    // Pairs of vertex index and property table; an odd trailing element is ignored.
    for (size_t i = 0; i + 1 < items.size(); i += 2)
        if (const vk_DataTable* properties = items[i + 1]->AsTable())
            grid->SetVertex(frame, items[i]->GetInt(), *properties);
}

// Both arguments are optional. When both are present, the frame is chosen before the image is set.
void GridSetImage(Args& args, int32_t, Results&) {
    vk_Grid* grid = ObjectOfKind<vk_Grid>(args);
    if (!grid) return;
    if (args.HasIndex(1)) grid->ShowFrame(Int(args, 1));
    if (args.HasIndex(2)) grid->SetImage(Text(args, 2));
}

void GridPlay(Args& args, int32_t, Results&) {
    if (vk_Grid* grid = ObjectOfKind<vk_Grid>(args)) grid->Play(Handler(args, 1));
}

void GridStop(Args& args, int32_t, Results&) {
    if (vk_Grid* grid = ObjectOfKind<vk_Grid>(args)) grid->StopPlayback();
}

void GridPause(Args& args, int32_t, Results&) {
    // Any value above zero passes true; zero, a negative value or a missing argument passes false.
    if (vk_Grid* grid = ObjectOfKind<vk_Grid>(args)) grid->SetPaused(Int(args, 1) > 0);
}

constexpr vk_ScriptApiEntry functions[] = {
    {"GridSet", GridSet},
    {"GridSetImage", GridSetImage},
    {"GridPlay", GridPlay},
    {"GridStop", GridStop},
    {"GridPause", GridPause},
};

}  // namespace

vk_ScriptApiFamily vk_GridFunctions() { return functions; }
