/*
 * Computes SHA-256 digests of bytes in memory, of an open descriptor or of a path, through
 * OpenSSL's EVP interface. Each digest gets its own context, which is started, fed and finished
 * once, so calls share no state. Trouble in OpenSSL throws, while a file that cannot be opened or
 * read gives an empty optional.
 */
#include "core/files/ContentDigest.h"

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <vector>

#include <openssl/evp.h>
#include <unistd.h>

#include "core/files/ReadableFile.h"

namespace ostrel::content_digest {

namespace {

struct ContextFreer {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_MD_CTX, ContextFreer>;

Context started() {
    Context context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 is not available");
    }
    return context;
}

ContentDigest finished(EVP_MD_CTX* context) {
    ContentDigest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest.data(), &length) != 1 || length != digest.size()) {
        throw std::runtime_error("SHA-256 is not available");
    }
    return digest;
}

} // namespace

ContentDigest of(std::span<const char> bytes) {
    const Context context = started();
    if (EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1) {
        throw std::runtime_error("SHA-256 is not available");
    }
    return finished(context.get());
}

std::optional<ContentDigest> ofOpenFile(int fd) {
    const Context context = started();
    std::vector<char> buffer(64 * 1024);
    // The offset is kept here and grows by what each read gave, so a short read loses nothing:
    // 100000 bytes may come as 65536 and 34464, and the read at 100000 then gives 0, which ends
    // the loop.
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), at);
        if (got < 0) {
            if (errno == EINTR) {
                // An interrupted read gave no bytes, so the same offset is asked for again.
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got)) != 1) {
            throw std::runtime_error("SHA-256 is not available");
        }
        at += got;
    }
    return finished(context.get());
}

std::optional<ContentDigest> ofFile(const std::string& path) {
    const ReadableFile file(path);
    return file.isOpen() ? ofOpenFile(file.descriptor()) : std::nullopt;
}

} // namespace ostrel::content_digest
