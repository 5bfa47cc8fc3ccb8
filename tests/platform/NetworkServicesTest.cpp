// The web client and the mail sender over libcurl, against real servers started on
// 127.0.0.1 for each test.
#include "CurlHttpClient.h"
#include "LoopbackServer.h"
#include "MailSender.h"
#include "ProcessRunner.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Returns the folder named by SUITE_SOURCE_DIR, or the working directory when it is unset; the
// SMTP fixture finds its Python server script under it.
fs::path sourceDir()
{
    const char *dir = std::getenv("SUITE_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::current_path();
}

// Without SUITE_FIXTURES the path is relative, so the fixtures are found only when the test starts
// from the matching working directory.
fs::path fixturesDir()
{
    const char *dir = std::getenv("SUITE_FIXTURES");
    return dir ? fs::path(dir) : fs::path("../shared/fixtures");
}

/// A port on 127.0.0.1 that nothing listens on: bound, then released.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // With sin_port left at zero, bind gets a free port on the loopback address chosen by the
    // kernel, and getsockname reads that number back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd);
    // Closing the socket releases the port with nobody listening on it, so a connection to it is
    // refused; sin_port is in network byte order, hence ntohs.
    return ntohs(address.sin_port);
}

TEST(CurlHttpClientTest, FetchesAPageFromALoopbackServer)
{
    testsupport::TempDir site;
    fs::copy_file(fixturesDir() / "network/azure-docs_aks_egress_checkip_dyndns_reply.html",
                  site.path() / "ip.html");
    // Port 0 lets the system pick a free port; " port " is the text just before the port number in
    // the line http.server prints when it starts, and -u keeps that line from waiting in Python's
    // output buffer.
    testsupport::LoopbackServer server({"/usr/bin/python3", "-u", "-m", "http.server", "--bind",
                                        "127.0.0.1", "--directory", site.str(), "0"},
                                       " port ");
    ASSERT_TRUE(server.running());
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());

    vpn::CurlHttpClient http(10);
    const vpn::HttpResponse page = http.get(base + "/ip.html");
    EXPECT_TRUE(page.completed) << page.error;
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("Current IP Address: 40.121.183.52</body>"), std::string::npos);

    // An error status still completes; its body is kept.
    const vpn::HttpResponse missing = http.get(base + "/nothing-here");
    // completed means an HTTP answer arrived, whatever its status, so a 404 shows up in status
    // rather than as a failure.
    EXPECT_TRUE(missing.completed);
    EXPECT_EQ(missing.status, 404);

    server.stop();
    // The same address with the server stopped: nothing answers, so the request fails with an
    // error text and no body.
    const vpn::HttpResponse down = http.get(base + "/ip.html");
    EXPECT_FALSE(down.completed);
    EXPECT_TRUE(down.body.empty());
    EXPECT_FALSE(down.error.empty());

    // Only web addresses: a file address is refused, not read.
    const vpn::HttpResponse file = http.get("file:///etc/passwd");
    EXPECT_FALSE(file.completed);
    EXPECT_TRUE(file.body.empty());
}

class SmtpTest : public ::testing::Test
{
protected:
    // Starts the Python SMTP server, which records accepted mail in received and the bytes of the
    // connection in wire, then points smtp at its port; extra adds flags such as a login or TLS.
    void startServer(std::vector<std::string> extra = {})
    {
        std::vector<std::string> args{"/usr/bin/python3",
                                      (sourceDir() / "tests/platform/smtp_server.py").string(),
                                      "--out",
                                      received.string(),
                                      "--wire",
                                      wire.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        server = std::make_unique<testsupport::LoopbackServer>(args, "PORT ");
        ASSERT_TRUE(server->running()) << "is python3-aiosmtpd installed?";
        smtp.host = "127.0.0.1";
        smtp.port = server->port();
        smtp.timeoutSeconds = 10;
    }
    /// A server that asks for the login "agent" with `password` (handed over in a file).
    void startServerWithLogin(const std::string &password, std::vector<std::string> extra = {})
    {
        testsupport::writeFile(dir.path() / "server-password", password);
        extra.insert(extra.end(), {"--user", "agent", "--password-file",
                                   (dir.path() / "server-password").string()});
        startServer(extra);
    }
    /// A throw-away certificate for 127.0.0.1, made now; the client trusts it through
    /// `smtp.caFile` only.
    std::vector<std::string> certificate()
    {
        const std::string cert = (dir.path() / "cert.pem").string();
        const std::string key = (dir.path() / "key.pem").string();
        const vpn::ProcessResult made = vpn::ProcessRunner::run(
            "/usr/bin/openssl",
            {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
             "-keyout", key, "-out", cert},
            "");
        // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions
        // returning void; the pair is returned as cert then key, the order the --tls and
        // --starttls flags take them.
        EXPECT_TRUE(made.started && made.exitStatus == 0) << "openssl could not make a certificate";
        return {cert, key};
    }
    std::string receivedText() const { return testsupport::readFile(received); }
    std::string wireText() const
    {
        // No wire file means the client never connected, which counts as nothing on the wire.
        return fs::exists(wire) ? testsupport::readFile(wire) : std::string();
    }
    /// Whether the password crossed the network readable: as itself or in the
    /// encodings of AUTH PLAIN and AUTH LOGIN.
    bool passwordOnWire(const std::string &user, const std::string &password) const
    {
        const std::string text = wireText();
        // AUTH PLAIN sends base64 of NUL, user, NUL, password; the NULs are built with
        // std::string(1, '\0') because a "\0" literal would convert to an empty string.
        const std::string plain = std::string(1, '\0') + user + std::string(1, '\0') + password;
        for (const std::string &form : {password, base64(plain), base64(password)}) {
            if (text.find(form) != std::string::npos)
                return true;
        }
        return false;
    }
    static std::string base64(const std::string &data)
    {
        static constexpr char kDigits[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        size_t i = 0;
        // Whole groups of three bytes become four digits of six bits each; the loop stops once
        // fewer than three bytes remain.
        for (; i + 2 < data.size(); i += 3) {
            const unsigned n = (static_cast<unsigned char>(data[i]) << 16) |
                               (static_cast<unsigned char>(data[i + 1]) << 8) |
                               static_cast<unsigned char>(data[i + 2]);
            for (int shift : {18, 12, 6, 0})
                out += kDigits[(n >> shift) & 63];
        }
        // One or two leftover bytes: for "ab", n is 0x616200 and the digits are 24, 22 and 8,
        // giving "YWI="; a single leftover byte gives two digits and "==".
        if (const size_t rest = data.size() - i; rest > 0) {
            unsigned n = static_cast<unsigned char>(data[i]) << 16;
            if (rest == 2)
                n |= static_cast<unsigned char>(data[i + 1]) << 8;
            out += kDigits[(n >> 18) & 63];
            out += kDigits[(n >> 12) & 63];
            out += rest == 2 ? kDigits[(n >> 6) & 63] : '=';
            out += '=';
        }
        return out;
    }

    testsupport::TempDir dir;
    // dir is declared above received and wire, so it is constructed first and dir.path() is valid
    // when these initialisers run; moving it below them would break that.
    fs::path received = dir.path() / "received.jsonl";
    fs::path wire = dir.path() / "wire.bin";
    std::unique_ptr<testsupport::LoopbackServer> server;
    vpn::SmtpServer smtp;
    vpn::SmtpMailSender sender;
    // The mail every SMTP test sends: subject, content, sender and recipient, in that order.
    const vpn::MailMessage notice{"VPN Server IP", "VPN Server IP: 192.0.2.7", "agent@example.org",
                                  "admin@example.org"};
    const std::string password = "right password";
};

TEST_F(SmtpTest, DeliversSubjectContentSenderAndRecipient)
{
    // A relay that takes mail without a login, in plain SMTP when asked for.
    startServer();
    smtp.security = vpn::SmtpSecurity::None;
    const vpn::MailResult result = sender.send(notice, smtp);
    ASSERT_TRUE(result.sent) << result.error;
    const std::string text = receivedText();
    EXPECT_NE(text.find("\"mail_from\": \"agent@example.org\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"rcpt_tos\": [\"admin@example.org\"]"), std::string::npos) << text;
    // received holds the mail as JSON text, so the CRLFs of the message appear there as the
    // escaped characters \r\n.
    EXPECT_NE(text.find("Subject: VPN Server IP\\r\\n"), std::string::npos) << text;
    EXPECT_NE(text.find("From: agent@example.org\\r\\n"), std::string::npos) << text;
    EXPECT_NE(text.find("To: admin@example.org\\r\\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\\r\\n\\r\\nVPN Server IP: 192.0.2.7"), std::string::npos) << text;
}

TEST_F(SmtpTest, TheDefaultUpgradesWithStartTlsAndKeepsThePasswordOffTheWire)
{
    const auto pair = certificate();
    // The server offers STARTTLS with the fresh certificate and asks for the login agent with
    // password.
    startServerWithLogin(password, {"--starttls", pair[0], pair[1]});
    EXPECT_EQ(smtp.security, vpn::SmtpSecurity::StartTls); // what a new setting gets
    smtp.caFile = pair[0];
    smtp.user = "agent";
    smtp.password = password;
    const vpn::MailResult accepted = sender.send(notice, smtp);
    ASSERT_TRUE(accepted.sent) << accepted.error;
    EXPECT_NE(receivedText().find("\"login\": \"agent\""), std::string::npos) << receivedText();
    // The STARTTLS command goes out before the upgrade and so appears in clear; what follows it,
    // the password and the mail included, must not.
    EXPECT_NE(wireText().find("STARTTLS\r\n"), std::string::npos);
    EXPECT_FALSE(passwordOnWire("agent", password));
    // Nor the mail itself.
    EXPECT_EQ(wireText().find("VPN Server IP"), std::string::npos);

    smtp.password = "wrong password";
    const vpn::MailResult refused = sender.send(notice, smtp);
    EXPECT_FALSE(refused.sent);
    EXPECT_NE(refused.error.find("refused the login"), std::string::npos) << refused.error;
    EXPECT_FALSE(passwordOnWire("agent", "wrong password"));

    // Without a login the server accepts nothing either.
    smtp.user.clear();
    const vpn::MailResult anonymous = sender.send(notice, smtp);
    EXPECT_FALSE(anonymous.sent);
    EXPECT_FALSE(anonymous.error.empty());
    const std::string text = receivedText();
    // Only the first send in this test was accepted, so received holds exactly one line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST_F(SmtpTest, WithoutEncryptionNoPasswordAndNoMailLeaveTheMachine)
{
    // A server that offers a login but no STARTTLS (a careless one, or someone in
    // the middle who took the offer out), and settings that would send in the clear.
    struct Case
    {
        const char *what;
        vpn::SmtpSecurity security;
        std::string expectedError;
        bool connects;
    };
    // connects says whether the client reaches the server at all: the StartTls case is refused
    // only after the server's reply lacks STARTTLS, while None with a password is refused before
    // connecting.
    const std::vector<Case> cases{
        {"STARTTLS required, none offered", vpn::SmtpSecurity::StartTls, "does not offer STARTTLS",
         true},
        {"no security with a login", vpn::SmtpSecurity::None,
         "a password is never sent unencrypted", false},
    };
    int n = 0;
    for (const auto &c : cases) {
        // A wire file per case, so the second case's empty-wire check cannot see bytes left by the
        // first; the server started next writes to it.
        wire = dir.path() / ("wire-" + std::to_string(n++) + ".bin");
        startServerWithLogin(password);
        smtp.security = c.security;
        smtp.user = "agent";
        smtp.password = password;
        const vpn::MailResult result = sender.send(notice, smtp);
        EXPECT_FALSE(result.sent) << c.what;
        EXPECT_NE(result.error.find(c.expectedError), std::string::npos)
            << c.what << ": " << result.error;
        EXPECT_FALSE(passwordOnWire("agent", password)) << c.what << ":\n" << wireText();
        EXPECT_EQ(wireText().find("AUTH"), std::string::npos) << c.what;
        EXPECT_EQ(wireText().find("VPN Server IP"), std::string::npos) << c.what;
        // wireText() is empty when the file never appeared, so an empty wire means no connection
        // was made.
        EXPECT_EQ(!wireText().empty(), c.connects) << c.what;
        EXPECT_TRUE(receivedText().empty()) << c.what;
        server.reset();
    }
}

TEST_F(SmtpTest, TlsFromTheFirstByteAndAnUntrustedCertificate)
{
    const auto pair = certificate();
    startServerWithLogin(password, {"--tls", pair[0], pair[1]});
    smtp.security = vpn::SmtpSecurity::Tls;
    smtp.user = "agent";
    smtp.password = password;

    // A certificate no known authority signed: nothing is sent.
    const vpn::MailResult untrusted = sender.send(notice, smtp);
    EXPECT_FALSE(untrusted.sent);
    EXPECT_NE(untrusted.error.find("certificate"), std::string::npos) << untrusted.error;
    EXPECT_TRUE(receivedText().empty());

    smtp.caFile = pair[0];
    const vpn::MailResult accepted = sender.send(notice, smtp);
    ASSERT_TRUE(accepted.sent) << accepted.error;
    EXPECT_NE(receivedText().find("\"login\": \"agent\""), std::string::npos);
    EXPECT_FALSE(wireText().empty());
    EXPECT_FALSE(passwordOnWire("agent", password));
    // With TLS from the first byte even the greeting is encrypted, so EHLO never shows in clear,
    // unlike in the STARTTLS test.
    EXPECT_EQ(wireText().find("EHLO"), std::string::npos); // encrypted from the start
}

TEST_F(SmtpTest, ServerDownAndBadSettingsAreReported)
{
    // No server is started here; closedPort() gives a port nothing listens on, so the connection
    // is refused.
    smtp.host = "127.0.0.1";
    smtp.port = closedPort();
    smtp.timeoutSeconds = 10;
    const vpn::MailResult down = sender.send(notice, smtp);
    EXPECT_FALSE(down.sent);
    EXPECT_NE(down.error.find("cannot reach the mail server"), std::string::npos) << down.error;

    // An empty host and then an empty recipient are each reported with their own exact text.
    smtp.host.clear();
    EXPECT_EQ(sender.send(notice, smtp).error, "no outgoing mail server is set");
    smtp.host = "127.0.0.1";
    vpn::MailMessage noRecipient = notice;
    noRecipient.recipient.clear();
    EXPECT_EQ(sender.send(noRecipient, smtp).error, "no recipient address is set");

    // A line break in an address could add headers of its own: refused.
    vpn::MailMessage forged = notice;
    // CRLF followed by a header line: taken as is, it would add a Bcc header to the mail.
    forged.recipient = "admin@example.org\r\nBcc: someone@example.org";
    const vpn::MailResult refused = sender.send(forged, smtp);
    EXPECT_FALSE(refused.sent);
    EXPECT_NE(refused.error.find("line break"), std::string::npos);
}

TEST(SmtpMessageTest, BodyLinesEndInCrLfAndNonAsciiSubjectsAreEncoded)
{
    const std::string text = vpn::SmtpMailSender::composeMessage(
        {"Adresse geändert", "one\ntwo\r\nthree", "a@b", "c@d"});
    // ä is the UTF-8 bytes C3 A4 and the space becomes =20 in this Q encoding, wrapped as an
    // encoded word.
    EXPECT_NE(text.find("Subject: =?UTF-8?Q?Adresse=20ge=C3=A4ndert?=\r\n"), std::string::npos)
        << text;
    // A bare \n becomes CRLF, an existing CRLF is not doubled, and the last line also ends in
    // CRLF.
    EXPECT_NE(text.find("\r\n\r\none\r\ntwo\r\nthree\r\n"), std::string::npos) << text;
}

TEST(SmtpSecurityNameTest, OnlyTheThreeNamesAreKnownAndAnyOtherIsAnError)
{
    for (const auto security :
         {vpn::SmtpSecurity::None, vpn::SmtpSecurity::StartTls, vpn::SmtpSecurity::Tls}) {
        EXPECT_EQ(vpn::smtpSecurityFromName(vpn::smtpSecurityName(security)), security);
        EXPECT_EQ(vpn::smtpSecurityProblem(vpn::smtpSecurityName(security)), "");
    }
    // Names must match exactly: the wrong case, an empty name, a leading space or a trailing
    // newline are each refused.
    for (const std::string name : {"STARTTLS", "bogus", "", "ssl", " tls", "none\n"}) {
        EXPECT_EQ(vpn::smtpSecurityFromName(name), std::nullopt) << name;
        EXPECT_NE(vpn::smtpSecurityProblem(name).find("is not one of none, starttls, tls"),
                  std::string::npos)
            << name;
    }
}

} // namespace
