#pragma once
// Cuts the console's input into command lines, with a bound on what one line may hold: a line past the
// bound comes out at once, cut just past it (so the console answers it as too long), and the rest of it
// is skipped up to its line break. Input that runs on without a line break for much longer is no
// command script at all (a binary file, /dev/zero): the reader says so and the input ends there.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class LineReader {
public:
    static constexpr size_t MaxLineBytes = 64 * 1024;
    static constexpr size_t MaxRunOnBytes = 16 * 1024 * 1024;

    // The next bytes of the input; every line they complete goes to lines, without its line break (nor
    // a carriage return before it). A line longer than MaxLineBytes comes out as its first
    // MaxLineBytes + 1 bytes. Nothing more comes out once the input has run on.
    void Feed(std::string_view bytes, std::vector<std::string>& lines);
    // The end of the input: a last line without its line break still counts.
    void Finish(std::vector<std::string>& lines);
    // A line went on for MaxRunOnBytes without a break; the input should be read no further.
    bool RanOn() const { return _ranOn; }

private:
    std::string _pending;
    size_t _skipped = 0;    // bytes of an over-long line thrown away so far
    bool _skipping = false;
    bool _ranOn = false;
};

}  // namespace game
