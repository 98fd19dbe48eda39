#include "platform/net/Http.h"

#include "tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zr::net;

namespace {

// Turns a free function into a deleter type, so each alias below releases its object with the
// matching OpenSSL call.
template <auto Free> struct Deleter {
    template <typename T> void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509_free>>;
using Context = std::unique_ptr<SSL_CTX, Deleter<SSL_CTX_free>>;
using Session = std::unique_ptr<SSL, Deleter<SSL_free>>;

// Closes the descriptor when it leaves scope; -1 means none is held.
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
    // Version field 2 means X.509 version 3, which extensions such as the subject alternative name
    // below require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Valid from a minute ago until an hour ahead, so the time check passes for the whole test.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer set to the subject itself, which is what makes the certificate self-signed.
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(cert.get(), san, -1);
    X509_EXTENSION_free(san);
    X509_sign(cert.get(), key, EVP_sha256());
    return cert;
}

std::string Pem(X509* cert) {
    std::unique_ptr<BIO, Deleter<BIO_free>> bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert);
    char* data = nullptr;
    // The pointer refers into the BIO's own memory, so it is copied into the string before the BIO
    // is freed on return.
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(length));
}

// An HTTPS server on 127.0.0.1 for up to `count` connections, answering each request's target
// with the raw response `answer` gives; its certificate is trusted while it lives.
class TlsServer {
public:
    // Members initialise in declaration order, key_, cert_, ctx_, which the certificate needs
    // because it is built from key_.
    TlsServer(int count, std::function<std::string(const std::string& target)> answer)
        : key_(EVP_EC_gen("P-256")), cert_(SelfSignedCertificate(key_.get())),
          ctx_(SSL_CTX_new(TLS_server_method())) {
        SSL_CTX_use_certificate(ctx_.get(), cert_.get());
        SSL_CTX_use_PrivateKey(ctx_.get(), key_.get());
        listener_.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(addr);
        bind(listener_.fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        // The zeroed port asked for an ephemeral one; getsockname reads back which port was bound.
        getsockname(listener_.fd, reinterpret_cast<sockaddr*>(&addr), &length);
        listen(listener_.fd, 4);
        port_ = ntohs(addr.sin_port);
        // Makes fetches trust this certificate until the destructor clears it.
        SetTrustedCertificatesForTesting(Pem(cert_.get()));
        thread_ = std::thread([this, count, answer = std::move(answer)] {
            // Serves up to count connections, stopping early once Serve reports the listener shut
            // down.
            for (int i = 0; i < count && Serve(answer); ++i) {
            }
        });
    }
    ~TlsServer() {
        Join();
        // Cleared only after the join, so the trust lasts while any connection is being served.
        SetTrustedCertificatesForTesting({});
    }
    // Stops the server once the client is done; the targets requested.
    const std::vector<std::string>& Join() {
        // A thread joins once; later calls just return the targets already recorded.
        if (thread_.joinable()) {
            // Wakes an accept that waits for a connection the client never made.
            shutdown(listener_.fd, SHUT_RDWR);
            thread_.join();
        }
        // Read after the join, so the server thread has finished writing to it.
        return targets_;
    }
    std::string Url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    // False once the listener is shut down.
    bool Serve(const std::function<std::string(const std::string&)>& answer) {
        Fd peer{accept(listener_.fd, nullptr, nullptr)};
        if (peer.fd < 0)
            return false;
        Session ssl(SSL_new(ctx_.get()));
        SSL_set_fd(ssl.get(), peer.fd);
        // A failed handshake or read skips this connection but returns true, so serving goes on.
        if (SSL_accept(ssl.get()) != 1)
            return true;
        std::string head;
        char buffer[1024];
        // Reads until the blank line that ends the headers; any request body is left unread.
        while (head.find("\r\n\r\n") == std::string::npos) {
            const int n = SSL_read(ssl.get(), buffer, sizeof buffer);
            if (n <= 0)
                return true;
            head.append(buffer, static_cast<size_t>(n));
        }
        // The target lies between the first two spaces of the request line: "GET /next HTTP/1.1"
        // gives "/next".
        const size_t start = head.find(' ') + 1;
        targets_.push_back(head.substr(start, head.find(' ', start) - start));
        const std::string reply = answer(targets_.back());
        // The whole reply in one write, then a TLS close; each connection carries one request.
        SSL_write(ssl.get(), reply.data(), static_cast<int>(reply.size()));
        SSL_shutdown(ssl.get());
        return true;
    }

    Key key_;
    Cert cert_;
    Context ctx_;
    Fd listener_;
    uint16_t port_ = 0;
    std::vector<std::string> targets_;
    std::thread thread_;
};

// A 302 with an empty body that closes the connection, matching a server that answers one request
// per connection.
std::string Redirect(const std::string& location) {
    return "HTTP/1.1 302 Found\r\nLocation: " + location +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

} // namespace

TEST(Https, UntrustedCertificateIsRefused) {
    Key key(EVP_EC_gen("P-256"));
    ASSERT_TRUE(key);
    Cert cert = SelfSignedCertificate(key.get());
    Context ctx(SSL_CTX_new(TLS_server_method()));
    ASSERT_EQ(SSL_CTX_use_certificate(ctx.get(), cert.get()), 1);
    ASSERT_EQ(SSL_CTX_use_PrivateKey(ctx.get(), key.get()), 1);

    // Built by hand rather than with TlsServer, so this certificate is never registered as
    // trusted.
    Fd listener{socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    ASSERT_EQ(bind(listener.fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(getsockname(listener.fd, reinterpret_cast<sockaddr*>(&addr), &length), 0);
    ASSERT_EQ(listen(listener.fd, 1), 0);

    bool handshakeDone = false;
    // handshakeDone is written on this thread and read only after join.
    std::thread server([&] {
        Fd peer{accept(listener.fd, nullptr, nullptr)};
        Session ssl(SSL_new(ctx.get()));
        SSL_set_fd(ssl.get(), peer.fd);
        // The client is expected to abort the handshake, so SSL_accept fails and nothing is
        // written.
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

TEST(Https, RedirectsStayOnHttps) {
    zr::test::LoopbackHttpServer plain(
        [](zr::test::LoopbackHttpExchange& x) { x.Respond(200, "in the clear"); });
    // A reachable plain HTTP URL, so a followed downgrade would show up as a request there.
    const std::string downgrade = plain.Url("/final");
    std::string self;
    // Three connections cover /secure, /start and /next; the thread stops after those or when
    // joined.
    TlsServer server(3, [&](const std::string& target) {
        if (target == "/start")
            return Redirect(self + "/next");
        if (target == "/next")
            return Redirect(downgrade);
        return std::string(
            "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecure");
    });
    // Set after construction because the port is known only then; the handler reads it only once
    // /start is requested below.
    self = server.Url("");

    HttpRequestSpec spec;
    spec.options.totalTimeout = std::chrono::seconds(20);
    spec.url = server.Url("/secure");
    // The direct fetch proves the certificate is trusted, so the later Security error comes from
    // the redirect, not the handshake.
    const HttpResponse direct = Fetch(spec);
    ASSERT_TRUE(direct.Succeeded()) << direct.message;
    EXPECT_EQ(std::string(direct.body.begin(), direct.body.end()), "secure");

    spec.url = server.Url("/start");
    const HttpResponse r = Fetch(spec);
    EXPECT_EQ(r.error, HttpError::Security) << r.message;
    EXPECT_TRUE(r.body.empty());
    // https to https is followed; https to http is not.
    EXPECT_EQ(server.Join(), (std::vector<std::string>{"/secure", "/start", "/next"}));
    EXPECT_TRUE(plain.Requests().empty());
}
