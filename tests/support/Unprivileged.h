#pragma once
// File modes bind an ordinary user only: the tests usually run as root, who reads and writes everything
// whatever its mode. RunUnprivileged runs body in a child process that first becomes the unprivileged
// user "nobody" (when it is root) and hands back what body returned (empty when all was as expected);
// skip says why the child could not drop root, and the answer is then empty.
#include <functional>
#include <string>

namespace testing_support {

std::string RunUnprivileged(const std::function<std::string()>& body, std::string& skip);

}  // namespace testing_support
