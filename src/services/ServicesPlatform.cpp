/*
 * Defines the interface's virtual destructor, so an implementation can be destroyed through a base
 * pointer.
 */
#include "services/ServicesPlatform.h"

namespace game {

ServicesPlatform::~ServicesPlatform() = default;

}  // namespace game
