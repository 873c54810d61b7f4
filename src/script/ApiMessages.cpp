// Messages: scripts send, subscribe and unsubscribe by message name.

#include <memory>

#include "foundation/Mediator.h"
#include "script/ScriptApi.h"

namespace {

using namespace vk_ScriptArgs;
using Results = vk_DataArray;

// Sends a copy of the table in argument 1, or a new empty table when none is given, to the message
// named by argument 0; the id is created on first use of that name. The same sent table is pushed
// as the result, so the script gets back what receivers were handed rather than its own table.
void MsgSend(Args& args, int32_t, Results& results) {
    vk_Mediator* mediator = GetMediator();
    if (!mediator) return;
    std::unique_ptr<vk_Data> payload;
    if (const vk_DataTable* given = Table(args, 1))
        payload = given->Clone();
    else
        payload = std::make_unique<vk_DataTable>();
    mediator->Send(mediator->GetOrCreateId(Text(args, 0)), payload->AsTable());
    results.Push(std::move(payload));
}

// Only a script function value subscribes; text is not compiled here, so a string handler is
// ignored.
void MsgSubscribe(Args& args, int32_t, Results&) {
    const vk_DataScriptFunction* function = Function(args, 1);
    if (vk_Mediator* mediator = GetMediator(); mediator && function)
        mediator->SubscribeScript(Text(args, 0), *function);
}

void MsgUnsubscribe(Args& args, int32_t, Results&) {
    const vk_DataScriptFunction* function = Function(args, 1);
    if (vk_Mediator* mediator = GetMediator(); mediator && function)
        mediator->UnsubscribeScript(Text(args, 0), *function);
}

constexpr vk_ScriptApiEntry functions[] = {
    {"SendMessage", MsgSend},
    {"MsgSend", MsgSend},
    {"MsgSubscribe", MsgSubscribe},
    {"MsgUnsubscribe", MsgUnsubscribe},
};

}  // namespace

vk_ScriptApiFamily vk_MessageFunctions() { return functions; }
