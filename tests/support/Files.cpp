/*
 * Reads and writes whole files in binary mode, so the bytes pass through unchanged; writing drops
 * the previous content first.
 */
#include "support/Files.h"

#include <fstream>
#include <sstream>

namespace testing_support {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace testing_support
