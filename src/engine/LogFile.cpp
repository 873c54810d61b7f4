#include "engine/LogFile.h"

#include "foundation/Messages.h"

vk_LogFile::vk_LogFile() {
    if (vk_Mediator* mediator = GetMediator()) mediator->Subscribe(msg::Command_EditorShowLogMesage, this);
}

vk_LogFile::~vk_LogFile() {
    if (vk_Mediator* mediator = GetMediator()) mediator->Unsubscribe(msg::Command_EditorShowLogMesage, this);
}

void vk_LogFile::Open(vk_FileManager& manager) {
    fileManager = &manager;
    fileManager->Remove(path);
    std::vector<std::string> lines = std::move(kept);
    kept.clear();
    for (std::string& line : lines) Append(std::move(line));
}

void vk_LogFile::OnMessage(const vk_MessageId&, vk_DataTable* payload) {
    // A script may send this message with any table: without a text there is
    // nothing to write.
    const vk_Data* message = payload ? payload->Find("message") : nullptr;
    if (!message || message->GetType() != vk_DataType::String) return;
    std::string line = message->GetString() + "\n";
    if (fileManager)
        Append(std::move(line));
    else if (kept.size() < keptLines)
        kept.push_back(std::move(line));
}

void vk_LogFile::Append(std::string line) {
    // A failed append is not logged: that line would come straight back here
    // and fail again, without end.
    vk_QuietFiles quiet(*fileManager);
    fileManager->WriteData(path, line, vk_FileEncoding::Plain, true);
}
