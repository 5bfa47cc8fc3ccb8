// The IPsec-only services' pieces: the server certificate that names the server,
// and what IKEv2 and IPsec/XAuth give charon.
#include "AddressPlan.h"
#include "Ikev2Engines.h"
#include "OtherAccount.h"
#include "ProcessHelpers.h"
#include "ServerCertificates.h"
#include "TempDir.h"
#include "XauthEngines.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace vpn::vpnd;

namespace {

bool holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

unsigned modeOf(const std::filesystem::path &path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

std::string openssl(const std::vector<std::string> &words)
{
    std::vector<std::string> command{"/usr/bin/openssl"};
    command.insert(command.end(), words.begin(), words.end());
    const auto result = simtest::runProgram(command);
    return result.out + result.err;
}

} // namespace

// A fixed time keeps the test off the system clock: ensure takes the time as an argument, and
// openssl verify is pinned to the same instant with -attime.
TEST(ServerCertificates, IssuedForTheServerNameRenewedAndReissuedWhenItChanges)
{
    testsupport::TempDir dir;
    const ServerCertificates certificates(dir.path() / "ipsec");
    const std::time_t now = 1'800'000'000;

    // On an empty folder the first call makes both the authority and the server certificate, and
    // the returned text reports what it made.
    auto made = certificates.ensure("vpn.example.org", now);
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_TRUE(holds(made.value(), "made the certificate authority"));
    // Only the permission bits are compared, so 0600 means owner read and write and nothing for
    // group or others.
    EXPECT_EQ(modeOf(certificates.caKey()), 0600u) << "the authority's key is root's alone";
    EXPECT_EQ(modeOf(certificates.serverKey()), 0600u);
    EXPECT_EQ(modeOf(certificates.caCertificate()), 0644u);
    // An independent reader: OpenSSL's own command verifies the chain and the usages.
    const std::string verified =
        openssl({"verify", "-attime", std::to_string(now), "-purpose", "sslserver", "-CAfile",
                 certificates.caCertificate().string(), certificates.serverCertificate().string()});
    EXPECT_TRUE(holds(verified, ": OK")) << verified;
    const std::string text =
        openssl({"x509", "-noout", "-text", "-in", certificates.serverCertificate().string()});
    EXPECT_TRUE(holds(text, "DNS:vpn.example.org")) << text;
    EXPECT_TRUE(holds(text, "TLS Web Server Authentication")) << text;
    EXPECT_TRUE(holds(text, "1.3.6.1.5.5.8.2.2")) << text;

    // Nothing to do while it is current; re-issued near its end and for another name,
    // by the same authority.
    const std::string authority = testsupport::readFile(certificates.caCertificate());
    // A day later nothing is due, and ensure reports that by returning an empty string rather than
    // an error.
    EXPECT_EQ(certificates.ensure("vpn.example.org", now + 86400).value(), "");
    // late lies 30 days short of kServerDays after the first issue, where ensure is expected to
    // issue again. The check after it requires the new end to be more than 700 days past late,
    // which the first certificate's end would not pass.
    const std::time_t late = now + std::time_t(ServerCertificates::kServerDays - 30) * 86400;
    EXPECT_TRUE(holds(certificates.ensure("vpn.example.org", late).value(), "issued"));
    EXPECT_GT(certificates.serverCertificateEnd(), late + 700 * 86400);
    // A dotted address in place of a host name is expected to land in the certificate as an IP
    // address entry, not a DNS one.
    auto renamed = certificates.ensure("192.0.2.7", late);
    ASSERT_TRUE(renamed.ok()) << renamed.error();
    EXPECT_EQ(certificates.serverNameInCertificate(), "192.0.2.7");
    EXPECT_TRUE(holds(
        openssl({"x509", "-noout", "-text", "-in", certificates.serverCertificate().string()}),
        "IP Address:192.0.2.7"));
    // The authority is compared byte for byte, so renaming or renewing reuses the same authority
    // and does not replace it.
    EXPECT_EQ(testsupport::readFile(certificates.caCertificate()), authority);

    // Each of these must be refused: an empty name, a space, a shell separator and non-ASCII
    // letters.
    for (const char *bad : {"", "two words", "name;rm", "ünïcode.example"})
        EXPECT_FALSE(certificates.ensure(bad, now).ok()) << bad;
}

TEST(ServerCertificates, AFolderAnotherAccountControlsIsRefusedNotWrittenThrough)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "handing a folder to another account needs root";
    testsupport::TempDir dir;
    // The certificates' folder belongs to another account, which could swap its
    // names for links to root's files between two steps; and a link in its place.
    const auto theirs = dir.path() / "theirs";
    std::filesystem::create_directory(theirs);
    // kOtherAccount serves as both the user and the group id here.
    ASSERT_EQ(::chown(theirs.c_str(), testsupport::kOtherAccount, testsupport::kOtherAccount), 0);
    std::filesystem::create_directory(dir.path() / "elsewhere");
    // This link points to an empty folder, so the is_empty check below follows it and shows that
    // nothing was written at the link's target.
    std::filesystem::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "link");
    for (const auto &folder : {theirs, dir.path() / "link"}) {
        // A fixed time is used, as in the test above; the call is expected to fail before writing
        // anything.
        const auto made = ServerCertificates(folder).ensure("vpn.example.org", 1'800'000'000);
        EXPECT_FALSE(made.ok()) << folder;
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << "nothing written through " << folder;
    }
}

TEST(IpsecServices, Ikev2AndXauthGiveCharonTheirConnectionsPoolsAndAccounts)
{
    ServiceConfig service;
    service.id = "org.vpnsuite.ikev2";
    service.label = "IKEv2";
    service.ranges = {{*Ipv4Address::parse("10.10.0.10"), *Ipv4Address::parse("10.10.0.20")}};
    service.dnsServers = {*Ipv4Address::parse("192.0.2.53")};
    service.serverName = "vpn.example.org";
    ServerConfig server{{service}};
    // planAddresses turns the server configuration into one plan per service, so with a single
    // service front() is the only plan.
    auto plans = planAddresses(server);
    ASSERT_TRUE(plans.ok()) << plans.error();
    const ServicePlan &plan = plans->front();
    auto chap = ChapSecrets::parse("alice * \"pw a\" *\n");
    ASSERT_TRUE(chap.ok());
    const RenderTarget target{"/run/vpnd", "/usr/sbin/vpnd", "", "/var/log/ppp/vpnd-engines.log"};
    // The fields used here are the shared secret "psk", the certificate text and the key text; the
    // cases below blank one of them at a time to reach each engine's refusal.
    const EngineInput input{server, chap.value(), "psk", {}, "CERT", "KEY"};

    const Ikev2Engines ikev2;
    const std::string connection = ikev2.swanctlConnections(plan, input, target);
    for (const char *line : {"version = 2", "auth = pubkey", "certs = server.pem",
                             "id = vpn.example.org", "auth = eap-mschapv2", "pools = ikev2-pool",
                             "local_ts = 0.0.0.0/0", "updown = /run/vpnd/ipsec-updown"})
        EXPECT_TRUE(holds(connection, line)) << line << "\n" << connection;
    // The range is rendered as a single dash-joined pool, and the service's DNS server is handed
    // out with it.
    EXPECT_TRUE(holds(ikev2.swanctlPools(plan), "addrs = 10.10.0.10-10.10.0.20"));
    EXPECT_TRUE(holds(ikev2.swanctlPools(plan), "dns = 192.0.2.53"));
    const std::string secrets = ikev2.swanctlSecrets(plan, input);
    EXPECT_TRUE(holds(secrets, "id = \"alice\"")) << secrets;
    EXPECT_TRUE(holds(secrets, "secret = 0x70772061")) << "\"pw a\", in hex";
    // The certificate and key go beside swanctl's file, the key root's alone.
    const auto credentials = ikev2.credentialFiles(input);
    // The key is the second of the two entries, written under private/ with owner-only mode.
    ASSERT_EQ(credentials.size(), 2u);
    EXPECT_EQ(credentials[1].name, "private/server.key");
    EXPECT_EQ(credentials[1].text, "KEY");
    EXPECT_EQ(credentials[1].mode, 0600u);
    const EngineInput noCertificate{server, chap.value(), "psk", {}, "", ""};
    // refusal returns text naming what is missing, so an empty certificate and key must be
    // reported before the IKEv2 engine is used.
    EXPECT_TRUE(holds(ikev2.refusal(noCertificate), "no server certificate"));
    EXPECT_EQ(ikev2.ipsecUse(), IpsecUse::Tunnel);

    const XauthEngines xauth;
    const std::string xauthConnection = xauth.swanctlConnections(plan, input, target);
    for (const char *line : {"version = 1", "aggressive = no", "auth = xauth", "auth = psk"})
        EXPECT_TRUE(holds(xauthConnection, line)) << line;
    // This is the shared secret "psk" in hex, rather than an account's password.
    EXPECT_TRUE(holds(xauth.swanctlSecrets(plan, input), "secret = 0x70736b")) << "the key";
    const EngineInput noKey{server, chap.value(), "", {}, "CERT", "KEY"};
    // An empty shared secret makes the XAuth engine refuse, even with a certificate and key
    // present.
    EXPECT_TRUE(holds(xauth.refusal(noKey), "no IPsec shared secret"));

    // The hook maps charon's words to vpnd's link report.
    const auto hook = ikev2.files(plan, target);
    ASSERT_EQ(hook.size(), 1u);
    EXPECT_TRUE(holds(hook[0].text, "ikev2) label=IKEv2"));
    EXPECT_TRUE(holds(hook[0].text, "up-client) event=--link-up"));
    EXPECT_TRUE(holds(hook[0].text, "exec '/usr/sbin/vpnd' \"$event\" \"$label\""));
}
