/*
 * Pins down CString's printf-like Format and its loading from the string table. Format knows the
 * types of its arguments, so a conversion that does not fit its argument comes out as written
 * instead of reading memory wrongly.
 */
#include "platform/cstring.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/resources.h"

namespace zelk {
namespace {

TEST(CStringFormat, FormatsTheTypesTheStringTableUses) {
    CString s;
    s.Format("Error code: %d", 4);
    EXPECT_EQ(s.str(), "Error code: 4");
    s.Format("%02X:%02X", 0x0a, 255);
    EXPECT_EQ(s.str(), "0A:FF");
    s.Format("%u.%u.%u.%u", 192u, 168u, 0u, 255u);
    EXPECT_EQ(s.str(), "192.168.0.255");
    CString model("ZN-100");
    s.Format("Set %s IP Address", model);
    EXPECT_EQ(s.str(), "Set ZN-100 IP Address");
    s.Format("Failed. Error code: %d\nMessage from device: %s", 4, "");
    EXPECT_EQ(s.str(), "Failed. Error code: 4\nMessage from device: ");
    // 2.25 is exact in binary and lies halfway, so it rounds to the even digit, 2.2, and is padded
    // to five places.
    s.Format("%5.1f|%-4d|%%", 2.25, 7);
    EXPECT_EQ(s.str(), "  2.2|7   |%");
}

TEST(CStringFormat, ArgumentsAreNeverFormats) {
    CString s;
    s.Format("Message from device: %s", "%s%n%d <b>x</b>");
    EXPECT_EQ(s.str(), "Message from device: %s%n%d <b>x</b>");
}

TEST(CStringFormat, ConversionsWithoutAFittingArgumentAreWrittenOut) {
    CString s;
    s.Format("%d and %s", 1);  // too few arguments
    EXPECT_EQ(s.str(), "1 and %s");
    s.Format("%s", 5);  // a number where text is expected
    EXPECT_EQ(s.str(), "%s");
    s.Format("%d", "text");  // text where a number is expected
    EXPECT_EQ(s.str(), "%d");
    // The 3 is still there for %d because %n used up nothing.
    s.Format("%n%d", 3);  // %n is never honoured and takes no argument
    EXPECT_EQ(s.str(), "%n3");
    s.Format("%*d", 3, 4);  // a width from the arguments is not taken
    EXPECT_EQ(s.str(), "%*d");
    s.Format("ends with %", 1);
    EXPECT_EQ(s.str(), "ends with %");
    s.Format("%s", static_cast<const char*>(nullptr));
    EXPECT_EQ(s.str(), "(null)");
}

TEST(CStringFormat, NegativeIntAsUnsignedPrintsItsOwnWidth) {
    CString s;
    // -1 in 32 bits is 4294967295; widened to 64 bits first it would print as
    // 18446744073709551615.
    s.Format("%u", -1);
    EXPECT_EQ(s.str(), "4294967295");
}

TEST(CStringFormat, LongTextsAreNotCut) {
    std::string longText(5000, 'x');
    CString s;
    s.Format("[%s]", longText);
    // 5000 characters and the two brackets.
    EXPECT_EQ(s.GetLength(), 5002);
    s.Format("%600d", 1);
    EXPECT_EQ(s.GetLength(), 600);
}

TEST(CStringLoad, LoadsFromTheStringTable) {
    registerString(9500, "Version %s");
    CString s;
    EXPECT_TRUE(s.LoadString(9500));
    EXPECT_EQ(s.str(), "Version %s");
    // A failed load also clears the text left by the load before it.
    EXPECT_FALSE(s.LoadString(9501));
    EXPECT_TRUE(s.IsEmpty());
}

}  // namespace
}  // namespace zelk
