// The picture file of a screenshot: written whole, or reported as not written with the system's reason
// (a full disk, a missing folder). No GL needed: the pixels are given.
#include "app/Screenshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ConsoleProcess.h"
#include "support/Files.h"

namespace {

TEST(ScreenshotTest, APictureIsWrittenWholeOrReportedWithTheReason) {
    const int width = 64, height = 32;
    std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 3));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7);
    const std::string folder = testing_support::MakeTempDir("starwake-shot");

    std::string error;
    const std::string good = folder + "/shot.png";
    ASSERT_TRUE(app::Screenshot::WritePng(width, height, pixels.data(), good, error)) << error;
    const std::string png = testing_support::ReadFile(good);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_GT(png.size(), 100u);

    struct Case {
        std::string path, reason;
    };
    const Case cases[] = {
        {"/dev/full", "cannot write /dev/full: No space left on device"},
        {folder + "/missing/shot.png", "cannot write " + folder + "/missing/shot.png: No such file or directory"},
        {folder, "cannot write " + folder + ": Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        error.clear();
        EXPECT_FALSE(app::Screenshot::WritePng(width, height, pixels.data(), c.path, error));
        EXPECT_EQ(error, c.reason);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
