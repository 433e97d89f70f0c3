// SPDX-License-Identifier: GPL-3.0-or-later
// Views show outside text (titles, names, file names, clipboard texts) only through PlainText:
// a bare Text guesses rich text from its content, draws the tags and fetches the pictures
// they name. These tests read every QML file the app ships.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

// The closing brace of the block opened at `open`, or the end of the text.
qsizetype blockEnd(const QString &source, qsizetype open)
{
    // The scan starts on the opening brace itself, so depth is 1 after the first step and returns
    // to 0 only at its partner. For "{ a { } }" it runs 1, 2, 1, 0. Braces in strings or comments
    // would upset the count, so the caller blanks those first.
    int depth = 0;
    for (qsizetype i = open; i < source.size(); ++i) {
        if (source[i] == QLatin1Char('{'))
            ++depth;
        else if (source[i] == QLatin1Char('}') && --depth == 0)
            return i;
    }
    // Reached when the braces never balance; the block then runs to the end of the text.
    return source.size();
}

// What in one QML file could draw text as markup, one line of explanation each.
QStringList markupRisks(QString source)
{
    // Comments and string literals declare nothing.
    static const QRegularExpression noise(
        R"(//[^\n]*|/\*.*?\*/|"(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*')",
        QRegularExpression::DotMatchesEverythingOption);
    // This must come before the searches below, or a "Text {" inside a string would count as an
    // element. A space is put in rather than nothing, so that the words on either side of a
    // comment do not join.
    source.replace(noise, QStringLiteral(" "));

    QStringList risks;
    // The lookbehind keeps the match from starting inside a longer word, so "PlainText {" is not
    // taken for Text, while the optional prefix still lets "QtQuick.Text {" through.
    static const QRegularExpression element(
        R"((?<![\w.])(?:\w+\.)?(Text|Label|TextEdit|TextArea)\s*\{)");
    static const QRegularExpression plainFormat(R"(\btextFormat\s*:\s*\w+\.PlainText\b)");
    for (const auto &match : element.globalMatch(source)) {
        const QString type = match.captured(1);
        if (type == QLatin1String("Text") || type == QLatin1String("Label")) {
            // Reported whatever its textFormat says, so a Text set to RichText gives two risks:
            // this one and one from the pass over all formats below.
            risks << type + QStringLiteral(" element: use PlainText");
            continue;
        }
        // The pattern ends with the brace, so the last matched character is where the block opens.
        const qsizetype open = match.capturedEnd() - 1;
        const QString block = source.mid(open, blockEnd(source, open) - open);
        if (!plainFormat.match(block).hasMatch())
            risks << type + QStringLiteral(" without textFormat PlainText");
    }
    // This pass looks at the whole file and not just the elements above, which is how a PlainText
    // that overrides its format with Text.RichText is caught.
    static const QRegularExpression anyFormat(R"(\btextFormat\s*:\s*([\w.]+))");
    for (const auto &match : anyFormat.globalMatch(source))
        if (!match.captured(1).endsWith(QLatin1String(".PlainText")))
            risks << QStringLiteral("textFormat ") + match.captured(1);
    return risks;
}

} // namespace

TEST(PlainTextTest, RecognisesEveryWayToMarkup)
{
    const struct
    {
        const char *qml;
        int risks;
    } cases[] = {
        {"PlainText { text: model.title; elide: Text.ElideRight }", 0},
        {"Text { text: model.title }", 1},
        {"Item {\n    Text{ }\n    QtQuick.Text { }\n}", 2},
        {"Label { text: name }", 1},
        {"PlainText { textFormat: Text.RichText }", 1},
        {"PlainText { textFormat: Text.AutoText }", 1},
        {"TextEdit { text: note }", 1},
        {"TextArea { textFormat: TextEdit.PlainText; Item { } }", 0},
        {"TextEdit { Item { } }\nItem { textFormat: TextEdit.PlainText }", 1},
        {"// Text { }\n/* Label {\n} */ Item { name: \"Text { \" }", 0},
        {"Symbol { name: 'Text {' }", 0},
    };
    // In the case with TextEdit followed by an Item, the block ends at TextEdit's own brace, so
    // the format in the Item does not count for it and one risk remains.
    for (const auto &c : cases)
        EXPECT_EQ(markupRisks(QString::fromUtf8(c.qml)).size(), c.risks)
            << c.qml << "\n"
            << markupRisks(QString::fromUtf8(c.qml)).join('\n').toStdString();
}

TEST(PlainTextTest, EveryShippedViewShowsTextOnlyAsPlainText)
{
    int files = 0;
    bool sawMusicView = false;
    QDirIterator it(QStringLiteral(":/"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Qt keeps its own QML modules under this resource path; they are not the app's views.
        if (path.startsWith(QLatin1String(":/qt-project.org")))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        sawMusicView |= path.endsWith(QLatin1String("/MusicView.qml"));
        const QString source = QString::fromUtf8(file.readAll());
        // The one file that has to contain a bare Text, which markupRisks would report, so it is
        // held to an exact shape instead: a Text block with the plain format and nothing else.
        if (path.endsWith(QLatin1String("/PlainText.qml"))) {
            static const QRegularExpression plainText(
                R"(^\s*Text\s*\{\s*textFormat\s*:\s*Text\.PlainText\s*\}\s*$)",
                QRegularExpression::MultilineOption);
            EXPECT_TRUE(plainText.match(source).hasMatch()) << "PlainText is no longer plain";
            continue;
        }
        const QStringList risks = markupRisks(source);
        EXPECT_TRUE(risks.isEmpty()) << path.toStdString() << ":\n"
                                     << risks.join('\n').toStdString();
    }
    // Without these two checks, a walk that found no files would pass.
    EXPECT_TRUE(sawMusicView) << "the views were not found among the resources";
    EXPECT_GE(files, 10);
}
