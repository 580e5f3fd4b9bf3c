// Text from outside (build output) shown as UTF-8 when it is, else Latin-1.
#include <gtest/gtest.h>

#include "build/BuildOutputView.h"

namespace orbelin {
namespace {

TEST(OutsideTextTest, Utf8WhenValidElseLatin1) {
    const struct {
        std::string bytes;
        QString expected;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9 \xE2\x82\xAC", QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC")},
        {"caf\xE9", QString::fromUtf8("caf\xC3\xA9")},
        {"\xC3\xA9 then \xE9", QString::fromUtf8("\xC3\x83\xC2\xA9 then \xC3\xA9")},
        {"cut \xE2\x82", QString::fromUtf8("cut \xC3\xA2\xC2\x82")},
        {std::string("nul\0byte", 8), QString::fromLatin1("nul\0byte", 8)},
    };
    for (const auto& c : cases) EXPECT_EQ(OutsideText(c.bytes), c.expected) << c.bytes;
}

}  // namespace
}  // namespace orbelin
