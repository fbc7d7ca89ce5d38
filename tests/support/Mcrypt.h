#pragma once
// An independent Rijndael (the Debian archive's libmcrypt), to check our own cipher against: a block in
// ECB mode, or a whole message in CBC mode without padding.
#include <mcrypt.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

inline std::vector<uint8_t> McryptRijndael(size_t blockBytes, const std::vector<uint8_t>& key,
                                           std::vector<uint8_t> data, bool encrypt, const char* mode = "ecb",
                                           std::vector<uint8_t> iv = {}) {
    std::string algorithm = "rijndael-" + std::to_string(blockBytes * 8);
    MCRYPT td = mcrypt_module_open(algorithm.data(), nullptr, const_cast<char*>(mode), nullptr);
    if (td == MCRYPT_FAILED) throw std::runtime_error("libmcrypt cannot open " + algorithm);
    if (iv.empty()) iv.assign(blockBytes, 0);
    std::vector<uint8_t> k = key;
    if (mcrypt_generic_init(td, k.data(), int(k.size()), iv.data()) < 0) {
        mcrypt_module_close(td);
        throw std::runtime_error("libmcrypt refuses the key");
    }
    const int rc = encrypt ? mcrypt_generic(td, data.data(), int(data.size()))
                           : mdecrypt_generic(td, data.data(), int(data.size()));
    mcrypt_generic_deinit(td);
    mcrypt_module_close(td);
    if (rc != 0) throw std::runtime_error("libmcrypt failed");
    return data;
}

}  // namespace testsupport
