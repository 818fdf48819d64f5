/*
 * Turns an upload into one string that only the holder of the RSA private key can decrypt.
 * Constructing UploadEncryption reads and checks the public key, gives it to ShortEncrypter, and
 * then has LongEncrypter draw the AES key and IV. On encrypt, LongEncrypter has ShortEncrypter
 * wrap the AES key, runs the data through AES and joins the parts. Failures end in
 * std::runtime_error, and the OpenSSL contexts sit in smart pointers, so a throw still frees them.
 */
#include "compile/service/UploadEncryption.h"

#include "core/Logger.h"
#include "core/files/PathText.h"
#include "core/files/ReadableFile.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <stdexcept>
#include <vector>

namespace {

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

struct KeyContextDeleter {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};

// A public key in PEM is well under a kilobyte; anything far larger is not one.
constexpr std::size_t MAX_KEY_FILE_SIZE = 1 << 20;

// Prints OpenSSL's error queue before throwing, because the exception itself carries only `what`.
[[noreturn]] void failRsa(const char* what) {
    ShortEncrypter::handleOpenSSLErrors();
    throw std::runtime_error(std::string("Failed to encrypt the upload key: ") + what);
}

std::string base64(const unsigned char* data, std::size_t size) {
    // Base64 gives 4 characters for each started group of 3 bytes, and EVP_EncodeBlock adds a zero
    // byte, hence the + 1. For the 32-byte key that is 4 * 11 + 1 = 45; the returned length, 44,
    // leaves the zero out.
    std::string text(4 * ((size + 2) / 3) + 1, '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data, static_cast<int>(size));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

[[noreturn]] void failKeyFile(const char* message) {
    ostrel::log << ostrel::INFO << message << std::endl;
    throw std::runtime_error(message);
}

} // namespace

void ShortEncrypter::KeyDeleter::operator()(EVP_PKEY* key) const {
    EVP_PKEY_free(key);
}

ShortEncrypter::ShortEncrypter(EVP_PKEY* key) : publicKey(key) {}

void ShortEncrypter::handleOpenSSLErrors() {
    ERR_print_errors_fp(stderr);
}

std::string ShortEncrypter::encrypt(const std::string& message) const {
    if (!publicKey) {
        failRsa("no key");
    }
    std::unique_ptr<EVP_PKEY_CTX, KeyContextDeleter> context(EVP_PKEY_CTX_new(publicKey.get(), nullptr));
    if (!context) {
        failRsa("no context");
    }
    // These calls report failure as zero or a negative number, so the test is <= 0. The init must
    // come first, as the settings apply to the operation it starts. The receiver must decrypt with
    // the same padding and digests.
    if (EVP_PKEY_encrypt_init(context.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_OAEP_PADDING) <= 0 ||
        EVP_PKEY_CTX_set_rsa_oaep_md(context.get(), EVP_sha256()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_mgf1_md(context.get(), EVP_sha256()) <= 0) {
        failRsa("OAEP settings refused");
    }
    const auto* in = reinterpret_cast<const unsigned char*>(message.data());
    std::size_t length = 0;
    // With no output buffer the call only reports the largest size the block can take. The second
    // call reads `length` as the room available and overwrites it with the bytes written.
    if (EVP_PKEY_encrypt(context.get(), nullptr, &length, in, message.size()) <= 0) {
        failRsa("no output length");
    }
    std::string out(length, '\0');
    if (EVP_PKEY_encrypt(context.get(), reinterpret_cast<unsigned char*>(out.data()), &length, in, message.size()) <=
        0) {
        failRsa("encryption failed");
    }
    out.resize(length);
    return out;
}

LongEncrypter::LongEncrypter(const ShortEncrypter& shortEncrypter) : shortEncrypter(shortEncrypter) {
    if (RAND_bytes(aesKey.data(), static_cast<int>(aesKey.size())) != 1 ||
        RAND_bytes(iv.data(), static_cast<int>(iv.size())) != 1) {
        throw std::runtime_error("Failed to draw the upload key");
    }
}

std::string LongEncrypter::encrypt(const std::string& data) const {
    std::string keyBlock = shortEncrypter.encrypt(base64(aesKey.data(), aesKey.size()));

    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
    if (!context) {
        throw std::runtime_error("Failed to create EVP_CIPHER_CTX");
    }
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, aesKey.data(), iv.data()) != 1) {
        throw std::runtime_error("Failed to initialize AES encryption");
    }
    // The padding adds 1 to 16 bytes, so one extra block is always enough room. For 30 bytes of
    // data the buffer has 46: the update writes 16, the final step 16 more, and 32 are used.
    std::vector<unsigned char> cipher(data.size() + ivSize);
    int written = 0;
    if (EVP_EncryptUpdate(context.get(), cipher.data(), &written, reinterpret_cast<const unsigned char*>(data.data()),
                          static_cast<int>(data.size())) != 1) {
        throw std::runtime_error("Failed to encrypt data");
    }
    int last = 0;
    if (EVP_EncryptFinal_ex(context.get(), cipher.data() + written, &last) != 1) {
        throw std::runtime_error("Failed to finalize encryption");
    }
    std::string out = std::move(keyBlock);
    out.append(reinterpret_cast<const char*>(iv.data()), iv.size());
    out.append(reinterpret_cast<const char*>(cipher.data()), static_cast<std::size_t>(written + last));
    return out;
}

EVP_PKEY* UploadEncryption::readPublicKey(const std::string& keyFolder, const std::string& keyFileName) {
    if (!ostrel::path_text::isAbsolute(keyFolder)) {
        ostrel::log << ostrel::WARNING << "The public key is read only from the program's data folder, not from "
                    << keyFolder << std::endl;
        failKeyFile("Failed to open public key file");
    }
    std::string path = keyFolder + "/" + keyFileName;
    // Read as every document is, never waiting on a pipe put in its place; a key file is a few hundred bytes.
    ReadableFile file(path);
    std::string pem;
    if (!file.isOpen() || !file.readAll(pem, MAX_KEY_FILE_SIZE)) {
        ostrel::log << ostrel::WARNING << file.refusal() << std::endl;
        failKeyFile("Failed to open public key file");
    }
    // The BIO reads straight from pem's memory without copying it, so pem must outlive it.
    std::unique_ptr<BIO, decltype(&BIO_free)> text(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                   &BIO_free);
    EVP_PKEY* key = text ? PEM_read_bio_PUBKEY(text.get(), nullptr, nullptr, nullptr) : nullptr;
    // A PEM public key may be of another kind, such as an elliptic curve key. No smart pointer
    // owns the key yet, so it is freed by hand.
    if (key != nullptr && EVP_PKEY_is_a(key, "RSA") != 1) {
        EVP_PKEY_free(key);
        key = nullptr;
    }
    if (key == nullptr) {
        // A failed parse leaves entries in the thread's error queue; kept, they would be printed
        // with a later, unrelated failure.
        ERR_clear_error();
        failKeyFile("Failed to open public key file 2");
    }
    return key;
}

// Members are built in the order they are declared: longEncrypter keeps a reference to
// shortEncrypter, which must therefore stay declared before it.
UploadEncryption::UploadEncryption(const std::string& keyFolder, const std::string& keyFileName)
    : shortEncrypter(readPublicKey(keyFolder, keyFileName)), longEncrypter(shortEncrypter) {}
