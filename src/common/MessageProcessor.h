#pragma once
// The scene component that hosts the message bus's draining task. It has no behaviour of its own; when
// its node is destroyed (a scene change), the bus makes a new one on the next attach.
#include "engine/Node.h"

namespace game {

class MessageProcessor : public engine::Component {
public:
    ~MessageProcessor() override;
};

}  // namespace game
