// The administrator's and the user's way to the same profile, from a shell: the
// server's `tarnwick export --format` and the client's `pellory profile` on the
// configuration file exported for the account, each file read back independently.
#include "CommandLineSandbox.h"
#include "ProfileCheck.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;

TEST(ProfileRound, ServerAndClientHandOutTheSameProfileInEveryFormat)
{
    CommandLineSandbox sandbox;
    // An ID is generated and read back so that the client can later be given the same one on
    // standard input through --id-stdin.
    ASSERT_EQ(sandbox.tarnwick({"id", "generate"}).exitStatus, 0);
    const auto id = sandbox.tarnwick({"id", "show"});
    ASSERT_EQ(id.exitStatus, 0) << id.err;
    // The client later opens this file as `exported + ".txt"`, which is the name under which the
    // export writes it.
    const std::string exported = (sandbox.home.path() / "marek").string();
    // The sandbox has no network to find its public address: the administrator names it.
    const std::string server = "vpn.example.org";
    const auto file =
        sandbox.tarnwick({"export", "--user", "marek", "-o", exported, "--server", server});
    ASSERT_EQ(file.exitStatus, 0) << file.err;

    // For each format, the server's direct export and the client's profile built from the exported
    // file must be byte for byte equal, readable by the owner only, and accepted by the
    // independent checker.
    for (const char *format : {"mobileconfig", "nmconnection", "ps1", "text"}) {
        const fs::path fromServer = sandbox.home.path() / (std::string("server.") + format);
        const fs::path fromClient = sandbox.home.path() / (std::string("client.") + format);
        const auto made = sandbox.tarnwick({"export", "--format", format, "--user", "marek", "-o",
                                            fromServer.string(), "--server", server});
        ASSERT_EQ(made.exitStatus, 0) << format << ": " << made.err;
        // Standard output names only the written file; the warning to treat the file like a
        // password goes to standard error.
        EXPECT_EQ(made.out, fromServer.string() + "\n");
        EXPECT_NE(made.err.find("hand it over as you would a password"), std::string::npos);
        const auto got =
            sandbox.pellory({"profile", exported + ".txt", "--format", format, "--user", "marek",
                             "-o", fromClient.string(), "--id-stdin"},
                            id.out);
        ASSERT_EQ(got.exitStatus, 0) << format << ": " << got.err;
        EXPECT_NE(got.err.find("hand it over as you would a password"), std::string::npos);

        EXPECT_EQ(readFile(fromServer), readFile(fromClient)) << format;
        for (const auto &path : {fromServer, fromClient}) {
            struct stat info
            {
            };
            ASSERT_EQ(::stat(path.c_str(), &info), 0);
            // 0600 keeps both copies private to their owner, since each holds the account's
            // password and the shared secret.
            EXPECT_EQ(info.st_mode & 07777, 0600u) << path;
        }
        const auto read = checkProfile(format, fromClient.string());
        ASSERT_TRUE(read.ok) << format << ": " << read.json;
        // For the text format the checker yields label and value pairs rather than keys, so that
        // format is checked by its labels and then skipped from the key checks below.
        if (std::string(format) == "text") {
            EXPECT_NE(read.json.find(R"(["Password", "Pz8cVn1QyR5tGb6Jw2Ke"])"), std::string::npos)
                << read.json;
            EXPECT_NE(read.json.find(R"(["IPSec pre-shared key", "seeded shared secret"])"),
                      std::string::npos)
                << read.json;
            continue;
        }
        // The PowerShell checker reports the shared secret under the script's variable name,
        // "sharedSecret"; the other formats report it as "secret".
        const std::string secret = std::string(format) == "ps1" ? "sharedSecret" : "secret";
        for (const auto &entry :
             {jsonEntry("user", "marek"), jsonEntry("password", "Pz1cYp4DjJ6nSn2Hi0He"),
              jsonEntry(secret, CommandLineSandbox::kSecret)})
            EXPECT_NE(read.json.find(entry), std::string::npos) << format << ": " << read.json;
        // Every format must name the server by the address given with --server.
        EXPECT_NE(read.json.find(jsonText(server)), std::string::npos) << read.json;
    }

    // A service the server does not run is named with the ones it does; an unknown
    // word is bad usage. The sandbox server runs L2TP only.
    const auto ikev2 = sandbox.tarnwick({"export", "--format", "mobileconfig", "--user", "marek",
                                         "--service", "ikev2", "-o", "-", "--server", server});
    // Exit status 1 marks a well-formed request that the server cannot serve; unknown words give 2
    // instead, as the checks below show.
    EXPECT_EQ(ikev2.exitStatus, 1);
    EXPECT_EQ(ikev2.out, "");
    EXPECT_NE(ikev2.err.find("does not run IKEv2; it offers L2TP."), std::string::npos)
        << ikev2.err;
    // The client reads the offer from the exported file, so it refuses IKEv2 with the same message
    // as the server.
    const auto clientIkev2 =
        sandbox.pellory({"profile", exported + ".txt", "--format", "sswan", "--user", "marek",
                         "--service", "ikev2", "-o", "-", "--id-stdin"},
                        id.out);
    EXPECT_EQ(clientIkev2.exitStatus, 1);
    EXPECT_NE(clientIkev2.err.find("does not run IKEv2; it offers L2TP."), std::string::npos)
        << clientIkev2.err;
    // Asking for the service the server does run works, and the L2TP text carries the pre-shared
    // key line.
    const auto l2tp = sandbox.tarnwick({"export", "--format", "text", "--user", "marek",
                                        "--service", "l2tp", "-o", "-", "--server", server});
    EXPECT_EQ(l2tp.exitStatus, 0) << l2tp.err;
    EXPECT_NE(l2tp.out.find("IPSec pre-shared key: "), std::string::npos) << l2tp.out;
    // "sstp" is not a known service word, so both commands treat it as bad usage, exit with 2 and
    // list the words they accept.
    for (const auto &bad :
         {sandbox.tarnwick({"export", "--format", "text", "--user", "marek", "--service", "sstp"}),
          sandbox.pellory({"profile", exported + ".txt", "--format", "text", "--user", "marek",
                           "--service", "sstp", "--id-stdin"},
                          id.out)}) {
        EXPECT_EQ(bad.exitStatus, 2);
        EXPECT_NE(bad.err.find("choose one of ikev2, l2tp, xauth, pptp"), std::string::npos)
            << bad.err;
    }

    // Without an address there is nothing a client could connect to.
    const auto noServer = sandbox.tarnwick({"export", "--format", "text", "--user", "marek"});
    EXPECT_EQ(noServer.exitStatus, 1);
    EXPECT_NE(noServer.err.find("no address at which the clients reach this server"),
              std::string::npos)
        << noServer.err;
    EXPECT_NE(noServer.err.find("--server ADDRESS"), std::string::npos) << noServer.err;
    // An account the server lacks, and a profile for more than one account.
    const auto unknown = sandbox.tarnwick({"export", "--format", "ps1", "--user", "nobody"});
    EXPECT_EQ(unknown.exitStatus, 1);
    EXPECT_EQ(unknown.out, "");
    // --all asks for more than one account, but a profile serves exactly one, so this is bad usage
    // and the message points to --user.
    const auto unusable = sandbox.tarnwick({"export", "--format", "ps1", "--all"});
    EXPECT_EQ(unusable.exitStatus, 2);
    EXPECT_NE(unusable.err.find("--user"), std::string::npos) << unusable.err;
}

} // namespace
