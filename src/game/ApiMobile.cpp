// Functions of the mobile builds. Game scripts shared with those builds call
// them; on the desktop they answer fixed values or do nothing.

#include "engine/Varnok.h"
#include "foundation/Mediator.h"
#include "foundation/Messages.h"
#include "game/GameScriptApi.h"

namespace {

using namespace vk_ScriptArgs;
using Results = vk_DataArray;

// Shared by every entry below that only has to accept the call; the script gets no result.
void Nothing(Args&, int32_t, Results&) {}
// Echoes the first argument back as an integer, so a script calling iOS_IsRated(1) gets 1.
void FirstArgument(Args& args, int32_t, Results& results) { results.PushValue(Int(args, 0)); }
void IsGameFinderInstalled(Args&, int32_t, Results& results) { results.PushValue(0); }
void GetLang(Args&, int32_t, Results& results) { results.PushValue("en"); }
void No(Args&, int32_t, Results& results) { results.PushValue(false); }
void ObbInit(Args&, int32_t, Results& results) { results.PushValue("ready"); }

// Sends the update message with an empty payload; without a mediator the call does nothing.
void PerformUpdate(Args&, int32_t, Results&) {
    vk_DataTable payload;
    if (vk_Mediator* mediator = GetMediator()) mediator->Send(msg::Event_Ostra_Version_Check_Perform_Update, &payload);
}

// Always returns a table {w, h} holding the facade's width and height. Both are 0 when there is no
// facade.
void GetScreenSize(Args&, int32_t, Results& results) {
    const Varnok* facade = GetVarnok();
    vk_DataTable* size = results.PushTable();
    size->SetValue("w", facade ? facade->GetWidth() : 0);
    size->SetValue("h", facade ? facade->GetHeight() : 0);
}

// Script name to handler. Several names share one handler, and the family returned below covers
// this whole array.
constexpr vk_ScriptApiEntry functions[] = {
    {"iOS_iSplashPressed", Nothing},
    {"iOS_TellFriendPressed", Nothing},
    {"iOS_MoreGamesPressed", Nothing},
    {"iOS_RateItPressed", Nothing},
    {"iOS_Terms", Nothing},
    {"iOS_Policy", Nothing},
    {"iOS_Support", Nothing},
    {"iOS_RateMe", Nothing},
    {"iOS_RegisterGameplay", Nothing},
    {"iOS_ManageAds", Nothing},
    {"iOS_LogEvents", Nothing},
    {"iOS_EnableMultiTouch", Nothing},
    {"iOS_InstallGameFinder", Nothing},
    {"OpenAppStore", Nothing},
    {"iOS_IsiSplashPressed", FirstArgument},
    {"iOS_IsRated", FirstArgument},
    {"iOS_IsGameFinderInstalled", IsGameFinderInstalled},
    {"iOS_GetLang", GetLang},
    {"PerformUpdate", PerformUpdate},
    {"GetScreenSize", GetScreenSize},
    {"IsIpad", No},
    {"IsIphone", No},
    {"ObbInit", ObbInit},
};

}  // namespace

vk_ScriptApiFamily vg_MobileFunctions() { return functions; }
