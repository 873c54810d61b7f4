// Animations. The functions of the animation objects' predecessors are kept
// so that content calling them loads: each says it is deprecated and does
// nothing.

#include "foundation/Log.h"
#include "script/ScriptApi.h"

namespace {

using Args = vk_DataArray;
using Results = vk_DataArray;

template <const char* name>
void Deprecated(Args&, int32_t, Results&) {
    LogMessage("Warning: %s is deprecated!", name);
}

constexpr char flashAnmPlay[] = "FlashAnmPlay";
constexpr char flashAnmStop[] = "FlashAnmStop";
constexpr char flashAnmPause[] = "FlashAnmPause";
constexpr char flashAnmAttachChildToObj[] = "FlashAnmAttachChildToObj";
constexpr char complexAnmPlay[] = "ComplexAnmPlay";
constexpr char complexAnmStop[] = "ComplexAnmStop";
constexpr char complexAnmPause[] = "ComplexAnmPause";

constexpr vk_ScriptApiEntry functions[] = {
    {flashAnmPlay, Deprecated<flashAnmPlay>},
    {flashAnmStop, Deprecated<flashAnmStop>},
    {flashAnmPause, Deprecated<flashAnmPause>},
    {flashAnmAttachChildToObj, Deprecated<flashAnmAttachChildToObj>},
    {complexAnmPlay, Deprecated<complexAnmPlay>},
    {complexAnmStop, Deprecated<complexAnmStop>},
    {complexAnmPause, Deprecated<complexAnmPause>},
};

}  // namespace

vk_ScriptApiFamily vk_AnimationFunctions() { return functions; }
