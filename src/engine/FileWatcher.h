#pragma once
// What live reload needs of the platform: the files below a folder that
// were written or moved into place while the game runs. The platform layer
// implements it on inotify; tests use a fake.

#include <string>
#include <vector>

class vk_FileWatcher {
public:
    virtual ~vk_FileWatcher() = default;
    // Appends every file below the watched folder, at any depth, that was
    // closed after writing or moved into place since the last call, as the
    // folder's path joined with the file's ("assets/levels/attic.png"); a file
    // changed several times comes several times. Never waits.
    virtual void Poll(std::vector<std::string>& changed) = 0;
};
