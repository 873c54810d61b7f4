#include "foundation/Log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "foundation/Data.h"
#include "foundation/Mediator.h"
#include "foundation/Messages.h"

void LogMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {  // a formatting error: the C library gives no text
        va_end(args);
        return;
    }
    // The line is never cut, whatever its length.
    std::vector<char> buffer(static_cast<size_t>(length) + 10);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    LogLine(std::string(buffer.data(), static_cast<size_t>(length)));
}

namespace {

void Broadcast(const std::string& text, vk_Mediator::Delivery delivery) {
    if (vk_Mediator* mediator = GetMediator()) {
        vk_DataTable payload;
        payload.SetValue("message", text);
        mediator->Send(msg::Command_EditorShowLogMesage, &payload, delivery);
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

}  // namespace

void LogLine(const std::string& text) {
    // A line raised while another is delivered (a script that logs from its
    // handler, a log-file error) still reaches the engine's listeners, but not
    // the scripts again: they would hear themselves without end.
    const vk_Mediator* mediator = GetMediator();
    const bool nested = mediator && mediator->IsSending(msg::Command_EditorShowLogMesage);
    Broadcast(text, nested ? vk_Mediator::Delivery::EngineOnly : vk_Mediator::Delivery::Everyone);
}

void LogLineWithoutScripts(const std::string& text) {
    Broadcast(text, vk_Mediator::Delivery::EngineOnly);
    std::fflush(stdout);
}
