#include "ConfiguratorSandbox.h"

#include <gtest/gtest.h>

namespace {

TEST(SecretDisplay, PasswordColumnsSwapWidths)
{
    ConfiguratorSandbox sandbox;
    auto &main = sandbox.make();
    auto &o = main.outlets;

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

} // namespace
