/*
 * Defines each catalogue id in msg, registered under its own name.
 */
#include "foundation/Messages.h"

namespace msg {
#define VK_DEFINE_MESSAGE(name) vk_MessageId name(#name);
VK_MESSAGE_CATALOGUE(VK_DEFINE_MESSAGE)
#undef VK_DEFINE_MESSAGE
}  // namespace msg
