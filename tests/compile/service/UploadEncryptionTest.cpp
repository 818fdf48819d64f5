/*
 * Seals data with a public key and opens it with the matching private half, then checks how unfit
 * keys are refused and runs one build through a local service. The fixture writes a new key pair
 * into its own temporary directory before each test. Sizes and offsets follow one layout: a
 * 256-byte RSA block, a 16-byte IV, then the padded ciphertext.
 */
#include "compile/service/UploadEncryption.h"

#include "UploadDecryption.h"
#include "core/Logger.h"
#include "support/LocalBuildService.h"

#include "compile/service/BuildServiceClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>

using testing::HasSubstr;

namespace {

// Writes a fresh key pair: the public half as a SubjectPublicKeyInfo PEM, the private half beside it.
void writeKeyPair(const std::filesystem::path& publicFile, const std::filesystem::path& privateFile, EVP_PKEY* key) {
    std::FILE* out = std::fopen(publicFile.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    PEM_write_PUBKEY(out, key);
    std::fclose(out);
    out = std::fopen(privateFile.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // With no cipher and no passphrase the private PEM is written unencrypted, so it loads without
    // a prompt.
    PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(out);
}

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

class UploadEncryptionTest : public testing::Test {
protected:
    void SetUp() override {
        // 2048 bits give an RSA block of 256 bytes, which the size and substr checks below count
        // on.
        std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_RSA_gen(2048));
        ASSERT_TRUE(key);
        writeKeyPair(dir / "_pub.pem", dir / "private.pem", key.get());
    }

    // Returns the text of the runtime_error the action throws, once it has checked that the log
    // holds the same text. The log points at a local stream meanwhile, so it is set back before
    // that stream goes out of scope.
    std::string runMessage(const std::function<void()>& action) {
        std::ostringstream logged;
        ostrel::log.setOutput(&logged);
        try {
            action();
        } catch (const std::runtime_error& e) {
            ostrel::log.setOutput(nullptr);
            EXPECT_THAT(logged.str(), HasSubstr(e.what()));
            return e.what();
        }
        ostrel::log.setOutput(nullptr);
        return "no error";
    }

    ostrel_test::TempDir dir;
};

} // namespace

TEST_F(UploadEncryptionTest, TheServiceKeyOpensWhatTheStudioEncrypted) {
    UploadEncryption encryption(dir.str(), "_pub.pem");
    build_service::UploadDecryption decryption(dir / "private.pem");
    // Padding adds at least one byte, so 15 bytes seal to 288, while 16 need a second block and
    // seal to 304.
    for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 1000u}) {
        SCOPED_TRACE(size);
        std::string data;
        for (std::size_t i = 0; i < size; ++i) {
            // Steps of 7 reach every byte value within 256 bytes; the 1000-byte case meets its
            // first zero at index 219.
            data.push_back(static_cast<char>(i * 7 + 3));
        }
        std::string sealed = encryption.encrypt(data);
        EXPECT_EQ(sealed.size(), 256 + 16 + 16 * (size / 16 + 1));
        EXPECT_EQ(decryption.decrypt(sealed), data);
    }
}

TEST_F(UploadEncryptionTest, EveryEncryptionDrawsItsOwnKeyAndIv) {
    UploadEncryption first(dir.str(), "_pub.pem");
    UploadEncryption second(dir.str(), "_pub.pem");
    std::string a = first.encrypt("same archive");
    std::string b = second.encrypt("same archive");
    EXPECT_NE(a.substr(256, 16), b.substr(256, 16));
    EXPECT_NE(a.substr(272), b.substr(272));
    // One encryption keeps its IV: the same data gives the same ciphertext after the RSA block.
    EXPECT_EQ(first.encrypt("same archive").substr(256), a.substr(256));
}

TEST_F(UploadEncryptionTest, KeyFilesThatCannotBeUsedAreRefusedWithTheirMessages) {
    ostrel_test::writeFile(dir / "garbage.pem", "-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n");
    // A well-formed PEM holding an elliptic curve key gets the same message as garbage, since only
    // RSA will do.
    std::unique_ptr<EVP_PKEY, KeyFree> ec(EVP_EC_gen("P-256"));
    writeKeyPair(dir / "ec.pem", dir / "ec-private.pem", ec.get());

    EXPECT_EQ(runMessage([&] { UploadEncryption(dir.str(), "absent.pem"); }), "Failed to open public key file");
    EXPECT_EQ(runMessage([&] { UploadEncryption(dir.str(), "garbage.pem"); }), "Failed to open public key file 2");
    EXPECT_EQ(runMessage([&] { UploadEncryption(dir.str(), "ec.pem"); }), "Failed to open public key file 2");
}

TEST_F(UploadEncryptionTest, TheWorkingDirectoryIsNeverWhereTheKeyComesFrom) {
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // The key does lie in the current directory here, so the failure shows that "." is not
    // resolved against it.
    std::string message = runMessage([&] { UploadEncryption(".", "_pub.pem"); });
    std::filesystem::current_path(before);
    EXPECT_EQ(message, "Failed to open public key file");
}

TEST_F(UploadEncryptionTest, AKeyTooShortForTheKeyBlockFailsWithOpenSslsErrors) {
    // 512 bits leave a block of only 64 bytes. The constructor still accepts this key, and the
    // failure comes from encrypt.
    std::unique_ptr<EVP_PKEY, KeyFree> small(EVP_RSA_gen(512));
    ASSERT_TRUE(small);
    writeKeyPair(dir / "small.pem", dir / "small-private.pem", small.get());
    UploadEncryption encryption(dir.str(), "small.pem");
    testing::internal::CaptureStderr();
    EXPECT_THROW(encryption.encrypt("archive"), std::runtime_error);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
}

TEST_F(UploadEncryptionTest, AnEncryptedUploadIsBuiltByAServiceHoldingThePrivateKey) {
    build_service::ServiceOptions options;
    options.privateKeyFile = dir / "private.pem";
    ostrel_test::LocalBuildService service(options);
    UploadEncryption encryption(dir.str(), "_pub.pem");
    std::filesystem::path sealed = dir / "upload.zip_encrypted";
    ostrel_test::writeFile(sealed, encryption.encrypt(ostrel_test::sampleUpload()));

    CloudClient client(service.url(), ostrel_test::LocalBuildService::token, service.caFile());
    std::string id = client.requestImplementation(sealed.string(), "");
    // The status is asked for after this step, by which time the build must be DONE.
    service.advance(std::chrono::minutes(1));
    auto [status, archive] = client.updateRequestStatus(id);
    EXPECT_EQ(status, "DONE");
    EXPECT_EQ(build_service::ZipArchive::read(archive).count("Ostrel.bin"), 1u);
}
