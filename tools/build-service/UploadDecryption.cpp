/*
 * Loads an RSA private key once, at construction, and uses it to turn uploads back into plain
 * archive bytes. Decryption has two stages: the RSA key opens the leading block, and the AES key
 * found there opens the rest. Failures are thrown as DecryptionError, and the OpenSSL contexts of
 * a call sit in unique_ptr, so a throw at either stage still releases them. The key is the only
 * state that outlives a call.
 */
#include "UploadDecryption.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <vector>

namespace build_service {

namespace {

constexpr std::size_t keySize = 32;
constexpr std::size_t ivSize = 16;

struct KeyContextDeleter {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// Empties OpenSSL's per-thread error queue before throwing, so that stale entries do not surface
// in a later call on the same thread.
[[noreturn]] void fail(const std::string& what) {
    ERR_clear_error();
    throw DecryptionError("Cannot decrypt the upload: " + what);
}

} // namespace

UploadDecryption::UploadDecryption(const std::filesystem::path& privateKeyFile) {
    std::FILE* file = std::fopen(privateKeyFile.c_str(), "rb");
    if (file == nullptr) {
        throw DecryptionError("Cannot open the private key file " + privateKeyFile.string());
    }
    key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (key == nullptr || EVP_PKEY_is_a(key, "RSA") != 1) {
        // The destructor does not run when the constructor throws, so a key of the wrong type has
        // to be freed here; freeing null does nothing.
        EVP_PKEY_free(key);
        key = nullptr;
        ERR_clear_error();
        throw DecryptionError("No RSA private key in " + privateKeyFile.string());
    }
}

UploadDecryption::~UploadDecryption() {
    EVP_PKEY_free(key);
}

std::string UploadDecryption::decrypt(const std::string& upload) const {
    auto blockSize = static_cast<std::size_t>(EVP_PKEY_get_size(key));
    // The least possible upload is the RSA block, the IV and one 16-byte cipher block: 256 + 16 +
    // 16 = 288 bytes for a 2048-bit key. The pointer arithmetic below relies on this check.
    if (upload.size() < blockSize + ivSize + 16) {
        fail("too short");
    }
    std::unique_ptr<EVP_PKEY_CTX, KeyContextDeleter> rsa(EVP_PKEY_CTX_new(key, nullptr));
    if (!rsa || EVP_PKEY_decrypt_init(rsa.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(rsa.get(), RSA_PKCS1_OAEP_PADDING) <= 0 ||
        EVP_PKEY_CTX_set_rsa_oaep_md(rsa.get(), EVP_sha256()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_mgf1_md(rsa.get(), EVP_sha256()) <= 0) {
        fail("RSA set-up failed");
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(upload.data());
    std::vector<unsigned char> keyText(blockSize);
    std::size_t keyTextSize = keyText.size();
    if (EVP_PKEY_decrypt(rsa.get(), keyText.data(), &keyTextSize, bytes, blockSize) <= 0) {
        fail("the key block does not open with this key");
    }
    unsigned char aesKey[keySize + 4];
    // Base64 turns 32 bytes into 44 characters, the last one '='. EVP_DecodeBlock counts that
    // padding as a zero byte and so returns 33, which is why the buffer is larger than the key and
    // the comparison uses keySize + 1.
    if (keyTextSize != 44 ||
        EVP_DecodeBlock(aesKey, keyText.data(), static_cast<int>(keyTextSize)) != static_cast<int>(keySize + 1)) {
        fail("the key block holds no AES key");
    }
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> aes(EVP_CIPHER_CTX_new());
    const unsigned char* iv = bytes + blockSize;
    const unsigned char* cipher = iv + ivSize;
    auto cipherSize = static_cast<int>(upload.size() - blockSize - ivSize);
    // EVP_DecryptUpdate may need room for one block beyond its input; the IV size equals the AES
    // block size.
    std::vector<unsigned char> plain(static_cast<std::size_t>(cipherSize) + ivSize);
    int written = 0;
    int last = 0;
    // The final step checks and strips the padding, so a wrong key or a ciphertext that is not
    // whole blocks normally fails here.
    if (!aes || EVP_DecryptInit_ex(aes.get(), EVP_aes_256_cbc(), nullptr, aesKey, iv) != 1 ||
        EVP_DecryptUpdate(aes.get(), plain.data(), &written, cipher, cipherSize) != 1 ||
        EVP_DecryptFinal_ex(aes.get(), plain.data() + written, &last) != 1) {
        fail("the archive does not decrypt");
    }
    return std::string(reinterpret_cast<const char*>(plain.data()), static_cast<std::size_t>(written + last));
}

} // namespace build_service
