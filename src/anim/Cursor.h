#pragma once
// The game's own mouse pointer: shapes loaded by scripts (a picture or an
// animation each, plus the system pointer that stands in for it when the
// player prefers the system's), the shape in use and where the pointer is.
// The shapes belong to no scene tree: the cursor advances the one in use
// once per frame and draws it last, over everything else.
//
// It lives in the anim layer because its shapes are sprites and animations.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Types.h"

class vk_Object;
class vk_Render;

// The standard pointers of the window system, in the order of the ids that
// scripts give (id = kind + 1; id 0 and unknown ids mean no pointer).
enum class vk_SystemPointerKind : int32_t {
    AppStarting,  // arrow with hourglass
    Arrow,
    Crosshair,
    Hand,
    Help,        // arrow with question mark
    IBeam,
    Icon,
    NotAllowed,  // slashed circle
    Size,        // four-pointed arrow, old form
    SizeAll,
    SizeNESW,
    SizeNS,
    SizeWE,
    UpArrow,
    Wait,  // hourglass
};
inline constexpr int32_t vk_systemPointerKindCount = 15;

// A pointer handle of the window system: shared, made once and never
// released by its users. Null stands for no pointer (hidden).
using vk_SystemPointer = const void*;

// What the cursor needs of the window system's pointers.
class vk_SystemPointers {
public:
    virtual ~vk_SystemPointers() = default;
    // The standard pointer of the kind; null when the platform has none.
    virtual vk_SystemPointer LoadStandard(vk_SystemPointerKind kind) = 0;
    // Shows `pointer` over the window; null hides the pointer.
    virtual void Show(vk_SystemPointer pointer) = 0;
    // The pointer shown now; null while it is hidden. A pointer that is not
    // one of the standard ones answers a handle that equals none of them.
    virtual vk_SystemPointer GetShown() const = 0;
};

struct vk_CursorPosition {
    float x = 0.0f;  // logical pixels
    float y = 0.0f;
    float z = 0.0f;  // stays 0
};

class vk_Cursor {
public:
    struct Shape {
        bool animated = false;
        std::unique_ptr<vk_Object> object;  // null when the shape's files were missing
    };

    // The new cursor becomes the one GetCursor() answers until it is destroyed.
    vk_Cursor();
    virtual ~vk_Cursor();
    vk_Cursor(const vk_Cursor&) = delete;
    vk_Cursor& operator=(const vk_Cursor&) = delete;

    // Appends a shape: an animation when name + ".xml" exists, else a picture
    // when name + ".png" does, else an empty entry, so that the load order is
    // always the index. `systemId` names the pointer shown for it in system mode.
    virtual void Load(const std::string& name, int32_t systemId);
    // Selects a loaded shape; an index out of range or already in use changes nothing.
    virtual void SetShape(int32_t index);
    virtual void SetPos(int32_t x, int32_t y);

    // Stored only: what the system shows changes at the next SetShape or SetPos.
    void SetSystemCursor(bool flag) { useSystemCursor = flag; }
    bool IsSystemCursor() const { return useSystemCursor; }
    void MarkOutside() { outside = true; }
    bool IsOutside() const { return outside; }
    vk_CursorPosition GetPosition() const { return position; }
    int32_t GetCurrent() const { return current; }
    const std::vector<Shape>& GetShapes() const { return shapes; }
    // Advances the animated shape in use (once per frame).
    void Process(const vk_FrameTime& frameTime);
    // Draws the shape in use at the pointer, unless the pointer is outside or
    // the system pointer is preferred.
    void Draw(vk_Render& render);

protected:
    // The entry in use, when `current` names one.
    const Shape* CurrentShape() const;

    vk_CursorPosition position;
    int32_t current = -1;
    bool useSystemCursor = false;
    bool outside = true;  // nothing is drawn before the first pointer position arrives
    std::vector<Shape> shapes;
};

// The cursor on a window system: every shape also names a system pointer.
class vk_Cursor_Impl : public vk_Cursor {
public:
    // `pointers` may be null (a platform without them): system mode then only
    // stops the drawn pointer.
    explicit vk_Cursor_Impl(vk_SystemPointers* pointers);
    ~vk_Cursor_Impl() override;

    void Load(const std::string& name, int32_t systemId) override;
    void SetShape(int32_t index) override;
    void SetPos(int32_t x, int32_t y) override;

    // The system pointer of each shape, in shape order.
    const std::vector<vk_SystemPointer>& GetSystemCursors() const { return systemCursors; }

private:
    vk_SystemPointer StandardPointer(int32_t systemId) const;
    // Outside system mode: hides the system pointer while a drawn shape is in
    // use, otherwise makes sure one shows.
    void ShowGamesOwnOrSystemPointer();
    void ShowPointer(vk_SystemPointer pointer) {
        if (systemPointers) systemPointers->Show(pointer);
    }

    vk_SystemPointers* systemPointers;
    std::vector<vk_SystemPointer> systemCursors;
};

// The newest live cursor, or null outside its lifetime.
vk_Cursor* GetCursor();
