/*
 * Makes P-256 keys and X.509 certificates with OpenSSL and keeps a self-signed pair in a data
 * folder. On first use the pair is generated in memory as PEM text and then written to two files;
 * later calls return the existing paths. A certificate can also be signed by a given issuer, whose
 * PEM texts are parsed first. Failures detected here are raised as CertificateError, and OpenSSL
 * objects held in the smart pointers are freed on those paths too.
 */
#include "Certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

#include "core/files/FileWriting.h"

namespace build_service {

namespace {

// The free function is a template argument, so the deleter has no state and needs no function
// pointer at run time. unique_ptr does not call it for null.
template <typename T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

std::string bioText(BIO* bio) {
    char* data = nullptr;
    // The bytes still belong to the BIO, so they are copied out by length before the caller frees
    // it.
    long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

KeyPtr readKey(const std::string& pem) {
    // The BIO reads straight from the string without copying it, so pem has to outlive it, as it
    // does within this function.
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!key) {
        throw CertificateError("Cannot read the issuer's key");
    }
    return key;
}

CertPtr readCertificate(const std::string& pem) {
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    CertPtr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!cert) {
        throw CertificateError("Cannot read the issuer's certificate");
    }
    return cert;
}

void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    // The context lets OpenSSL derive values from the certificates themselves: the subject key
    // identifier from cert's public key, the authority key identifier from issuer. The public key
    // must therefore be set before extensions are added.
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (extension == nullptr) {
        throw CertificateError("Cannot make the certificate extension " + value);
    }
    // The certificate takes its own copy, so the extension is freed whether or not adding it
    // worked. The position -1 appends it.
    bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    if (!added) {
        throw CertificateError("Cannot add the certificate extension " + value);
    }
}

} // namespace

KeyAndCertificate Certificates::make(const CertificateRequest& request, const KeyAndCertificate* issuer) {
    KeyPtr key(EVP_EC_gen("P-256"));
    if (!key) {
        throw CertificateError("Cannot generate a key");
    }
    CertPtr cert(X509_new());
    if (!cert) {
        throw CertificateError("Cannot make a certificate");
    }
    // Both stay null without an issuer, and the code below then uses the new key and certificate
    // as their own signer.
    KeyPtr issuerKey;
    CertPtr issuerCert;
    if (issuer != nullptr) {
        issuerKey = readKey(issuer->keyPem);
        issuerCert = readCertificate(issuer->certificatePem);
    }
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clears the top bit, so a first byte of 0xC3 becomes 0x43. The serial then stays below 2^127
    // and its signed DER form fits in 16 bytes without a leading zero.
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get()));
    BN_free(number);
    // Version numbers count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    // Valid from an hour ago, so a client whose clock runs slightly behind still accepts it. The
    // default of 3650 days gives an end 315,360,000 seconds from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(request.validDays) * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    // Points into the certificate, so it is not freed here. It must be filled in before the issuer
    // name is set, because a self-signed certificate copies it as its issuer.
    X509_NAME* subject = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(request.commonName.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert.get(), issuerCert ? X509_get_subject_name(issuerCert.get()) : subject);

    X509* signer = issuerCert ? issuerCert.get() : cert.get();
    addExtension(cert.get(), signer, NID_basic_constraints,
                 request.isAuthority ? "critical,CA:TRUE" : "critical,CA:FALSE");
    addExtension(cert.get(), signer, NID_key_usage,
                 request.isAuthority ? "critical,keyCertSign,cRLSign,digitalSignature" : "critical,digitalSignature");
    addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    if (issuerCert) {
        addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    }
    std::string names;
    for (const std::string& dns : request.dnsNames) {
        names += (names.empty() ? "DNS:" : ",DNS:") + dns;
    }
    for (const std::string& ip : request.ipAddresses) {
        names += (names.empty() ? "IP:" : ",IP:") + ip;
    }
    if (!names.empty()) {
        addExtension(cert.get(), signer, NID_subject_alt_name, names);
    }
    if (!request.isAuthority) {
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    }
    // Signs last, because the signature covers every field and extension set above. X509_sign
    // returns the signature's size, and 0 on failure.
    if (X509_sign(cert.get(), issuerKey ? issuerKey.get() : key.get(), EVP_sha256()) == 0) {
        throw CertificateError("Cannot sign the certificate");
    }

    BioPtr keyBio(BIO_new(BIO_s_mem()));
    BioPtr certBio(BIO_new(BIO_s_mem()));
    // No cipher is given, so the key's PEM text is unencrypted and its protection is left to the
    // file's access rights.
    if (PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_bio_X509(certBio.get(), cert.get()) != 1) {
        throw CertificateError("Cannot write the key or certificate");
    }
    return {bioText(keyBio.get()), bioText(certBio.get())};
}

void Certificates::writeFileAtomically(const std::filesystem::path& file, const std::string& content, bool secret) {
    const WriteResult written = ostrel::file_writing::writeFile(file.string(), content,
                                                                secret ? ostrel::file_writing::Access::OwnerOnly
                                                                       : ostrel::file_writing::Access::Default);
    if (written.refused()) {
        throw CertificateError("Cannot make the service's certificate: " + written.reason() + ".");
    }
    if (written.failed()) {
        throw CertificateError("Cannot make the service's certificate: could not write " + file.string() + ": " +
                               written.reason());
    }
}

std::pair<std::filesystem::path, std::filesystem::path>
Certificates::ensureSelfSigned(const std::filesystem::path& dataDir) {
    std::filesystem::path certFile = dataDir / "certificate.pem";
    std::filesystem::path keyFile = dataDir / "key.pem";
    // One file alone is not enough, since a key and certificate must match: if either is missing,
    // both are made anew.
    if (std::filesystem::exists(certFile) && std::filesystem::exists(keyFile)) {
        return {certFile, keyFile};
    }
    std::error_code error;
    std::filesystem::create_directories(dataDir, error);
    if (error) {
        throw CertificateError("Cannot create the data folder " + dataDir.string() + ": " + error.message());
    }
    KeyAndCertificate made = Certificates::make({"Ostrel local build service", {"localhost"}, {"127.0.0.1", "::1"}});
    // The key goes first. In a new folder, a failure before the certificate is written leaves the
    // key alone, and the next call makes a fresh pair.
    writeFileAtomically(keyFile, made.keyPem, true);
    writeFileAtomically(certFile, made.certificatePem, false);
    return {certFile, keyFile};
}

} // namespace build_service
