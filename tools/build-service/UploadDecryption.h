#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <openssl/types.h>

namespace build_service {

class DecryptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens uploads that the studio encrypted for this service: an RSA-OAEP (SHA-256) block holding the Base64 text of
// an AES-256 key, the 16-byte IV, then the AES-256-CBC ciphertext.
class UploadDecryption {
public:
    // The service's RSA private key, PEM. Throws DecryptionError when the file holds none.
    explicit UploadDecryption(const std::filesystem::path& privateKeyFile);
    ~UploadDecryption();
    UploadDecryption(const UploadDecryption&) = delete;
    UploadDecryption& operator=(const UploadDecryption&) = delete;

    std::string decrypt(const std::string& upload) const;

private:
    EVP_PKEY* key = nullptr;
};

} // namespace build_service
