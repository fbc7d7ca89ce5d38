/*
 * Ties a subscription to an object's lifetime: the id names it in a source that is held weakly,
 * and moving empties the old holder, so one connection at a time ends it.
 */
#include "engine/Connection.h"

#include <utility>

namespace engine {

Connection::Connection(std::weak_ptr<ConnectionSource> source, uint64_t id) : _source(std::move(source)), _id(id) {}

Connection::Connection(Connection&& other) noexcept : _source(std::move(other._source)), _id(other._id) {
    other._source.reset();
    other._id = 0;
}

Connection& Connection::operator=(Connection&& other) noexcept {
    // A self-move would otherwise disconnect the very subscription it should keep.
    if (this != &other) {
        Disconnect();
        _source = std::move(other._source);
        _id = other._id;
        other._source.reset();
        other._id = 0;
    }
    return *this;
}

Connection::~Connection() { Disconnect(); }

void Connection::Disconnect() {
    // Taken out first: a source that calls back into this connection while disconnecting finds it empty.
    std::weak_ptr<ConnectionSource> source = std::move(_source);
    _source.reset();
    // The locked pointer keeps the source alive until its Disconnect returns.
    if (std::shared_ptr<ConnectionSource> alive = source.lock()) alive->Disconnect(_id);
    _id = 0;
}

bool Connection::Connected() const {
    std::shared_ptr<ConnectionSource> alive = _source.lock();
    return alive && alive->IsConnected(_id);
}

}  // namespace engine
