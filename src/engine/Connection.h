#pragma once
// A subscription that ends when it goes. Whoever subscribes keeps the connection as a member, so a
// subscriber that is destroyed, also half-built by a constructor that threw, is never called again and
// no unsubscribe call has to be paired with a subscribe by hand. Move-only. The list it came from may go
// first: the connection then has nothing left to end. Callback lists (Event) and the message bus hand
// them out.
#include <cstdint>
#include <memory>

namespace engine {

// What a connection points back to.
class ConnectionSource {
public:
    virtual ~ConnectionSource() = default;
    virtual void Disconnect(uint64_t id) = 0;
    virtual bool IsConnected(uint64_t id) const = 0;
};

class [[nodiscard]] Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<ConnectionSource> source, uint64_t id);
    Connection(Connection&& other) noexcept;
    // Ends what this one held, then takes over the other's subscription.
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // Ends the subscription now; nothing happens when it has already ended.
    void Disconnect();
    // Whether the subscriber would still be called: false once disconnected, once the list is gone or
    // cleared, and for a connection that never held anything.
    bool Connected() const;

private:
    std::weak_ptr<ConnectionSource> _source;
    uint64_t _id = 0;
};

}  // namespace engine
