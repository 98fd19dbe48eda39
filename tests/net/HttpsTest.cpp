#include "platform/net/Http.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace zr::net;

namespace {

template <auto Free> struct Deleter {
    template <typename T> void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509_free>>;
using Context = std::unique_ptr<SSL_CTX, Deleter<SSL_CTX_free>>;
using Session = std::unique_ptr<SSL, Deleter<SSL_free>>;

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            close(fd);
    }
};

// A certificate for 127.0.0.1 signed by itself: valid in every respect but its issuer, whom
// nobody trusts.
Cert SelfSignedCertificate(EVP_PKEY* key) {
    Cert cert(X509_new());
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509_sign(cert.get(), key, EVP_sha256());
    return cert;
}

} // namespace

TEST(Https, UntrustedCertificateIsRefused) {
    Key key(EVP_EC_gen("P-256"));
    ASSERT_TRUE(key);
    Cert cert = SelfSignedCertificate(key.get());
    Context ctx(SSL_CTX_new(TLS_server_method()));
    ASSERT_EQ(SSL_CTX_use_certificate(ctx.get(), cert.get()), 1);
    ASSERT_EQ(SSL_CTX_use_PrivateKey(ctx.get(), key.get()), 1);

    Fd listener{socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    ASSERT_EQ(bind(listener.fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(getsockname(listener.fd, reinterpret_cast<sockaddr*>(&addr), &length), 0);
    ASSERT_EQ(listen(listener.fd, 1), 0);

    bool handshakeDone = false;
    std::thread server([&] {
        Fd peer{accept(listener.fd, nullptr, nullptr)};
        Session ssl(SSL_new(ctx.get()));
        SSL_set_fd(ssl.get(), peer.fd);
        handshakeDone = SSL_accept(ssl.get()) == 1;
        if (handshakeDone) {
            const char reply[] =
                "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
            SSL_write(ssl.get(), reply, sizeof(reply) - 1);
            SSL_shutdown(ssl.get());
        }
    });

    HttpRequestSpec spec;
    spec.url = "https://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";
    spec.options.totalTimeout = std::chrono::seconds(20);
    const HttpResponse r = Fetch(spec);
    server.join();

    EXPECT_EQ(r.error, HttpError::Security) << r.message;
    EXPECT_FALSE(handshakeDone);
    EXPECT_TRUE(r.body.empty());
}
