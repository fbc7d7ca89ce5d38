/*
 * Answers SNTP requests on a loopback UDP socket from a thread of its own, so that a client can be
 * tested without a network. The constructor binds the sockets and opens a wake pipe before it
 * starts Serve, which waits for a datagram or a byte in the pipe. Serve stores and counts each
 * request and passes full-sized ones to Answer, which builds a proper reply and spoils it as the
 * chosen behaviour asks. The settings and the last request cross between threads under one mutex.
 */
#include "support/SntpResponder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace game::test {

namespace {

// NTP counts seconds from 1900, Unix from 1970: the 25567 days between them times 86400 seconds.
constexpr uint32_t UnixToNtpSeconds = 2208988800u;

// Network byte order whatever the machine's own: 0x01020304 is written as 01 02 03 04.
void WriteBigEndian32(unsigned char* bytes, uint32_t value) {
    bytes[0] = static_cast<unsigned char>(value >> 24);
    bytes[1] = static_cast<unsigned char>(value >> 16);
    bytes[2] = static_cast<unsigned char>(value >> 8);
    bytes[3] = static_cast<unsigned char>(value);
}

std::pair<uint32_t, uint32_t> MachineTimestamp() {
    auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count();
    // The sum is kept modulo 2^32, as the NTP seconds field is, which wraps in 2036.
    uint32_t seconds = static_cast<uint32_t>(micros / 1'000'000) + UnixToNtpSeconds;
    // The fraction counts units of 2^-32 s: 500000 microseconds give 0x80000000. The shift needs
    // 64 bits, as the remainder alone can take 20.
    uint32_t fraction = static_cast<uint32_t>((uint64_t(micros % 1'000'000) << 32) / 1'000'000);
    return {seconds, fraction};
}

// A loopback socket bound to port (0: any); fills length and returns the descriptor, -1 on failure.
int BindLoopback(SntpResponder::Family family, uint16_t port, sockaddr_storage& address, socklen_t& length) {
    std::memset(&address, 0, sizeof(address));
    if (family == SntpResponder::Family::Ipv4) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(address);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof(sockaddr_in);
    } else {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        v6.sin6_addr = in6addr_loopback;
        length = sizeof(sockaddr_in6);
    }
    int fd = socket(address.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // getsockname overwrites the address with the bound one, which is how a request for port 0
    // turns into the port the system chose.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

uint16_t PortOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
}

}  // namespace

SntpResponder::SntpResponder(Family family, uint16_t port) : _family(family) {
    sockaddr_storage address;
    socklen_t length;
    _fd = BindLoopback(family, port, address, length);
    if (_fd < 0) throw std::runtime_error(std::string("SNTP responder cannot bind: ") + std::strerror(errno));
    _port = PortOf(address);
    sockaddr_storage other;
    // A second socket of the same family with a port of its own, so that a reply sent from it
    // reaches the client but comes from the wrong source.
    _otherFd = BindLoopback(family, 0, other, length);
    if (_otherFd < 0 || pipe2(_wakeFds, O_CLOEXEC) != 0) {
        // Saved first because close may change errno. The descriptors are closed by hand here,
        // since the destructor does not run when a constructor throws.
        int error = errno;
        if (_otherFd >= 0) close(_otherFd);
        close(_fd);
        throw std::runtime_error(std::string("SNTP responder cannot start: ") + std::strerror(error));
    }
    // Started last: Serve uses all the descriptors, and a throw above must not leave a running
    // thread behind.
    _thread = std::thread([this] { Serve(); });
}

SntpResponder::~SntpResponder() {
    // Serve's poll has no timeout, so a byte in the pipe is what wakes it to end; its value does
    // not matter.
    char wake = 1;
    (void)!write(_wakeFds[1], &wake, 1);
    // The thread has to be gone before the descriptors are closed, or it could poll a number the
    // system has already given to another file.
    _thread.join();
    close(_fd);
    close(_otherFd);
    close(_wakeFds[0]);
    close(_wakeFds[1]);
}

std::string SntpResponder::Server() const {
    if (_family == Family::Ipv4) return "127.0.0.1:" + std::to_string(_port);
    return "[::1]:" + std::to_string(_port);
}

// The seconds count from 1900, in NTP form. After the first call the same stamp is served for
// every request, and no setter goes back to the machine's clock.
void SntpResponder::SetTransmitTime(uint32_t seconds, uint32_t fraction) {
    std::lock_guard lock(_mutex);
    _transmit = std::make_pair(seconds, fraction);
}

void SntpResponder::SetBehaviour(Behaviour behaviour) {
    std::lock_guard lock(_mutex);
    _behaviour = behaviour;
}

void SntpResponder::SetAnswerAfterBadReply(bool enabled) {
    std::lock_guard lock(_mutex);
    _answerAfterBad = enabled;
}

// The count is the total since construction, not new arrivals, so a total already reached returns
// true at once. False means the limit passed first.
bool SntpResponder::WaitForRequests(int count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(_mutex);
    return _requestArrived.wait_for(lock, limit, [&] { return _requests.load() >= count; });
}

// Empty until a request of at least 48 bytes has arrived; shorter ones are counted but not kept.
std::optional<std::array<unsigned char, 48>> SntpResponder::LastRequest() const {
    std::lock_guard lock(_mutex);
    return _lastRequest;
}

uint16_t SntpResponder::ClosedPort() {
    sockaddr_storage address;
    socklen_t length;
    int fd = BindLoopback(Family::Ipv4, 0, address, length);
    if (fd < 0) throw std::runtime_error("cannot find a free UDP port");
    close(fd);
    return PortOf(address);
}

void SntpResponder::Serve() {
    for (;;) {
        pollfd fds[2] = {{_fd, POLLIN, 0}, {_wakeFds[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The pipe is looked at before the socket, so ending the server takes precedence over a
        // waiting request.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        unsigned char request[512];
        sockaddr_storage from{};
        socklen_t fromLength = sizeof(from);
        ssize_t got = recvfrom(_fd, request, sizeof(request), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0) continue;
        // 48 bytes is the NTP header without extensions; of a longer datagram only that much is
        // kept.
        if (got >= 48) {
            std::lock_guard lock(_mutex);
            _lastRequest.emplace();
            std::memcpy(_lastRequest->data(), request, 48);
        }
        {
            // The count is atomic for Requests, which takes no lock, but is raised under the mutex
            // so that a waiter between its check and its sleep cannot miss the notification. The
            // request is stored before this, so whoever waited for the count finds it.
            std::lock_guard lock(_mutex);
            _requests.fetch_add(1);
        }
        _requestArrived.notify_all();
        if (got >= 48) Answer(request, &from, fromLength);
    }
}

void SntpResponder::Answer(const unsigned char* request, const void* to, unsigned toLength) {
    Behaviour behaviour;
    bool answerAfterBad;
    std::pair<uint32_t, uint32_t> transmit;
    {
        // The settings are copied together and the lock is released before sending, so the reply
        // follows one consistent set even if a test changes them meanwhile.
        std::lock_guard lock(_mutex);
        behaviour = _behaviour;
        answerAfterBad = _answerAfterBad;
        transmit = _transmit.value_or(MachineTimestamp());
    }
    if (behaviour == Behaviour::Silent) return;

    unsigned char good[48] = {};
    // The first byte packs leap indicator, version and mode in 2, 3 and 3 bits: a request of 0x23
    // (version 4, client) gets 0x24 (version 4, server).
    int version = (request[0] >> 3) & 0x07;
    good[0] = static_cast<unsigned char>((version << 3) | 4);  // no leap warning, the client's version, server
    good[1] = 2;                                                // stratum
    good[2] = request[2];                                       // poll
    good[3] = 0xEC;                                             // precision 2^-20 s
    std::memcpy(good + 12, "TEST", 4);                          // reference id
    WriteBigEndian32(good + 16, transmit.first - 60);           // reference time: a minute ago
    std::memcpy(good + 24, request + 40, 8);                    // origin = the request's transmit stamp
    WriteBigEndian32(good + 32, transmit.first);                // receive time
    WriteBigEndian32(good + 36, transmit.second);
    WriteBigEndian32(good + 40, transmit.first);                // transmit time
    WriteBigEndian32(good + 44, transmit.second);

    // The first datagram: the answer, spoilt as the behaviour asks.
    unsigned char first[48];
    std::memcpy(first, good, sizeof(first));
    size_t firstLength = sizeof(first);
    int sender = _fd;
    switch (behaviour) {
    // The origin stamp fills bytes 24 to 31; flipping every bit of its last byte makes it differ
    // whatever the client sent.
    case Behaviour::WrongOrigin: first[31] ^= 0xFF; break;
    case Behaviour::ClientMode: first[0] = static_cast<unsigned char>((version << 3) | 3); break;
    case Behaviour::ZeroTransmit: std::memset(first + 40, 0, 8); break;
    case Behaviour::ShortReply: firstLength = 47; break;
    case Behaviour::WrongPort: sender = _otherFd; break;
    // 0xC0 sets both leap bits: with version 4 the byte becomes 0xE4.
    case Behaviour::Unsynchronised: first[0] = static_cast<unsigned char>(0xC0 | (version << 3) | 4); break;
    case Behaviour::Stratum16: first[1] = 16; break;
    case Behaviour::KissOfDeath:
        first[1] = 0;
        std::memcpy(first + 12, "RATE", 4);
        break;
    case Behaviour::Version0: first[0] = 4; break;
    case Behaviour::BeforeTheGame:
        WriteBigEndian32(first + 40, 3155673600u);  // 2000-01-01 00:00:00 UTC
        WriteBigEndian32(first + 44, 0);
        break;
    case Behaviour::Answer:
    case Behaviour::Silent: break;
    }
    auto* address = static_cast<const sockaddr*>(to);
    sendto(sender, first, firstLength, 0, address, toLength);
    // Sent from the main socket even when the spoilt reply came from the other one. Silent has
    // returned earlier, so it gets no late answer either.
    if (behaviour != Behaviour::Answer && answerAfterBad) sendto(_fd, good, sizeof(good), 0, address, toLength);
}

}  // namespace game::test
