#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace build_service {

class CertificateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A private key and its certificate, both PEM.
struct KeyAndCertificate {
    std::string keyPem;
    std::string certificatePem;
};

struct CertificateRequest {
    std::string commonName;
    std::vector<std::string> dnsNames;
    std::vector<std::string> ipAddresses;
    bool isAuthority = false;
    int validDays = 3650;
};

class Certificates {
public:
    // A fresh EC P-256 key and a certificate for it, signed by issuer, or self-signed when issuer is null.
    static KeyAndCertificate make(const CertificateRequest& request, const KeyAndCertificate* issuer = nullptr);

    // The service's own certificate in its data folder: made at first start for the loopback names (localhost,
    // 127.0.0.1, ::1) and kept afterwards. Returns the paths of the certificate and key files.
    static std::pair<std::filesystem::path, std::filesystem::path>
    ensureSelfSigned(const std::filesystem::path& dataDir);

    // Writes through the studio's write door (a new temporary file in the same folder, then a rename); owner-only
    // when secret. A symbolic link at the file's name, whatever it leads to, is neither written through nor replaced:
    // that raises a CertificateError naming the link, as any other failure does.
    static void writeFileAtomically(const std::filesystem::path& file, const std::string& content, bool secret);
};

} // namespace build_service
