#pragma once
// Appends every engine log line to "save/logfile.txt". It listens from the
// moment it is made, which engine start-up does right after the mediator, and
// keeps the lines until the file is opened: opening removes the previous
// run's file and writes the kept lines first, so the file holds the whole of
// the current run.

#include <string>
#include <vector>

#include "assets/FileManager.h"
#include "foundation/Mediator.h"

class vk_LogFile : public vk_Listener {
public:
    vk_LogFile();
    ~vk_LogFile() override;

    // Removes the previous run's file, then writes the lines kept so far in
    // order; every later line is appended as it comes.
    void Open(vk_FileManager& manager);

    void OnMessage(const vk_MessageId& id, vk_DataTable* payload) override;

    static constexpr const char* path = "save/logfile.txt";
    // Lines kept before the file opens; the ones after are dropped (a run
    // whose file never opens keeps no more than this in memory).
    static constexpr size_t keptLines = 10000;

private:
    void Append(std::string line);

    vk_FileManager* fileManager = nullptr;
    std::vector<std::string> kept;
};
