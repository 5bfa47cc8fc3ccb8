/*
 * Checks how the configurator window shows and masks secrets. The clear and masked password
 * columns trade their width. Showing a password or the shared secret asks the privileges service
 * each time, and a refusal unticks the box. Generating a shared secret fills both of its text
 * fields or reports one error. The chosen lengths survive into a new window made from the same
 * sandbox. Each test builds a window with ConfiguratorSandbox::make, drives it through its proc
 * and action methods, and reads the controls back.
 */
#include "ConfiguratorSandbox.h"

#include <gtest/gtest.h>

namespace {

TEST(SecretDisplay, PasswordColumnsSwapWidths)
{
    ConfiguratorSandbox sandbox;
    auto &main = sandbox.make();
    auto &o = main.controls;

    // procShowPassword gives the clear column the full 318 width and the masked one 0. The user
    // column keeps 216 in both states, so only the two password columns trade space.
    main.procShowPassword();
    EXPECT_FALSE(o.tableColumnPasswordText.isHidden());
    EXPECT_TRUE(o.tableColumnPasswordSecText.isHidden());
    EXPECT_EQ(o.tableColumnUser.width(), 216);
    EXPECT_EQ(o.tableColumnPasswordText.width(), 318);
    EXPECT_EQ(o.tableColumnPasswordSecText.width(), 0);

    main.procHidePassword();
    EXPECT_TRUE(o.tableColumnPasswordText.isHidden());
    EXPECT_FALSE(o.tableColumnPasswordSecText.isHidden());
    EXPECT_EQ(o.tableColumnUser.width(), 216);
    EXPECT_EQ(o.tableColumnPasswordSecText.width(), 318);
    EXPECT_EQ(o.tableColumnPasswordText.width(), 0);

    main.procShowSharedSecret();
    EXPECT_FALSE(o.Shared_Secret.isHidden());
    EXPECT_TRUE(o.Shared_SecretSec.isHidden());
    main.procHideSharedSecret();
    EXPECT_TRUE(o.Shared_Secret.isHidden());
    EXPECT_FALSE(o.Shared_SecretSec.isHidden());
}

TEST(SecretDisplay, ShowingAsksForRightsEachTimeAndARefusalClearsTheBox)
{
    ConfiguratorSandbox sandbox;
    auto &main = sandbox.make();
    main.start();
    auto &o = main.controls;

    // With refusal on, the box ticked by hand is reset to 0 and the masked column stays in view,
    // so a refusal never leaves the password shown.
    sandbox.privileges.setRefuse(true);
    o.showPassword.setState(1);
    main.showPassword();
    EXPECT_EQ(o.showPassword.state(), 0);
    EXPECT_TRUE(o.tableColumnPasswordText.isHidden());
    EXPECT_FALSE(o.tableColumnPasswordSecText.isHidden());

    sandbox.privileges.setRefuse(false);
    // The count is taken after the refused call so only the grants below are counted. Ticking on
    // twice asks twice and unticking in between asks nothing, which gives asked + 2.
    const int asked = sandbox.privileges.passwordRequests();
    o.showSharedSecret.setState(1);
    main.showSharedSecret();
    EXPECT_EQ(o.showSharedSecret.state(), 1);
    EXPECT_FALSE(o.Shared_Secret.isHidden());
    o.showSharedSecret.setState(0);
    main.showSharedSecret();
    EXPECT_TRUE(o.Shared_Secret.isHidden());
    o.showSharedSecret.setState(1);
    main.showSharedSecret();
    EXPECT_EQ(sandbox.privileges.passwordRequests(), asked + 2);
}

TEST(SecretDisplay, GeneratedSecretFillsBothFieldsWithTheChosenLength)
{
    ConfiguratorSandbox sandbox;
    auto &main = sandbox.make();
    auto &o = main.controls;
    o.lengthGenSharedSecret.setStringValue("32");
    main.GenSharedSecret();
    EXPECT_EQ(main.sharedSecretValue().size(), 32u);
    EXPECT_EQ(o.Shared_Secret.stringValue(), main.sharedSecretValue());
    EXPECT_EQ(o.Shared_SecretSec.stringValue(), main.sharedSecretValue());
    // A length that makes no secret leaves the secret alone and says so.
    const std::string kept = main.sharedSecretValue();
    // Each of these lengths yields no secret: zero, text without digits, a negative count and an
    // oversized one. Each must keep the old value and raise exactly one error.
    for (const char *length : {"0", "abc", "-4", "100000"}) {
        // Errors are cleared for each length, so the count checked belongs to that length alone.
        sandbox.alerts.errors.clear();
        o.lengthGenSharedSecret.setStringValue(length);
        main.GenSharedSecret();
        EXPECT_EQ(main.sharedSecretValue(), kept) << length;
        ASSERT_EQ(sandbox.alerts.errors.size(), 1u) << length;
        EXPECT_NE(sandbox.alerts.errors[0].find("No shared secret was generated"),
                  std::string::npos);
    }
    // An edit in either field is the secret.
    o.Shared_SecretSec.setStringValue("typed secret");
    // Setting only the masked field also changes sharedSecretValue and the clear field, so the two
    // fields always hold one value.
    EXPECT_EQ(main.sharedSecretValue(), "typed secret");
    EXPECT_EQ(o.Shared_Secret.stringValue(), "typed secret");
}

TEST(SecretDisplay, ChosenLengthsAreRememberedAcrossStarts)
{
    // The sandbox outlives the first window, so the lengths it stores are read back by the second
    // window made from it when that window starts.
    ConfiguratorSandbox sandbox;
    {
        auto &main = sandbox.make();
        main.start();
        // The change methods are what store a length, and the test calls them after each edit, as
        // the window would.
        main.controls.lengthPassword.setStringValue("12");
        main.changeLengthPassword();
        main.controls.lengthGenSharedSecret.setStringValue("40");
        main.changeLengthSharedSecret();
    }
    auto &again = sandbox.make();
    again.start();
    EXPECT_EQ(again.controls.lengthPassword.stringValue(), "12");
    EXPECT_EQ(again.controls.lengthGenSharedSecret.stringValue(), "40");
}

} // namespace
