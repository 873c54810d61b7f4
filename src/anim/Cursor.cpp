#include "anim/Cursor.h"

#include "anim/Animation.h"
#include "assets/FileManager.h"
#include "foundation/Log.h"
#include "render/Render.h"
#include "scene/Sprite.h"

namespace {
vk_Cursor* g_cursor = nullptr;

bool FileExists(const std::string& path) {
    const vk_FileManager* files = GetFileManager();
    return files && files->Exists(path) == vk_FileStatus::Ok;
}
}  // namespace

vk_Cursor* GetCursor() { return g_cursor; }

vk_Cursor::vk_Cursor() { g_cursor = this; }

vk_Cursor::~vk_Cursor() {
    shapes.clear();
    if (g_cursor == this) g_cursor = nullptr;
}

void vk_Cursor::Load(const std::string& name, int32_t) {
    Shape shape;
    // A name with both files is an animation.
    if (FileExists(name + ".xml")) {
        shape.animated = true;
        auto animation = std::make_unique<vk_Animation>();
        animation->SetRes(name);
        StartTree(animation.get());
        if (vk_AnimImpl* impl = animation->GetImpl()) {
            impl->Play("DoAnim", {});
            animation->RebindChildren();
        }
        shape.object = std::move(animation);
    } else if (FileExists(name + ".png")) {
        auto sprite = std::make_unique<vk_Sprite>();
        sprite->SetRes(name);
        StartTree(sprite.get());
        shape.object = std::move(sprite);
    } else {
        LogMessage("Error: cursor %s not found: there is neither %s.xml nor %s.png.", name.c_str(), name.c_str(), name.c_str());
    }
    // Appended also when empty: the index is always the load order.
    shapes.push_back(std::move(shape));
}

void vk_Cursor::SetShape(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(shapes.size()) || index == current) return;
    current = index;
}

void vk_Cursor::SetPos(int32_t x, int32_t y) {
    position.x = static_cast<float>(x);
    position.y = static_cast<float>(y);
    outside = false;
}

const vk_Cursor::Shape* vk_Cursor::CurrentShape() const {
    if (current < 0 || current >= static_cast<int32_t>(shapes.size())) return nullptr;
    return &shapes[static_cast<size_t>(current)];
}

void vk_Cursor::Process(const vk_FrameTime& frameTime) {
    const Shape* shape = CurrentShape();
    // Pictures have nothing to advance; a shape not shown stays where it stopped.
    if (!shape || useSystemCursor || !shape->animated || !shape->object) return;
    shape->object->Process(frameTime);
}

void vk_Cursor::Draw(vk_Render& render) {
    const Shape* shape = CurrentShape();
    if (!shape || useSystemCursor || outside || !shape->object) return;
    render.BeginDraw();
    vk_DrawState state;
    state.matrix = vk_Matrix::Translation(position.x, position.y, position.z);
    shape->object->Draw(render, state);
    // Flushes the batch: the pointer is on screen before the frame ends.
    render.EndDraw();
}

// ---- on a window system -------------------------------------------------------

vk_Cursor_Impl::vk_Cursor_Impl(vk_SystemPointers* pointers) : systemPointers(pointers) {}

vk_Cursor_Impl::~vk_Cursor_Impl() { systemCursors.clear(); }

void vk_Cursor_Impl::Load(const std::string& name, int32_t systemId) {
    vk_Cursor::Load(name, systemId);
    systemCursors.push_back(StandardPointer(systemId));
}

vk_SystemPointer vk_Cursor_Impl::StandardPointer(int32_t systemId) const {
    if (!systemPointers || systemId < 1 || systemId > vk_systemPointerKindCount) return nullptr;
    return systemPointers->LoadStandard(static_cast<vk_SystemPointerKind>(systemId - 1));
}

void vk_Cursor_Impl::SetShape(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(shapes.size()) || index == current) return;
    vk_Cursor::SetShape(index);
    if (!useSystemCursor) {
        ShowGamesOwnOrSystemPointer();
        return;
    }
    // A shape without a system pointer leaves the one shown as it is.
    if (static_cast<size_t>(index) < systemCursors.size() && systemCursors[static_cast<size_t>(index)])
        ShowPointer(systemCursors[static_cast<size_t>(index)]);
}

void vk_Cursor_Impl::SetPos(int32_t x, int32_t y) {
    vk_Cursor::SetPos(x, y);
    if (!useSystemCursor) {
        ShowGamesOwnOrSystemPointer();
        return;
    }
    if (current < 0 || current >= static_cast<int32_t>(systemCursors.size()) || !systemPointers) return;
    const vk_SystemPointer wanted = systemCursors[static_cast<size_t>(current)];
    if (systemPointers->GetShown() != wanted) ShowPointer(wanted);
}

void vk_Cursor_Impl::ShowGamesOwnOrSystemPointer() {
    // While the game draws its own pointer, every pointer event hides the
    // system's again, so it never shows over the window. Until a shape that
    // can be drawn is in use (none loaded yet, as in an intro or a menu, or
    // one whose files are missing) the player would see no pointer at all:
    // the system's stays up instead.
    const Shape* shape = CurrentShape();
    if (shape && shape->object) {
        ShowPointer(nullptr);
        return;
    }
    if (systemPointers && !systemPointers->GetShown())
        ShowPointer(systemPointers->LoadStandard(vk_SystemPointerKind::Arrow));
}
