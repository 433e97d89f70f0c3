// SPDX-License-Identifier: GPL-3.0-or-later

#include "shelf/ClipKey.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <ctime>

namespace {

QString text(const char16_t *units)
{
    return QString::fromUtf16(units);
}

// The key as one call to Qt's normalization over the whole text gives it.
QByteArray wholeKey(const QString &text)
{
    const QString composed = text.normalized(QString::NormalizationForm_C);
    return QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char *>(composed.utf16()), composed.size() * 2),
        QCryptographicHash::Sha256);
}

// The processor time this thread has used, in milliseconds: other work on the machine does not
// count.
qint64 threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// As many whole copies of `unit` as fit in `units` UTF-16 units.
QString repeated(const QString &unit, qsizetype units)
{
    return unit.repeated(units / unit.size());
}

} // namespace

TEST(ClipKeyTest, CanonicallyEquivalentTextsShareAKeyOthersDoNot)
{
    const struct
    {
        const char *what;
        QString a, b;
        bool same;
    } cases[] = {
        {"composed and decomposed", text(u"Caf\u00e9"), text(u"Cafe\u0301"), true},
        {"marks in either order", text(u"a\u0323\u0307"), text(u"a\u0307\u0323"), true},
        {"singletons", text(u"\u212b \u2126"), text(u"\u00c5 \u03a9"), true},
        {"Hangul syllable and its jamo", text(u"\ud55c\uae00"),
         text(u"\u1112\u1161\u11ab\u1100\u1173\u11af"), true},
        {"Vietnamese", text(u"Ti\u1ebfng Vi\u1ec7t"), text(u"Tie\u0302\u0301ng Vie\u0323\u0302t"),
         true},
        {"musical symbol beyond the first plane", text(u"\U0001d15e"),
         text(u"\U0001d157\U0001d165"), true},
        {"a different mark", text(u"Cafe\u0301"), text(u"Cafe\u0300"), false},
        {"a compatibility form is another text", text(u"\ufb01le"), text(u"file"), false},
        {"letter case", text(u"A"), text(u"a"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClipKey::of(c.a) == ClipKey::of(c.b), c.same) << c.what;
}

// Texts long enough to be keyed in many pieces, of characters that interact across any careless
// cut: marks of several classes, Hangul jamo, vowel signs that join the letter before them,
// decompositions that begin with a mark, and characters beyond the first plane. (Not the few
// that compose into a character beyond it: after one, Qt 6.4 composes nothing more in the same
// call, so its whole-text result is no measure there.)
TEST(ClipKeyTest, KeysInPiecesAsTheWholeTextNormalizes)
{
    const QList<uint> alphabet =
        text(u"aE \u00e9\u0301\u0300\u0316\u0323\u0307\u0327\u0345\u0334\u0344\u0340"
             u"\u0438\u0306\u03b1\u0313\u1100\u1161\u11a8\uac00\uac01\u0b47\u0b3e\u0b56"
             u"\u0b57\u09c7\u09be\u09d7\u0f71\u0f72\u0f73\u0f80\u0958\u212b\uf900\u1e0b"
             u"\U0001d15e\U0001d157\U0001d165\U0001f600\u3099\u304b\u1ec7\u0dd9\u0dcf"
             u"\u0dca\u0cc6\u0cc2\u0cd5")
            .toUcs4();
    QRandomGenerator random(20240611);
    for (int round = 0; round < 40; ++round) {
        QString sample;
        while (sample.size() < 3000)
            sample +=
                QStringView(QChar::fromUcs4(alphabet.at(random.bounded(int(alphabet.size())))));
        ASSERT_EQ(ClipKey::of(sample), wholeKey(sample)) << "round " << round;
    }
}

TEST(ClipKeyTest, ALongTextIsKeyedQuickly)
{
    // Qt's normalization of each whole text takes seconds (the first ones) to minutes of work.
    const struct
    {
        const char *what;
        QString text;
    } cases[] = {
        {"A with an acute accent, decomposed", repeated(text(u"A\u0301"), 1 << 20)},
        {"Vietnamese, decomposed", repeated(text(u"Tie\u0302\u0301ng Vie\u0323\u0302t "), 1 << 20)},
        {"Korean as jamo", repeated(text(u"\u1112\u1161\u11ab"), 1 << 20)},
        {"Cyrillic short i, decomposed, without spaces", repeated(text(u"\u0438\u0306"), 1 << 20)},
        {"one letter under a million marks", text(u"a") + repeated(text(u"\u0316\u0301"), 1 << 20)},
        // Made to be slow: the longest stacks still normalized, with their marks to be sorted.
        {"stacks of marks in reverse order",
         repeated(text(u"a") + repeated(text(u"\u0301"), 16) + repeated(text(u"\u0316"), 15),
                  1 << 20)},
        {"stacks of a vowel sign that splits in two",
         repeated(text(u"a") + repeated(text(u"\u0f73"), 31), 1 << 20)},
    };
    for (const auto &c : cases) {
        const qint64 start = threadMs();
        const QByteArray key = ClipKey::of(c.text);
        const qint64 took = threadMs() - start;
        EXPECT_LT(took, 1000) << c.what;
        EXPECT_EQ(key.size(), 32) << c.what;
        std::printf("%s: %lld ms of processor time\n", c.what, took);
    }
    // Equivalent spellings still meet.
    EXPECT_EQ(ClipKey::of(repeated(text(u"A\u0301"), 1 << 20)),
              ClipKey::of(repeated(text(u"\u00c1"), 1 << 19)));
    EXPECT_EQ(ClipKey::of(repeated(text(u"a\u0316\u0301"), 1 << 20)),
              ClipKey::of(repeated(text(u"a\u0301\u0316"), 1 << 20)));
}

TEST(ClipKeyTest, AKeyCalledOffIsEmpty)
{
    const std::atomic<bool> cancelled = true;
    EXPECT_TRUE(ClipKey::of(repeated(text(u"A\u0301"), 1 << 20), &cancelled).isEmpty());
}
