// Administrator rights as the configurator meets them: a read that was refused
// never lets a save wipe the server, every refusal says why, a cancelled save
// changes nothing, and the password request names what it is for.
#include "ConfiguratorSandbox.h"
#include "ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>

namespace fs = std::filesystem;
using Answer = vpn::PrivilegedExecutorSandbox::Answer;
using tarnwick::ServerConfigurator;
using testsupport::readFile;

namespace {

constexpr const char *kKeychain = "/Library/Keychains/System.keychain";

/// A sandbox server that was set up and saved before: its files and its secret.
class Rights : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A first configurator installs the server.
        auto &first = sandbox.make();
        first.start();
        sandbox.saveWorkingServer();
        first.controls.StartVPNatStart.setState(1);
        first.saveParam();
        ASSERT_TRUE(sandbox.alerts.errors.empty());
        before = snapshot();
        sandbox.main.reset();
        sandbox.alerts.errors.clear();
        sandbox.privileges.freeAuthorization();
    }

    /// Every file the server has, by name.
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> files;
        for (const char *path :
             {ServerConfigurator::kRemoteAccessFile, ServerConfigurator::kUsersFile,
              ServerConfigurator::kChapSecretsFile, ServerConfigurator::kHostconfigFile, kKeychain})
            files[path] = readFile(sandbox.system(path));
        return files;
    }

    /// A configurator that starts up with the executor answering as told.
    ServerConfigurator &start(Answer answer)
    {
        sandbox.privileges.setAnswer(answer);
        sandbox.privileges.setPasswordPrompt(&prompt, "right");
        auto &main = sandbox.make();
        main.start();
        return main;
    }

    ConfiguratorSandbox sandbox;
    testsupport::ScriptedPrompt prompt;
    std::map<std::string, std::string> before;
};

struct RefusalCase
{
    const char *name;
    Answer answer;
    std::vector<std::optional<std::string>> passwords;
    const char *reason;
};

class RefusedRead : public Rights, public ::testing::WithParamInterface<RefusalCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedRead,
    ::testing::Values(
        RefusalCase{"Cancelled", Answer::AskPassword, {std::nullopt}, "cancelled"},
        RefusalCase{"WrongThreeTimes", Answer::AskPassword, {"a", "b", "c"}, "wrong three times"},
        RefusalCase{
            "AccountMayNotAdminister", Answer::NotAllowed, {}, "may not administer this machine"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_P(RefusedRead, WindowSaysWhyAndSaveCannotWipeTheServer)
{
    const RefusalCase &c = GetParam();
    prompt.answers.assign(c.passwords.begin(), c.passwords.end());
    auto &main = start(c.answer);

    EXPECT_FALSE(main.installedConfigurationRead());
    EXPECT_FALSE(main.controls.readProblem.isHidden());
    const std::string &notice = main.controls.readProblem.stringValue();
    EXPECT_NE(notice.find("could not be read"), std::string::npos) << notice;
    EXPECT_NE(notice.find(c.reason), std::string::npos) << notice;
    EXPECT_EQ(main.controls.usersTableController.count(), 0u);
    // A refused read does not bring a second question for the shared folder.
    EXPECT_EQ(prompt.requests.size(), c.passwords.size());
    EXPECT_TRUE(main.controls.btLoadParamStatus.isEnabled());

    // Rights granted now, but the administrator does not confirm the replacement.
    sandbox.privileges.setAnswer(Answer::Grant);
    sandbox.alerts.answer = false;
    main.saveParam();
    ASSERT_EQ(sandbox.alerts.questions.size(), 1u);
    EXPECT_NE(sandbox.alerts.questions[0].find("replaces the server's whole configuration"),
              std::string::npos);
    EXPECT_EQ(snapshot(), before);

    // Re-read stays available and, once it works, the window is the server's again.
    main.readParam();
    EXPECT_TRUE(main.installedConfigurationRead());
    EXPECT_TRUE(main.controls.readProblem.isHidden());
    EXPECT_EQ(main.controls.usersTableController.count(), 2u);
    EXPECT_EQ(main.sharedSecretValue(), "installed secret");
}

TEST_F(Rights, ConfirmedReplacementAfterARefusedReadInstallsWhatTheWindowShows)
{
    auto &main = start(Answer::Cancel);
    ASSERT_FALSE(main.installedConfigurationRead());
    sandbox.privileges.setAnswer(Answer::Grant);
    sandbox.alerts.answer = true;
    main.controls.service(vpn::keys::kL2tpService).enabled.setState(1);
    main.controls.service(vpn::keys::kL2tpService).firstAddress.setStringValue("10.9.0.10");
    main.controls.service(vpn::keys::kL2tpService).lastAddress.setStringValue("10.9.0.20");
    main.setSharedSecretValue("replacement");
    main.saveParam();
    EXPECT_EQ(sandbox.alerts.questions.size(), 1u);
    EXPECT_NE(readFile(sandbox.system(ServerConfigurator::kRemoteAccessFile)).find("10.9.0.10"),
              std::string::npos);
    EXPECT_TRUE(main.installedConfigurationRead());
    // From now on the window is the server's: the next save asks nothing.
    main.saveParam();
    EXPECT_EQ(sandbox.alerts.questions.size(), 1u);
}

TEST_F(Rights, PasswordAcceptedAfterAWrongOneReadsTheServer)
{
    prompt.answers = {"wrong", "right"};
    auto &main = start(Answer::AskPassword);
    EXPECT_TRUE(main.installedConfigurationRead());
    EXPECT_TRUE(main.controls.readProblem.isHidden());
    EXPECT_EQ(main.controls.usersTableController.count(), 2u);
    EXPECT_EQ(main.sharedSecretValue(), "installed secret");
    ASSERT_EQ(prompt.requests.size(), 2u);
    // The request says what it is for: reading, not changing.
    EXPECT_NE(prompt.requests[0].purpose.find("read the VPN server's settings"), std::string::npos);
    EXPECT_EQ(prompt.requests[0].purpose.find("change"), std::string::npos);
    EXPECT_FALSE(prompt.requests[0].previousWasWrong);
    EXPECT_TRUE(prompt.requests[1].previousWasWrong);
}

TEST_F(Rights, CancelledSaveAsksOnceChangesNothingAndSaysSoOnce)
{
    auto &main = start(Answer::Grant);
    ASSERT_TRUE(main.installedConfigurationRead());
    sandbox.privileges.freeAuthorization(); // the rights of the read are gone
    sandbox.privileges.setAnswer(Answer::AskPassword);
    prompt.requests.clear();
    prompt.answers = {std::nullopt, "right"};
    main.controls.service(vpn::keys::kL2tpService).firstAddress.setStringValue("10.8.0.11");
    main.setSharedSecretValue("not to be stored");
    main.controls.StartVPNatStart.setState(0);
    main.saveParam();
    ASSERT_EQ(prompt.requests.size(), 1u);
    EXPECT_NE(prompt.requests[0].purpose.find("save"), std::string::npos);
    ASSERT_EQ(sandbox.alerts.errors.size(), 1u);
    EXPECT_NE(sandbox.alerts.errors[0].find("Nothing was changed"), std::string::npos);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Rights, AnUnusableWorkingFolderIsNamedAndReadingNeedsNone)
{
    // Not even root can make a folder inside a file.
    testsupport::writeFile(sandbox.root.path() / "a-file", "x");
    sandbox.privileges.setAnswer(Answer::Grant);
    auto services = sandbox.services();
    services.workingDir = (sandbox.root.path() / "a-file" / "work").string();
    ServerConfigurator main(services);
    main.start();
    // The server's files come over the helper's output: no folder is needed for them.
    EXPECT_TRUE(main.installedConfigurationRead());
    EXPECT_FALSE(main.privateWorkingFolder());
    EXPECT_NE(main.privilegeProblem().find(services.workingDir), std::string::npos)
        << main.privilegeProblem();
}

TEST_F(Rights, SharedFolderIsMadeWithRightsAndAFailureIsReported)
{
    const fs::path folder = sandbox.system(ServerConfigurator::kSharedFolder);
    fs::remove_all(folder);
    auto &main = start(Answer::Grant);
    ASSERT_TRUE(fs::is_directory(folder));
    struct stat info
    {
    };
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0750u);

    // Storing the ID while the folder cannot be made says so.
    fs::remove_all(folder);
    sandbox.privileges.freeAuthorization();
    sandbox.privileges.setAnswer(Answer::Cancel);
    main.genID();
    ASSERT_EQ(sandbox.alerts.errors.size(), 1u);
    EXPECT_NE(sandbox.alerts.errors[0].find("could not be stored"), std::string::npos);
    EXPECT_NE(sandbox.alerts.errors[0].find("cancelled"), std::string::npos);
}

TEST_F(Rights, AServerWithNoFilesYetIsReadAsEmptyAndSavedWithoutAQuestion)
{
    for (const auto &[path, content] : before)
        fs::remove(sandbox.system(path.c_str()));
    auto &main = start(Answer::Grant);
    EXPECT_TRUE(main.installedConfigurationRead());
    sandbox.saveWorkingServer();
    EXPECT_TRUE(sandbox.alerts.questions.empty());
    EXPECT_TRUE(fs::exists(sandbox.system(ServerConfigurator::kUsersFile)));
}

} // namespace
