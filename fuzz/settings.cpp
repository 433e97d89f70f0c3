// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file as the user (or anything else) may have left it, read at start through
// Fenlo's own INI reader; and what Fenlo then writes, read back by that reader and by Qt's.
#include "FuzzSupport.h"

#include "app/AppSettings.h"
#include "app/SettingsFile.h"

#include <QSettings>

#include <cmath>
#include <cstdint>

namespace {

bool isFlat(const QVariant &value)
{
    const int type = value.metaType().id();
    if (type == QMetaType::QStringList)
        return true;
    if (type != QMetaType::QVariantList)
        return true;
    for (const QVariant &member : value.toList()) {
        const int memberType = member.metaType().id();
        if (memberType == QMetaType::QVariantList || memberType == QMetaType::QStringList)
            return false;
    }
    return true;
}

// Equal values of equal types; a NaN equals a NaN.
bool same(const QVariant &a, const QVariant &b)
{
    if (a.metaType() != b.metaType())
        return false;
    if (a.metaType().id() == QMetaType::Double)
        return a.toDouble() == b.toDouble() ||
               (std::isnan(a.toDouble()) && std::isnan(b.toDouble()));
    if (a.metaType().id() == QMetaType::QVariantList) {
        const QVariantList left = a.toList(), right = b.toList();
        if (left.size() != right.size())
            return false;
        for (qsizetype k = 0; k < left.size(); ++k) {
            if (!same(left[k], right[k]))
                return false;
        }
        return true;
    }
    return a == b;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));

    // Only Fenlo's keys, only flat values.
    const QSettings::SettingsMap read = SettingsFile::parse(text);
    for (auto it = read.begin(); it != read.end(); ++it) {
        FUZZ_CHECK(it.key().startsWith(QLatin1String(SettingsFile::keyPrefix)));
        FUZZ_CHECK(!it.key().contains(u'/'));
        FUZZ_CHECK(isFlat(it.value()));
    }

    // Written back, the text reads the same through Fenlo's reader and through Qt's, and
    // writing it again changes nothing.
    const QByteArray written = SettingsFile::serialize(read);
    const QSettings::SettingsMap reread = SettingsFile::parse(written);
    FUZZ_CHECK(SettingsFile::serialize(reread) == written);
    // QSettings keeps what it read per file name; a new name each run reads this run's bytes.
    static quint64 run = 0;
    const QString writtenPath =
        fuzz::scratch().filePath(QStringLiteral("written-%1.ini").arg(++run));
    fuzz::writeFile(writtenPath, written);
    {
        const QSettings qt(writtenPath, QSettings::IniFormat);
        FUZZ_CHECK(qt.allKeys().size() == reread.size());
        for (auto it = reread.begin(); it != reread.end(); ++it)
            FUZZ_CHECK(same(qt.value(it.key()), it.value()));
    }
    QFile::remove(writtenPath);

    // The store as Fenlo opens it, and the settings read from it.
    const QString path = fuzz::scratch().filePath(QStringLiteral("fenlo-%1.ini").arg(run));
    fuzz::writeFile(path, text);
    {
        QSettings store(path, SettingsFile::format());
        const AppSettings settings(store);
        FUZZ_CHECK(settings.openDelay() >= 0 && settings.openDelay() <= AppSettings::maxOpenDelay);
        const QList<FenloTab> visible = settings.visibleTabs();
        FUZZ_CHECK(!visible.isEmpty());
        FUZZ_CHECK(settings.visibleTabIds().size() == visible.size());
        for (const FenloTab tab : FenloTabs::allCases())
            FUZZ_CHECK(visible.contains(settings.activeTab(tab)));
    }
    QFile::remove(path);
    return 0;
}
