// SPDX-License-Identifier: GPL-3.0-or-later

#include "shelf/ClipboardViewModel.h"

#include "shelf/ClipboardService.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTranslator>

// Checks how clipboard items become rows of one line, and how the model acts on the item behind a
// row. rowText() turns runs of white space into one space, drops control characters, leaves markup
// as it is and cuts at `rowCharacters`. The model reads its rows and header from the service, so
// the tests change the clipboard and then ask the model again.
TEST(ClipboardViewModelTest, RowTextIsTheStartOfTheTextOnOneLine)
{
    // Two UTF-16 units. After `rowCharacters` - 1 letters it would end one past the limit, so it
    // is left out; after `rowCharacters` - 2 it just fits.
    const QString face = QString::fromUtf8("\U0001F600");
    const struct
    {
        QString text;
        QString row;
    } cases[] = {
        {"plain", "plain"},
        {"first line\nsecond line", "first line second line"},
        {"a \r\n\r\n b\u2028c", "a b c"},
        {"tab\there", "tab here"},
        {QString("bell\a and escape\x1b[31m"), "bell and escape[31m"},
        {"<b>bold</b> &amp;", "<b>bold</b> &amp;"},
        {QString(5000, 'x'), QString(ClipboardViewRules::rowCharacters, 'x')},
        // A pair of surrogates across the cut goes whole.
        {QString(ClipboardViewRules::rowCharacters - 1, 'x') + face + "tail",
         QString(ClipboardViewRules::rowCharacters - 1, 'x')},
        {QString(ClipboardViewRules::rowCharacters - 2, 'x') + face + "tail",
         QString(ClipboardViewRules::rowCharacters - 2, 'x') + face},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClipboardViewRules::rowText(c.text), c.row) << c.text.left(40).toStdString();
}

TEST(ClipboardViewModelTest, ShowsTheItemsNewestFirstAndActsOnThem)
{
    FakePasteboard pasteboard;
    ClipboardService clipboard(pasteboard);
    ClipboardViewModel model(clipboard);
    QSignalSpy changes(&model, &ClipboardViewModel::changed);

    EXPECT_TRUE(model.isEmpty());
    EXPECT_EQ(model.emptyText(),
              "What you copy will show up here.\nClick a text to copy it again.");
    EXPECT_EQ(model.clearText(), "Clear history");
    EXPECT_EQ(model.copyHelp(), "Copy again");

    for (const char *text : {"one", "two\nlines", "three"}) {
        pasteboard.copy(QString(text));
        clipboard.poll();
    }
    EXPECT_FALSE(model.isEmpty());
    EXPECT_EQ(model.headerText(), "Last 3 copied texts");
    const QVariantList rows = model.rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toMap()["text"], "three");
    EXPECT_EQ(rows[1].toMap()["text"], "two lines");
    // Rows carry the id as text without braces, the form that copy() is given back below.
    EXPECT_EQ(rows[1].toMap()["id"], clipboard.items()[1].id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(changes.size(), 3);

    // The row of "two\nlines" copies the text itself, not its row.
    model.copy(rows[1].toMap()["id"].toString());
    EXPECT_EQ(pasteboard.written, QStringList{"two\nlines"});
    // The copied text has moved to the front, so its row is now the first.
    EXPECT_EQ(model.rows()[0].toMap()["text"], "two lines");
    // Neither a malformed id nor a valid one that no item has may write to the clipboard: the
    // count stays at 1.
    model.copy("not an id");
    model.copy(QUuid::createUuid().toString());
    EXPECT_EQ(pasteboard.written.size(), 1);

    model.clear();
    EXPECT_TRUE(model.isEmpty());
    EXPECT_EQ(model.headerText(), "Last 0 copied texts");
}

TEST(ClipboardViewModelTest, HeaderCountsInSingularAndPluralInBothLanguages)
{
    FakePasteboard pasteboard;
    ClipboardService clipboard(pasteboard);
    ClipboardViewModel model(clipboard);
    const struct
    {
        const char *catalogue;
        const char *one;
        const char *two;
    } languages[] = {
        {":/i18n/fenlo_en.qm", "Last copied text", "Last 2 copied texts"},
        {":/i18n/fenlo_es.qm", "Último texto copiado", "Últimos 2 textos copiados"},
    };
    for (const auto &language : languages) {
        QTranslator translator;
        ASSERT_TRUE(translator.load(language.catalogue));
        // The model was made before the translator was installed, so headerText() has to translate
        // at each call.
        QCoreApplication::installTranslator(&translator);
        // Each language starts from an empty list; otherwise the second would begin with two texts
        // and never show the singular.
        clipboard.clear();
        clipboard.add("one");
        EXPECT_EQ(model.headerText(), QString::fromUtf8(language.one));
        clipboard.add("two");
        EXPECT_EQ(model.headerText(), QString::fromUtf8(language.two));
        QCoreApplication::removeTranslator(&translator);
    }
}
