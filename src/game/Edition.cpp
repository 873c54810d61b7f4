#include "game/Edition.h"

// The build's generated settings; angle brackets, since "Settings.h" beside
// this file is the player's settings store.
#include <Settings.h>

const vg_Edition& GetEdition() {
    static const vg_Edition edition{vk_settings::collectorsEdition, vk_settings::demoEdition,
                                    vk_settings::surveyEdition, vk_settings::cheater,
                                    vk_settings::streamingEdition};
    return edition;
}
