/*
 * Makes the bus drop its pointer to a dying host.
 */
#include "common/MessageProcessor.h"

#include "common/MessageSystem.h"

namespace game {

MessageProcessor::~MessageProcessor() { MessageSystem::ForgetHost(this); }

}  // namespace game
