#include "engine/LogFile.h"

#include "foundation/Messages.h"

vk_LogFile::vk_LogFile(vk_FileManager& manager) : fileManager(manager) {
    fileManager.Remove(path);
    if (vk_Mediator* mediator = GetMediator()) mediator->Subscribe(msg::Command_EditorShowLogMesage, this);
}

vk_LogFile::~vk_LogFile() {
    if (vk_Mediator* mediator = GetMediator()) mediator->Unsubscribe(msg::Command_EditorShowLogMesage, this);
}

void vk_LogFile::OnMessage(const vk_MessageId&, vk_DataTable* payload) {
    // A script may send this message with any table: without a text there is
    // nothing to write.
    const vk_Data* message = payload ? payload->Find("message") : nullptr;
    if (!message || message->GetType() != vk_DataType::String) return;
    std::string line = message->GetString() + "\n";
    // A failed append is not logged: that line would come straight back here
    // and fail again, without end.
    vk_QuietFiles quiet(fileManager);
    fileManager.WriteData(path, line, vk_FileEncoding::Plain, true);
}
