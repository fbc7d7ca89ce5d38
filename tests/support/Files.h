#pragma once
// Whole files in and out, for tests that check what the game wrote or damage what it reads.
#include <filesystem>
#include <string>

namespace testing_support {

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// Replaces the file's bytes.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace testing_support
