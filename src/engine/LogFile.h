#pragma once
// Appends every engine log line to "save/logfile.txt". The file is removed when
// the appender starts, so it always holds the current run only.

#include "assets/FileManager.h"
#include "foundation/Mediator.h"

class vk_LogFile : public vk_Listener {
public:
    explicit vk_LogFile(vk_FileManager& manager);
    ~vk_LogFile() override;

    void OnMessage(const vk_MessageId& id, vk_DataTable* payload) override;

    static constexpr const char* path = "save/logfile.txt";

private:
    vk_FileManager& fileManager;
};
