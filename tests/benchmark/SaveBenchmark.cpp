// How long a save and a load of a late-game record take: the record to JSON, the key derivation and
// cipher, the atomic write with its flushes and the backup rotation; and back. Prints min / median / max
// in milliseconds over the runs.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/SaveData.h"
#include "core/SaveStore.h"
#include "engine/Record.h"

namespace {

using Clock = std::chrono::steady_clock;

// The fields are fixed values, so each call builds the same record and the runs can be compared
// with one another.
game::SaveData LateGame() {
    game::SaveData s;
    s.level = 4200;
    s.gold = 1.234e250;
    s.relicGold = 98765;
    s.playerLevel = 2000;
    for (int i = 0; i < 6; ++i) s.powerUps.push_back({25, 638000000000000000 + i});
    for (int i = 0; i < 20; ++i) s.allies.push_back({999, std::vector<int32_t>(10, 1)});
    for (int i = 0; i < 22; ++i) s.relics.push_back({i, 40 + i});
    s.relicsToBuy = {};
    s.stats.taps = 123456789;
    return s;
}

struct Figures {
    double min, median, max;
};

// Takes the list by value, so sorting leaves the caller's order alone. The median is the element
// at size / 2: of 60 runs that is the 31st smallest, not the mean of the middle two. The list must
// not be empty, which main's minimum of five runs sees to.
Figures Summary(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2], ms.back()};
}

void Print(const char* what, const Figures& f) {
    std::printf("  %-34s %8.3f / %8.3f / %8.3f ms\n", what, f.min, f.median, f.max);
}

}  // namespace

int main(int argc, char** argv) {
    // An argument below five, or one that atoi reads as 0, gives five runs; no argument gives
    // sixty.
    const int runs = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    std::string pattern = (std::filesystem::temp_directory_path() / "starwake-save-bench-XXXXXX").string();
    // mkdtemp writes the folder's final name over the six X's in place, so the string has to be
    // mutable and is copied only afterwards.
    if (!::mkdtemp(pattern.data())) return 1;
    const std::string folder = pattern;
    game::SaveStore store(folder);
    const game::SaveData record = LateGame();
    const std::string pass = "Wake7-Nebula";
    std::vector<double> encode, write, read, decode;
    std::string text;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        text = game::savefile::EncodeEnvelope(record, pass);
        auto t1 = Clock::now();
        std::string error;
        if (!store.Write(text, error)) {
            std::fprintf(stderr, "save benchmark: %s\n", error.c_str());
            return 1;
        }
        auto t2 = Clock::now();
        std::string loaded;
        game::SaveData back;
        // A fresh reading after the declarations, so the gap from t2 to t3 counts towards no
        // figure.
        auto t3 = Clock::now();
        // The callback copies the candidate without decoding it, so the key derivation and the
        // decipher fall into the interval from t4 to t5.
        const auto result = store.Load([&](const std::string& candidate) {
            loaded = candidate;
            return std::string();
        });
        auto t4 = Clock::now();
        if (!game::savefile::DecodeEnvelope(result.text, pass, {}, back, error)) {
            std::fprintf(stderr, "save benchmark: %s\n", error.c_str());
            return 1;
        }
        auto t5 = Clock::now();
        auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
        encode.push_back(ms(t0, t1));
        write.push_back(ms(t1, t2));
        read.push_back(ms(t3, t4));
        decode.push_back(ms(t4, t5));
    }
    std::printf("save and load of a late-game record (%zu bytes on disk), %d runs, min / median / max:\n",
                text.size(), runs);
    Print("save: record, key, cipher", Summary(encode));
    Print("save: atomic write, backups", Summary(write));
    Print("load: read", Summary(read));
    Print("load: key, decipher, record", Summary(decode));
    std::filesystem::remove_all(folder);
    return 0;
}
