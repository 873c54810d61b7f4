/*
 * Records the "message" value of each notification it subscribes to into `lines`; a mediator is
 * created only when none is current, and is kept until the capture ends.
 */
#include "support/LogCapture.h"

#include "foundation/Messages.h"

LogCapture::LogCapture() {
    if (!GetMediator()) ownedMediator = std::make_unique<vk_Mediator>();
    GetMediator()->Subscribe(msg::Command_EditorShowLogMesage, this);
}

LogCapture::~LogCapture() {
    if (GetMediator()) GetMediator()->UnsubscribeAll(this);
    ownedMediator.reset();
}

// A null payload still adds an empty line, so each notification adds exactly one line.
void LogCapture::OnMessage(const vk_MessageId&, vk_DataTable* payload) {
    std::string line;
    if (payload) payload->GetValue("message", line);
    lines.push_back(line);
}

bool LogCapture::Contains(const std::string& text) const {
    for (const auto& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}
