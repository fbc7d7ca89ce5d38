/*
 * Asks a time server for the time over UDP and hands a checked answer to the main thread.
 * GetNetworkTime wraps Query as the work, and Start runs it on a detached thread that shares a
 * State with the returned Request. Query resolves the server, sends one request and reads
 * datagrams until one passes CheckAnswer, the deadline passes or a stop is requested. The lock in
 * State orders cancelling against handing over. The reason for a failure goes to the log, while
 * the callback gets only a flag and a time.
 */
#include "core/NtpClient.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/PendingAction.h"
#include "engine/Log.h"

namespace game {

namespace {

// The offsets below count from the start of this fixed header; the transmit stamp fills its last
// eight bytes, 40 to 47.
constexpr size_t PacketSize = 48;
constexpr size_t ReferenceIdOffset = 12;
constexpr size_t OriginOffset = 24;
constexpr size_t TransmitOffset = 40;
// How often a waiting query looks at its stop token.
constexpr int StopCheckMilliseconds = 100;

// The socket is closed on every way out of the query.
class SocketHandle {
public:
    // Takes ownership of fd. A negative one, from a failed socket call, is accepted and never
    // closed.
    explicit SocketHandle(int fd) : _fd(fd) {}
    ~SocketHandle() {
        if (_fd >= 0) close(_fd);
    }
    // A copy would close the same descriptor twice, perhaps after the number had been reused.
    SocketHandle(const SocketHandle&) = delete;
    SocketHandle& operator=(const SocketHandle&) = delete;
    int Fd() const { return _fd; }

private:
    int _fd;
};

NtpClient::Result Failure(std::string error) {
    NtpClient::Result result;
    result.error = std::move(error);
    return result;
}

// The error number is passed by value, so building the text cannot change it through errno.
std::string SystemError(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

// Each byte is widened before its shift, because a plain int would overflow for a first byte of
// 0x80 or more. C0 00 00 01 gives 0xC0000001.
uint32_t ReadBigEndian32(const unsigned char* bytes) {
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

// Eight unpredictable bytes, so that only a server that saw our request can produce a matching answer.
bool FillRandom(unsigned char* bytes, size_t count) {
    size_t filled = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so it is
    // repeated until the buffer is full. On failure errno is left for the caller's message.
    while (filled < count) {
        ssize_t got = getrandom(bytes + filled, count - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        filled += static_cast<size_t>(got);
    }
    return true;
}

// Ports and addresses are compared in network byte order on both sides, so no conversion is
// needed. The length is checked before b is read as the larger type, and families other than IPv4
// and IPv6 never match.
bool SameEndpoint(const sockaddr_storage& a, const sockaddr* b, socklen_t bLength) {
    if (a.ss_family != b->sa_family) return false;
    if (a.ss_family == AF_INET && bLength >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        const auto& x = reinterpret_cast<const sockaddr_in&>(a);
        const auto& y = *reinterpret_cast<const sockaddr_in*>(b);
        return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    if (a.ss_family == AF_INET6 && bLength >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
        const auto& y = *reinterpret_cast<const sockaddr_in6*>(b);
        return x.sin6_port == y.sin6_port && std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof(in6_addr)) == 0;
    }
    return false;
}

// Empty when the datagram is an acceptable answer to request, else why it is not.
std::string CheckAnswer(const unsigned char* answer, size_t length, const unsigned char* request,
                        const sockaddr_storage& from, socklen_t fromLength, const sockaddr* server,
                        socklen_t serverLength) {
    if (!SameEndpoint(from, server, serverLength)) return "answer from another address";
    // Everything below reads fixed offsets up to byte 47, so the length has to be settled first.
    if (length < PacketSize) return "answer too short (" + std::to_string(length) + " bytes)";
    // The first byte packs leap indicator (2 bits), version (3) and mode (3). 0x1C is 00 011 100:
    // leap 0, version 3, mode 4, which passes.
    int mode = answer[0] & 0x07;
    if (mode != 4) return "answer not in server mode (mode " + std::to_string(mode) + ")";
    if (std::memcmp(answer + OriginOffset, request + TransmitOffset, 8) != 0)
        return "origin timestamp does not match the request";
    // The first time taken is final for the session, so a server that says its own clock is not set,
    // or refuses us, or speaks no version we know, is not believed even when it saw our request.
    const int leap = answer[0] >> 6;
    if (leap == 3) return "server not synchronised (leap indicator 3)";
    const int version = (answer[0] >> 3) & 0x07;
    if (version < 1 || version > 4) return "unknown version " + std::to_string(version);
    const int stratum = answer[1];
    if (stratum == 0) {
        // With stratum 0 the reference field holds four characters giving the reason. Unprintable
        // bytes become '?' to keep the log line readable.
        std::string code;
        for (size_t i = ReferenceIdOffset; i < ReferenceIdOffset + 4; ++i)
            code += std::isprint(answer[i]) ? static_cast<char>(answer[i]) : '?';
        return "refusal (stratum 0, kiss code " + code + ")";
    }
    if (stratum > 15) return "server not synchronised (stratum " + std::to_string(stratum) + ")";
    // Needs its own check: zero seconds would be read as the start of the 2036 era and so pass the
    // earliest-time test below.
    if (std::all_of(answer + TransmitOffset, answer + TransmitOffset + 8, [](unsigned char b) { return b == 0; }))
        return "transmit timestamp is zero";
    const engine::DateTime time =
        NtpClient::TimeFromTimestamp(ReadBigEndian32(answer + TransmitOffset), ReadBigEndian32(answer + TransmitOffset + 4));
    if (time < NtpClient::EarliestTime())
        return "time before 2024-01-01: " + time.ToIso8601();
    return {};
}

}  // namespace

// Accepts "name", "name:port", a bare IPv6 address and a bracketed one with or without a port. A
// colon with nothing after it is malformed rather than a request for the default port.
std::optional<std::pair<std::string, std::string>> NtpClient::SplitServer(std::string_view server) {
    std::string_view host;
    std::string_view port;
    if (!server.empty() && server.front() == '[') {
        size_t close = server.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // For "[x]:9" the bracket closes at index 2, so one character is taken. "[]" yields an
        // empty host, which is refused further down.
        host = server.substr(1, close - 1);
        std::string_view rest = server.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            port = rest.substr(1);
            if (port.empty()) return std::nullopt;
        }
    } else {
        size_t colon = server.find(':');
        // Exactly one colon separates host and port; two or more can only be an IPv6 address.
        if (colon != std::string_view::npos && server.find(':', colon + 1) == std::string_view::npos) {
            host = server.substr(0, colon);
            port = server.substr(colon + 1);
            if (port.empty()) return std::nullopt;
        } else {
            host = server;  // a bare name, or an IPv6 address without brackets (and so without a port)
        }
    }
    if (host.empty()) return std::nullopt;
    if (port.empty()) port = DefaultPort;
    // Digits only and at most five of them, so std::stoi can neither throw nor overflow. 99999
    // gets this far and fails the range check.
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int number = std::stoi(std::string(port));
    if (number < 1 || number > 65535) return std::nullopt;
    // The port is rebuilt from the number, which drops leading zeros: "0123" becomes "123".
    return std::make_pair(std::string(host), std::to_string(number));
}

engine::DateTime NtpClient::EarliestTime() {
    return engine::DateTime::FromParts(2024, 1, 1, 0, 0, 0, 0, engine::DateTimeKind::Utc);
}

engine::DateTime NtpClient::TimeFromTimestamp(uint32_t seconds, uint32_t fraction) {
    // The 32-bit seconds wrap on 2036-02-07 06:28:16; a stamp with its top bit clear is read in the next
    // era, so the client works from 1968 to 2104.
    uint64_t wholeSeconds = seconds;
    if (seconds < EraSplitSeconds) wholeSeconds += uint64_t(1) << 32;
    // Both products fit easily in 64 bits. A fraction of 0x80000000 is half a second: 2^31 * 1000
    // / 2^32 = 500 ms.
    uint64_t milliseconds = wholeSeconds * 1000 + (uint64_t(fraction) * 1000) / (uint64_t(1) << 32);
    engine::DateTime epoch = engine::DateTime::FromParts(1900, 1, 1, 0, 0, 0, 0, engine::DateTimeKind::Utc);
    return epoch.Add(engine::TimeSpan(static_cast<int64_t>(milliseconds) * engine::TimeSpan::TicksPerMillisecond));
}

// Blocks the calling thread. The time-out and the stop token govern only the wait for an answer;
// name resolution runs before either is looked at.
NtpClient::Result NtpClient::Query(const std::string& server, int timeoutMilliseconds, std::stop_token stop) {
    auto parts = SplitServer(server);
    if (!parts) return Failure("malformed server \"" + server + "\"");

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    addrinfo* found = nullptr;
    int resolved = getaddrinfo(parts->first.c_str(), parts->second.c_str(), &hints, &found);
    if (resolved != 0) {
        // EAI_SYSTEM means the real reason is in errno; the other codes have their own texts.
        std::string error = resolved == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(resolved);
        return Failure("cannot resolve \"" + parts->first + "\": " + error);
    }
    // Frees the list on every return. target points into it and is used until the last datagram is
    // checked, so this owner must live as long as the loop.
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, &freeaddrinfo);
    if (!found || !found->ai_addr) return Failure("no address for \"" + parts->first + "\"");
    const addrinfo& target = *found;

    SocketHandle socketHandle(socket(target.ai_family, target.ai_socktype | SOCK_CLOEXEC, target.ai_protocol));
    int fd = socketHandle.Fd();
    if (fd < 0) return Failure(SystemError("socket", errno));
    // On a UDP socket this sends nothing. It fixes the peer, so send needs no address and the
    // kernel drops datagrams from other endpoints.
    if (connect(fd, target.ai_addr, target.ai_addrlen) != 0) return Failure(SystemError("connect", errno));

    unsigned char request[PacketSize] = {};
    request[0] = 0x1B;  // leap indicator 0, version 3, mode 3 (client)
    // Random bytes stand where a client would put its own time; the server copies them into the
    // origin field, where CheckAnswer looks for them.
    if (!FillRandom(request + TransmitOffset, 8)) return Failure(SystemError("random bytes", errno));
    ssize_t sent = send(fd, request, sizeof(request), MSG_NOSIGNAL);
    if (sent < 0) return Failure(SystemError("send", errno));
    if (static_cast<size_t>(sent) != sizeof(request)) return Failure("send: short write");

    using Clock = std::chrono::steady_clock;
    // A steady clock, since the device's clock may be changed during the wait. The deadline is set
    // once, so rejected datagrams cannot extend it.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    std::string lastRejection;
    for (;;) {
        if (stop.stop_requested()) return Failure("cancelled");
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            std::string error = "no valid answer within " + std::to_string(timeoutMilliseconds) + " ms";
            if (!lastRejection.empty()) error += " (last datagram: " + lastRejection + ")";
            return Failure(error);
        }
        pollfd waiting{fd, POLLIN, 0};
        // Waits in slices so that a stop is noticed within about 100 ms: with 2000 ms left it
        // waits 100, with 40 left it waits 40.
        int ready = poll(&waiting, 1, static_cast<int>(std::min<long long>(left, StopCheckMilliseconds)));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return Failure(SystemError("poll", errno));
        }
        if (ready == 0) continue;

        unsigned char answer[512];
        sockaddr_storage from{};
        socklen_t fromLength = sizeof(from);
        // poll can report a datagram that the kernel then discards. MSG_DONTWAIT turns that into
        // EAGAIN and another round instead of a block past the deadline.
        ssize_t received =
            recvfrom(fd, answer, sizeof(answer), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (received < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return Failure(SystemError("receive", errno));
        }
        std::string rejection = CheckAnswer(answer, static_cast<size_t>(received), request, from, fromLength,
                                            target.ai_addr, target.ai_addrlen);
        if (!rejection.empty()) {
            // Only the latest reason is kept, for the time-out message.
            lastRejection = std::move(rejection);
            continue;
        }
        // Reads the same stamp that CheckAnswer tested in universal time; the change to local time
        // comes last.
        Result result;
        result.success = true;
        result.time = TimeFromTimestamp(ReadBigEndian32(answer + TransmitOffset),
                                        ReadBigEndian32(answer + TransmitOffset + 4))
                          .ToLocalTime();
        return result;
    }
}

// Shared by the Request and the query's closure, so it lives until both are gone. lock guards the
// two flags.
struct NtpClient::Request::State {
    std::mutex lock;
    bool inFlight = true;
    bool cancelled = false;
    // Stopping asks the work to end early, whereas cancelled is what forbids the hand-over. Both
    // are needed, because work may finish without having looked at its token.
    std::stop_source stop;
};

NtpClient::Request& NtpClient::Request::operator=(Request&& other) noexcept {
    // Without this test, assigning a handle to itself would cancel its own query.
    if (this != &other) {
        Cancel();
        _state = std::move(other._state);
    }
    return *this;
}

// A moved-from handle has no state, so destroying it leaves the query running under its new
// handle.
NtpClient::Request::~Request() { Cancel(); }

void NtpClient::Request::Cancel() {
    if (!_state) return;
    // Waits while the query thread is in its hand-over section, but not for the query itself,
    // which runs without the lock.
    std::lock_guard guard(_state->lock);
    _state->cancelled = true;
    _state->stop.request_stop();
}

bool NtpClient::Request::InFlight() const {
    if (!_state) return false;
    std::lock_guard guard(_state->lock);
    return _state->inFlight;
}

NtpClient::Request NtpClient::GetNetworkTime(std::string server, Callback callback) {
    // Copies server, since the next statement moves the original into Start.
    Work query = [server](std::stop_token stop) { return Query(server, ReceiveTimeoutMilliseconds, stop); };
    return Start(std::move(server), std::move(query), std::move(callback));
}

NtpClient::Request NtpClient::Start(std::string server, Work work, Callback callback) {
    auto state = std::make_shared<Request::State>();
    // The closure holds its own reference to state, so the thread can outlast the Request. server
    // and callback are copied because the catch branch below still needs them.
    auto run = [state, server, work = std::move(work), callback] {
        Result result;
        try {
            result = work(state->stop.get_token());
        } catch (const std::exception& e) {
            result = Failure(e.what());
        }
        // Decided under the lock, so that a Cancel that has returned is never followed by a hand-over.
        // The query stops counting as in flight before its answer can reach the main thread, which may
        // start the next one as soon as it sees a failure.
        std::lock_guard guard(state->lock);
        state->inFlight = false;
        if (state->cancelled) return;  // shutting down: nobody waits for the answer
        if (!result.success)
            engine::Log::Repeated(engine::LogLevel::Info, "Network time from " + server + " failed: " + result.error);
        const bool success = result.success;
        // A failure passes on the zero date-time, whatever the work left in its result.
        const engine::DateTime time = success ? result.time : engine::DateTime();
        PendingAction::Store([callback, success, time] { callback(success, time); });
    };
    try {
        std::thread(std::move(run)).detach();
    } catch (const std::system_error& e) {
        // No thread to be had: the query fails like any other, so the retry comes.
        state->inFlight = false;
        engine::Log::Repeated(engine::LogLevel::Warning,
                              "Network time from " + server + " failed: no thread for the query: " + e.what());
        // Takes the same route as an answer from a thread, so the caller needs no special case.
        PendingAction::Store([callback] { callback(false, engine::DateTime()); });
    }
    return Request(std::move(state));
}

}  // namespace game
