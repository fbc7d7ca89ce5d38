#pragma once
// A small SNTP server for tests: bound to the loopback address on an ephemeral (or chosen) UDP port,
// answering on its own thread with a chosen transmit time, or misbehaving in one of the ways the game's
// client must reject. Counts the requests it received and keeps the last one.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace game::test {

class SntpResponder {
public:
    enum class Behaviour {
        Answer,        // a proper server answer
        Silent,        // no answer at all
        WrongOrigin,   // the origin stamp does not echo the request's transmit stamp
        ClientMode,    // mode 3 instead of 4
        ZeroTransmit,  // transmit stamp all zero
        ShortReply,    // 47 bytes
        WrongPort,     // a proper answer, but sent from another port
        Unsynchronised,  // leap indicator 3: the server's clock is not set
        Stratum16,       // stratum 16: not synchronised either
        KissOfDeath,     // stratum 0 with the kiss code RATE: a refusal, not a time
        Version0,        // version number 0
        BeforeTheGame,   // a transmit time of 2000-01-01, before the game existed
    };
    enum class Family { Ipv4, Ipv6 };

    // Throws std::runtime_error when the address cannot be bound (e.g. no IPv6 loopback).
    explicit SntpResponder(Family family = Family::Ipv4, uint16_t port = 0);
    ~SntpResponder();
    SntpResponder(const SntpResponder&) = delete;
    SntpResponder& operator=(const SntpResponder&) = delete;

    uint16_t Port() const { return _port; }
    std::string Server() const;  // "127.0.0.1:N" or "[::1]:N"

    // The transmit stamp to serve; by default the machine's clock at each request.
    void SetTransmitTime(uint32_t seconds, uint32_t fraction);
    void SetBehaviour(Behaviour behaviour);
    // After a misbehaving datagram, also send a proper answer (the client must keep waiting for it).
    void SetAnswerAfterBadReply(bool enabled);

    int Requests() const { return _requests.load(); }
    bool WaitForRequests(int count, std::chrono::milliseconds limit) const;
    std::optional<std::array<unsigned char, 48>> LastRequest() const;

    // A loopback UDP port that nothing listens on right now (bound, read and released).
    static uint16_t ClosedPort();

private:
    void Serve();
    void Answer(const unsigned char* request, const void* to, unsigned toLength);

    Family _family;
    int _fd = -1;
    int _otherFd = -1;  // the WrongPort sender
    int _wakeFds[2] = {-1, -1};
    uint16_t _port = 0;
    std::thread _thread;

    mutable std::mutex _mutex;
    mutable std::condition_variable _requestArrived;
    Behaviour _behaviour = Behaviour::Answer;
    bool _answerAfterBad = false;
    std::optional<std::pair<uint32_t, uint32_t>> _transmit;
    std::optional<std::array<unsigned char, 48>> _lastRequest;
    std::atomic<int> _requests{0};
};

}  // namespace game::test
