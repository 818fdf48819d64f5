#pragma once

#include <openssl/types.h>

#include <array>
#include <memory>
#include <string>

// Hybrid encryption of an upload for the build service: a fresh AES-256-CBC key and IV encrypt the archive, and the
// key, as Base64 text, is encrypted with the service's RSA public key (OAEP, SHA-256 for the digest and MGF1).
// Encrypted upload: RSA block (modulus length), IV (16 bytes), AES-256-CBC ciphertext with PKCS#7 padding.

// Encrypts short messages with the service's RSA public key.
class ShortEncrypter {
public:
    // Takes ownership of an RSA public key.
    explicit ShortEncrypter(EVP_PKEY* publicKey);

    // The RSA-OAEP block of the message. Throws std::runtime_error after printing OpenSSL's errors.
    std::string encrypt(const std::string& message) const;
    static void handleOpenSSLErrors();

private:
    struct KeyDeleter {
        void operator()(EVP_PKEY* key) const;
    };
    std::unique_ptr<EVP_PKEY, KeyDeleter> publicKey;
};

// Encrypts whole files under one random AES key and IV, drawn at construction.
class LongEncrypter {
public:
    static constexpr std::size_t keySize = 32;
    static constexpr std::size_t ivSize = 16;

    explicit LongEncrypter(const ShortEncrypter& shortEncrypter);

    // The encrypted upload of data (layout above). Throws std::runtime_error on a failing step.
    std::string encrypt(const std::string& data) const;

private:
    const ShortEncrypter& shortEncrypter;
    std::array<unsigned char, keySize> aesKey{};
    std::array<unsigned char, ivSize> iv{};
};

// What the cloud build owns while upload encryption is on. The key file is read from the program's own data
// folder: keyFolder must be an absolute path, so the working directory is never consulted.
class UploadEncryption {
public:
    // Throws std::runtime_error "Failed to open public key file" when the file cannot be opened (or the folder is
    // not absolute) and "Failed to open public key file 2" when it holds no RSA public key.
    UploadEncryption(const std::string& keyFolder, const std::string& keyFileName);
    UploadEncryption(const UploadEncryption&) = delete;
    UploadEncryption& operator=(const UploadEncryption&) = delete;

    std::string encrypt(const std::string& data) const { return longEncrypter.encrypt(data); }

    ShortEncrypter shortEncrypter;
    LongEncrypter longEncrypter;

private:
    static EVP_PKEY* readPublicKey(const std::string& keyFolder, const std::string& keyFileName);
};
