#pragma once
// The edition of the game this executable was built as: fixed when the game
// is built (the VARNOK_*_EDITION and VARNOK_CHEATER build options) and asked
// by the game scripts and the level's cheat keys.

struct vg_Edition {
    bool collectors;  // the collector's edition, with its extra content
    bool demo;        // the shortened demo
    bool survey;      // the build handed out with a player survey
    bool cheater;     // cheat keys and the developer outline may be used
    bool streaming;   // the edition for streaming services
};

const vg_Edition& GetEdition();
