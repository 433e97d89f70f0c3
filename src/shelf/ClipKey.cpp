// SPDX-License-Identifier: GPL-3.0-or-later

#include "shelf/ClipKey.h"

#include <QCryptographicHash>
#include <QList>
#include <QString>

#include <vector>

namespace {

// Qt composes by removing characters from the middle of the string and decomposes by inserting
// them, so one call on a long text takes time quadratic in its length (seconds for a megabyte
// of decomposed letters). Pieces that end where nothing interacts with what came before
// normalize to the same result, each in little time.
constexpr qsizetype pieceLength = 256;
// Within a run between two such places Qt sorts the combining marks pairwise; a longer run is
// not normalized at all.
constexpr qsizetype maxRunLength = 32;
// No character past the first three planes has a combining class or a canonical decomposition.
constexpr char32_t tableSize = 0x30000;

// Characters that never interact with what comes before them under composition: a starter
// whose decomposition begins with a starter that composes with nothing before it.
class Boundaries
{
public:
    Boundaries() : m_before(tableSize, false)
    {
        // Whatever ends a canonical pair may join the character before it, as may Hangul's
        // vowel and trailing jamo, which compose by rule rather than by pair.
        std::vector<bool> joinsBackward(tableSize, false);
        for (char32_t c = 0; c < tableSize; ++c) {
            if (QChar::decompositionTag(c) != QChar::Canonical)
                continue;
            const QList<uint> parts = QChar::decomposition(c).toUcs4();
            if (parts.size() == 2 && parts[1] < tableSize)
                joinsBackward[parts[1]] = true;
        }
        for (char32_t c = 0x1161; c <= 0x1175; ++c)
            joinsBackward[c] = true;
        for (char32_t c = 0x11A8; c <= 0x11C2; ++c)
            joinsBackward[c] = true;

        for (char32_t c = 0; c < tableSize; ++c) {
            char32_t first = c;
            while (QChar::decompositionTag(first) == QChar::Canonical)
                first = QChar::decomposition(first).toUcs4().value(0);
            m_before[c] = QChar::combiningClass(c) == 0 && QChar::combiningClass(first) == 0 &&
                          !joinsBackward[c] && (first >= tableSize || !joinsBackward[first]);
        }
    }

    bool before(char32_t c) const { return c >= tableSize || m_before[c]; }

private:
    std::vector<bool> m_before;
};

const Boundaries &boundaries()
{
    static const Boundaries table;
    return table;
}

} // namespace

namespace ClipKey {

QByteArray of(QStringView text, const std::atomic<bool> *cancelled)
{
    const Boundaries &boundary = boundaries();
    QCryptographicHash digest(QCryptographicHash::Sha256);
    auto take = [&](qsizetype from, qsizetype to, bool normalize) {
        if (to <= from)
            return;
        QString piece = text.sliced(from, to - from).toString();
        if (normalize)
            piece = piece.normalized(QString::NormalizationForm_C);
        digest.addData(QByteArrayView(reinterpret_cast<const char *>(piece.utf16()),
                                      piece.size() * qsizetype(sizeof(char16_t))));
    };
    // Everything before `pieceStart` is in the digest; `runStart` is the last boundary seen.
    qsizetype pieceStart = 0, runStart = 0;
    auto endRun = [&](qsizetype at) {
        if (at - runStart > maxRunLength) {
            take(pieceStart, runStart, true);
            take(runStart, at, false);
            pieceStart = at;
        } else if (at - pieceStart >= pieceLength || at == text.size()) {
            take(pieceStart, at, true);
            pieceStart = at;
        }
        runStart = at;
    };
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        char32_t c = text[i].unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < size && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        if (i > 0 && boundary.before(c)) {
            endRun(i);
            if (pieceStart == i && cancelled && cancelled->load(std::memory_order_relaxed))
                return {};
        }
        i += width;
    }
    endRun(size);
    return digest.result();
}

} // namespace ClipKey
