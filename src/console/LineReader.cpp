/*
 * Splits chunks of bytes into lines, carrying an unfinished line and the skip state from one Feed
 * to the next; Finish comes last and hands out what is left.
 */
#include "console/LineReader.h"

namespace game {

void LineReader::Feed(std::string_view bytes, std::vector<std::string>& lines) {
    while (!bytes.empty() && !_ranOn) {
        const size_t newline = bytes.find('\n');
        const std::string_view part = bytes.substr(0, newline);
        if (_skipping) {
            // The tail of the chunk that crossed the bound is not counted, only what later chunks
            // add.
            _skipped += part.size();
            if (_skipped > MaxRunOnBytes) _ranOn = true;
        } else if (_pending.size() + part.size() > MaxLineBytes) {
            // Out at once, so the answer comes without waiting for a line break that may never come.
            _pending.append(part.substr(0, MaxLineBytes + 1 - _pending.size()));
            lines.push_back(std::move(_pending));
            _pending.clear();
            _skipping = true;
            _skipped = 0;
        } else {
            _pending.append(part);
        }
        if (newline == std::string_view::npos) break;
        if (!_skipping) {
            // Stripped here, not on arrival, because "\r\n" may be split between two chunks.
            if (!_pending.empty() && _pending.back() == '\r') _pending.pop_back();
            lines.push_back(std::move(_pending));
            _pending.clear();
        }
        _skipping = false;
        bytes.remove_prefix(newline + 1);
    }
}

void LineReader::Finish(std::vector<std::string>& lines) {
    // A line being skipped already came out when it crossed the bound.
    if (!_ranOn && !_skipping && !_pending.empty()) {
        if (_pending.back() == '\r') _pending.pop_back();
        lines.push_back(std::move(_pending));
    }
    _pending.clear();
}

}  // namespace game
