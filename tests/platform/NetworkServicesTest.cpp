// The web client and the mail sender over libcurl, against real servers started on
// 127.0.0.1 for each test.
#include "CurlHttpClient.h"
#include "LoopbackServer.h"
#include "MailSender.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

fs::path sourceDir()
{
    const char *dir = std::getenv("SUITE_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::current_path();
}

fs::path fixturesDir()
{
    const char *dir = std::getenv("SUITE_FIXTURES");
    return dir ? fs::path(dir) : fs::path("../shared/fixtures");
}

/// A port on 127.0.0.1 that nothing listens on: bound, then released.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

TEST(CurlHttpClientTest, FetchesAPageFromALoopbackServer)
{
    testsupport::TempDir site;
    fs::copy_file(fixturesDir() / "network/azure-docs_aks_egress_checkip_dyndns_reply.html",
                  site.path() / "ip.html");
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
    EXPECT_TRUE(missing.completed);
    EXPECT_EQ(missing.status, 404);

    server.stop();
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
    void startServer(std::vector<std::string> extra = {})
    {
        std::vector<std::string> args{"/usr/bin/python3",
                                      (sourceDir() / "tests/platform/smtp_server.py").string(),
                                      "--out", received.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        server = std::make_unique<testsupport::LoopbackServer>(args, "PORT ");
        ASSERT_TRUE(server->running()) << "is python3-aiosmtpd installed?";
        smtp.host = "127.0.0.1";
        smtp.port = server->port();
        smtp.timeoutSeconds = 10;
    }
    std::string receivedText() const { return testsupport::readFile(received); }

    testsupport::TempDir dir;
    fs::path received = dir.path() / "received.jsonl";
    std::unique_ptr<testsupport::LoopbackServer> server;
    vpn::SmtpServer smtp;
    vpn::SmtpMailSender sender;
    const vpn::MailMessage notice{"VPN Server IP", "VPN Server IP: 192.0.2.7", "agent@example.org",
                                  "admin@example.org"};
};

TEST_F(SmtpTest, DeliversSubjectContentSenderAndRecipient)
{
    startServer();
    const vpn::MailResult result = sender.send(notice, smtp);
    ASSERT_TRUE(result.sent) << result.error;
    const std::string text = receivedText();
    EXPECT_NE(text.find("\"mail_from\": \"agent@example.org\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"rcpt_tos\": [\"admin@example.org\"]"), std::string::npos) << text;
    EXPECT_NE(text.find("Subject: VPN Server IP\\r\\n"), std::string::npos) << text;
    EXPECT_NE(text.find("From: agent@example.org\\r\\n"), std::string::npos) << text;
    EXPECT_NE(text.find("To: admin@example.org\\r\\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\\r\\n\\r\\nVPN Server IP: 192.0.2.7"), std::string::npos) << text;
}

TEST_F(SmtpTest, LogsInAndReportsARefusedLogin)
{
    startServer({"--user", "agent", "--password", "right password"});
    smtp.user = "agent";
    smtp.password = "right password";
    const vpn::MailResult accepted = sender.send(notice, smtp);
    ASSERT_TRUE(accepted.sent) << accepted.error;
    EXPECT_NE(receivedText().find("\"login\": \"agent\""), std::string::npos) << receivedText();

    smtp.password = "wrong password";
    const vpn::MailResult refused = sender.send(notice, smtp);
    EXPECT_FALSE(refused.sent);
    EXPECT_NE(refused.error.find("refused the login"), std::string::npos) << refused.error;

    // Without a login the server accepts nothing either.
    smtp.user.clear();
    const vpn::MailResult anonymous = sender.send(notice, smtp);
    EXPECT_FALSE(anonymous.sent);
    EXPECT_FALSE(anonymous.error.empty());
    const std::string text = receivedText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST_F(SmtpTest, ServerDownAndBadSettingsAreReported)
{
    smtp.host = "127.0.0.1";
    smtp.port = closedPort();
    smtp.timeoutSeconds = 10;
    const vpn::MailResult down = sender.send(notice, smtp);
    EXPECT_FALSE(down.sent);
    EXPECT_NE(down.error.find("cannot reach the mail server"), std::string::npos) << down.error;

    smtp.host.clear();
    EXPECT_EQ(sender.send(notice, smtp).error, "no outgoing mail server is set");
    smtp.host = "127.0.0.1";
    vpn::MailMessage noRecipient = notice;
    noRecipient.recipient.clear();
    EXPECT_EQ(sender.send(noRecipient, smtp).error, "no recipient address is set");

    // A line break in an address could add headers of its own: refused.
    vpn::MailMessage forged = notice;
    forged.recipient = "admin@example.org\r\nBcc: someone@example.org";
    const vpn::MailResult refused = sender.send(forged, smtp);
    EXPECT_FALSE(refused.sent);
    EXPECT_NE(refused.error.find("line break"), std::string::npos);
}

TEST(SmtpMessageTest, BodyLinesEndInCrLfAndNonAsciiSubjectsAreEncoded)
{
    const std::string text = vpn::SmtpMailSender::composeMessage(
        {"Adresse geändert", "one\ntwo\r\nthree", "a@b", "c@d"});
    EXPECT_NE(text.find("Subject: =?UTF-8?Q?Adresse=20ge=C3=A4ndert?=\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\r\n\r\none\r\ntwo\r\nthree\r\n"), std::string::npos) << text;
    EXPECT_EQ(vpn::smtpSecurityFromName(vpn::smtpSecurityName(vpn::SmtpSecurity::Tls)),
              vpn::SmtpSecurity::Tls);
    EXPECT_EQ(vpn::smtpSecurityFromName("starttls"), vpn::SmtpSecurity::StartTls);
    EXPECT_EQ(vpn::smtpSecurityFromName("bogus"), vpn::SmtpSecurity::None);
}

} // namespace
