/*
 * Lists every message id once, so that one list yields both the extern declarations here and the
 * definitions in Messages.cpp. Each entry becomes a global vk_MessageId in namespace msg, named
 * exactly as written, whose constructor registers it under that same text;
 * msg::Event_Level_KeyPressed, for example, is found by Lookup("Event_Level_KeyPressed"). Because
 * operator== compares addresses, code must hold on to these very objects, since another id made
 * with the same name is still a different id.
 */
#pragma once
// The program's static message ids, one per message of the catalogue. The
// misspelt names ("Mesage", "Widht") are the names scripts and content use.

#include "foundation/MessageId.h"

// X is a one-argument macro that each use of the catalogue expands once per entry, in this order.
// Adding an entry here both declares and defines a new id. The registered name comes from the
// entry text, so renaming an entry also changes the name that scripts and content look it up by.
#define VK_MESSAGE_CATALOGUE(X)                  \
    X(Message_Null)                              \
    X(Command_InitializeListener)                \
    X(Command_DestroyListener)                   \
    X(Command_EditorShowLogMesage)               \
    X(Command_ShowSubtitles)                     \
    X(Event_AltEnterToggled)                     \
    X(Event_AltF1)                               \
    X(Command_Application_SwitchLevel)           \
    X(Command_Application_ChangeWidescreen)      \
    X(Request_Application_GetMatrix)             \
    X(Request_Application_GetWidht)              \
    X(Request_Application_IsForceFullscreen)     \
    X(Event_Application_ToggleFullScreen)        \
    X(Event_Application_Closing)                 \
    X(Event_Application_Unpaused)                \
    X(Command_Level_Pause)                       \
    X(Command_Level_SetZoom)                     \
    X(Request_Level_IsLoading)                   \
    X(Request_Level_TryApplyObj)                 \
    X(Event_Level_CheaterSaveScreenshot)         \
    X(Event_Level_ScreenshotSaved)               \
    X(Event_Level_CheatKeyPressed)               \
    X(Event_Cheater_KeyPressed)                  \
    X(Event_Level_KeyPressed)                    \
    X(Command_Pause_Show)                        \
    X(Command_Pause_Hide)                        \
    X(Command_Interface_UpdateGameMode)          \
    X(Command_Interface_SetInput)                \
    X(Command_Interface_UpdateTextures)          \
    X(Command_Transporter_MoveObject)            \
    X(Command_Transporter_StopAnim)              \
    X(Event_Logic_ModifierEnd)                   \
    X(Event_Android_BackPressed)                 \
    X(Event_ObbDownloadProgress_Internal)        \
    X(Event_ObbDownloadCompleted_Internal)       \
    X(Event_ObbDownloadStateChanged_Internal)    \
    X(Event_ObbDownloadProgress)                 \
    X(Event_ObbDownloadCompleted)                \
    X(Event_ObbDownloadStateChanged)             \
    X(Event_Ostra_Version_Check_Perform_Update)  \
    X(Event_Ostra_Version_Check_Response)        \
    X(Event_Ostra_Version_Check_Update_Available) \
    X(Event_Ostra_Version_Check_Update_Required) \
    X(Event_IOS_RateGame)                        \
    X(Event_IOS_Support)                         \
    X(Event_IOS_PrivacyPolicy)                   \
    X(Event_IOS_TermsOfService)                  \
    X(Event_IOS_OpenUrl)                         \
    X(Event_IOS_PlayhavenContentStartPurchase)   \
    X(Event_IOS_GetQuestNotifications)           \
    X(Event_IOS_GetHOnCooldownInfo)              \
    X(Event_IOS_TryRateGame)                     \
    X(Event_IOS_AddRewardForVisit)               \
    X(Event_IOS_GameCenterAuthorized)            \
    X(Event_IOS_RegisterPushNotifications)       \
    X(Event_IOS_PlayhavenPlacement)              \
    X(Event_IOS_GetLotInfo)                      \
    X(Event_IOS_GetTournamentInfo)               \
    X(Event_IOS_Maximized)                       \
    X(Command_IOS_AddPlayhavenReward)

namespace msg {
// Expands to one extern declaration per entry, matching the definitions in Messages.cpp. The
// helper macro is undefined right after, so its name stays free for other expansions of the
// catalogue.
#define VK_DECLARE_MESSAGE(name) extern vk_MessageId name;
VK_MESSAGE_CATALOGUE(VK_DECLARE_MESSAGE)
#undef VK_DECLARE_MESSAGE
}  // namespace msg
