// Animations. The functions of the animation objects' predecessors are kept
// so that content calling them loads: each says it is deprecated and does
// nothing.

#include "script/ScriptApi.h"

namespace {

constexpr vk_ScriptApiEntry functions[] = {
    {"FlashAnmPlay", nullptr},
    {"FlashAnmStop", nullptr},
    {"FlashAnmPause", nullptr},
    {"FlashAnmAttachChildToObj", nullptr},
    {"ComplexAnmPlay", nullptr},
    {"ComplexAnmStop", nullptr},
    {"ComplexAnmPause", nullptr},
};

}  // namespace

vk_ScriptApiFamily vk_AnimationFunctions() { return functions; }
