// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/OutsideText.h"

#include <gtest/gtest.h>

// Both forms drop control characters and bidirectional embeddings, overrides and isolates, and
// leave markup as it is; they differ in whether a break becomes a newline or a space. Only the
// escape character itself goes, so "[31m" stays as plain text, and the right-to-left mark U+200F
// is kept.
TEST(OutsideTextTest, OutsideTextKeepsItsLinesOnlyWhereTheFieldHasLines)
{
    const struct
    {
        const char16_t *text;
        // A run of breaks with the spaces around it counts as one: "First \r\n\r\n  Second" gives
        // "First\nSecond" here and "First Second" in oneLine.
        const char16_t *lines;
        const char16_t *oneLine;
    } cases[] = {
        {u"Plain title", u"Plain title", u"Plain title"},
        {u"<b>BOLD</b> &amp;", u"<b>BOLD</b> &amp;", u"<b>BOLD</b> &amp;"},
        {u"First\nSecond", u"First\nSecond", u"First Second"},
        {u"First \r\n\r\n  Second", u"First\nSecond", u"First Second"},
        {u"One\u2028Two\u2029Three\vFour\fFive\x85Six", u"One\nTwo\nThree\nFour\nFive\nSix",
         u"One Two Three Four Five Six"},
        {u"\n\nLeading and trailing\n\n", u"Leading and trailing", u"Leading and trailing"},
        {u"Tab\there", u"Tab here", u"Tab here"},
        {u"Bell\x07 and escape\x1b[31m\x7f", u"Bell and escape[31m", u"Bell and escape[31m"},
        {u"\u05e9\u05dc\u05d5\u05dd \u200f\u6771\u4eac \U0001f3b5",
         u"\u05e9\u05dc\u05d5\u05dd \u200f\u6771\u4eac \U0001f3b5",
         u"\u05e9\u05dc\u05d5\u05dd \u200f\u6771\u4eac \U0001f3b5"},
        // Nothing from outside may turn itself, or what follows it, around.
        {u"\u202elive-rtl", u"live-rtl", u"live-rtl"},
        {u"a\u202ab\u202bc\u202cd\u202de\u2066f\u2067g\u2068h\u2069i", u"abcdefghi",
         u"abcdefghi"},
        {u"", u"", u""},
    };
    for (const auto &c : cases) {
        // Without a length, fromUtf16 reads up to the terminating zero, so no case can hold
        // U+0000.
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(OutsideText::lines(text), QString::fromUtf16(c.lines)) << text.toStdString();
        EXPECT_EQ(OutsideText::oneLine(text), QString::fromUtf16(c.oneLine))
            << text.toStdString();
    }
}
