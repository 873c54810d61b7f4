// Questions scripts ask about the game: the edition, values of the
// configuration, the application's layout and the sound device. What only the
// game application knows is asked through its requests, so every function
// answers (with defaults) without one.

#include "anim/Cursor.h"
#include "foundation/Config.h"
#include "foundation/Matrix.h"
#include "foundation/Mediator.h"
#include "foundation/Messages.h"
#include "game/Edition.h"
#include "game/GameScriptApi.h"
#include "media/AudioLibrary.h"
#include "scene/Scene.h"

namespace {

using namespace vk_ScriptArgs;
using Results = vk_DataArray;

// Returns an empty text when there is no config, or when the path is unset and the empty default
// applies.
std::string ConfigText(const char* path) {
    const vk_Config* config = GetConfig();
    return config ? config->GetString(path, "") : std::string();
}

// The fallback comes from the script and is returned when there is no config or the path is
// absent.
int32_t ConfigInt(const std::string& path, int32_t fallback) {
    const vk_Config* config = GetConfig();
    return config ? config->GetInt(path, fallback) : fallback;
}

void GetUrl(Args&, int32_t, Results& results) { results.PushValue(ConfigText("publisher_settings.url")); }
void GetGuideUrl(Args&, int32_t, Results& results) { results.PushValue(ConfigText("publisher_settings.guide_url")); }

// Reads a key built from the first argument. ConfigGetHintTime("intro", 30) reads
// interface_settings.hint_time.intro and returns 30 when that key is absent.
void ConfigGetHintTime(Args& args, int32_t, Results& results) {
    results.PushValue(ConfigInt("interface_settings.hint_time." + Text(args, 0), Int(args, 1)));
}

void ConfigGetSkipTime(Args& args, int32_t, Results& results) {
    results.PushValue(ConfigInt("interface_settings.skip_time." + Text(args, 0), Int(args, 1)));
}

void ConfigGetInventorySize(Args& args, int32_t, Results& results) {
    results.PushValue(ConfigInt("interface_settings.inventory_size", Int(args, 0)));
}

void ConfigGetProjectVersion(Args&, int32_t, Results& results) {
    results.PushValue(ConfigText("version.currentVersion"));
}

// Asks the application; the reply is empty without one.
vk_DataTable Ask(const vk_MessageId& request) {
    // The reply table is also the request payload. The application fills it during Send, so its
    // keys are read only after the call returns.
    vk_DataTable reply;
    if (vk_Mediator* mediator = GetMediator()) mediator->Send(request, &reply);
    return reply;
}

void IsForceFullscreen(Args&, int32_t, Results& results) {
    bool force = false;
    Ask(msg::Request_Application_IsForceFullscreen).GetValue("result", force);
    results.PushValue(force);
}

void GetAppWidth(Args&, int32_t, Results& results) {
    int32_t width = 0;
    // The request keeps the catalogue's spelling of its name.
    Ask(msg::Request_Application_GetWidht).GetValue("width", width);
    results.PushValue(width);
}

// The application's matrix from game to window coordinates: its reply's
// "matrix", sixteen numbers row by row; identity when there is no such reply.
vk_Matrix ApplicationMatrix() {
    const vk_DataTable reply = Ask(msg::Request_Application_GetMatrix);
    const vk_Data* found = reply.Find("matrix");
    const vk_DataArray* numbers = found ? found->AsArray() : nullptr;
    vk_Matrix matrix;
    // Any count other than exactly 16 elements leaves the default matrix.
    if (!numbers || numbers->Count() != 16) return matrix;
    // Element i goes to row i / 4, column i % 4; element 13, for example, lands in m[3][1].
    for (uint32_t index = 0; index < 16; ++index) matrix.m[index / 4][index % 4] = numbers->At(index)->GetFloat();
    return matrix;
}

// {x, y}: the translation of `world` seen from `reference`.
void PushPosition(const vk_Matrix& world, const vk_Matrix& reference, Results& results) {
    vk_Matrix inverse;
    reference.Invert(inverse);
    // Multiplying world by the inverse of reference expresses world in reference's frame. Row 3
    // then holds the translation, so the pushed x and y are the origin relative to the reference.
    const vk_Matrix relative = world * inverse;
    vk_DataArray* position = results.PushArray();
    position->PushValue(relative.m[3][0]);
    position->PushValue(relative.m[3][1]);
}

// With no object the result is an empty array. An empty second argument measures from the
// application matrix. A named reference that is not found leaves the default matrix, so the plain
// world position is returned.
void GetObjPosByObj(Args& args, int32_t, Results& results) {
    vk_Object* object = Object(args, 0);
    const std::string referenceName = Text(args, 1);
    if (!object) {
        results.PushArray();
        return;
    }
    vk_Matrix reference;
    if (referenceName.empty())
        reference = ApplicationMatrix();
    else if (vk_Object* referenceObject = Object(args, 1))
        reference = referenceObject->GetWorldMatrix();
    PushPosition(object->GetWorldMatrix(), reference, results);
}

void GetGameCursorPos(Args&, int32_t, Results& results) {
    const vk_Cursor* cursor = GetCursor();
    // Without a cursor the default position is used.
    const vk_CursorPosition at = cursor ? cursor->GetPosition() : vk_CursorPosition();
    // The cursor point becomes a translation, so it passes through the inverse of the application
    // matrix just as object positions do.
    PushPosition(vk_Matrix::Translation(at.x, at.y), ApplicationMatrix(), results);
}

// Also true when there is no audio library at all.
void IsNoSoundDevice(Args&, int32_t, Results& results) {
    const vk_AudioLibrary* audio = GetAudioLibrary();
    results.PushValue(!audio || !audio->HasOutputDevice());
}

void IsEditor(Args&, int32_t, Results& results) { results.PushValue(false); }

// The five edition questions each answer one field of GetEdition().
void IsCollectorsEdition(Args&, int32_t, Results& results) { results.PushValue(GetEdition().collectors); }
void IsDemoEdition(Args&, int32_t, Results& results) { results.PushValue(GetEdition().demo); }
void IsSurveyEdition(Args&, int32_t, Results& results) { results.PushValue(GetEdition().survey); }
void IsCheater(Args&, int32_t, Results& results) { results.PushValue(GetEdition().cheater); }
void IsStreaming(Args&, int32_t, Results& results) { results.PushValue(GetEdition().streaming); }

constexpr vk_ScriptApiEntry functions[] = {
    {"GetUrl", GetUrl},
    {"GetGuideUrl", GetGuideUrl},
    {"ConfigGetHintTime", ConfigGetHintTime},
    {"ConfigGetSkipTime", ConfigGetSkipTime},
    {"ConfigGetInventorySize", ConfigGetInventorySize},
    {"ConfigGetProjectVersion", ConfigGetProjectVersion},
    {"IsForceFullscreen", IsForceFullscreen},
    {"GetAppWidth", GetAppWidth},
    {"GetObjPosByObj", GetObjPosByObj},
    {"GetGameCursorPos", GetGameCursorPos},
    {"IsNoSoundDevice", IsNoSoundDevice},
    {"IsEditor", IsEditor},
    {"IsCollectorsEdition", IsCollectorsEdition},
    {"IsDemoEdition", IsDemoEdition},
    {"IsSurveyEdition", IsSurveyEdition},
    {"IsCheater", IsCheater},
    {"IsStreaming", IsStreaming},
};

}  // namespace

vk_ScriptApiFamily vg_QueryFunctions() { return functions; }
