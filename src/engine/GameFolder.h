#pragma once

// A game folder holds the executable and its assets side by side: makes the
// executable's folder the working directory, wherever the player started from.
// Returns 0, or the system's error code when that failed.
int vk_EnterGameFolder();
