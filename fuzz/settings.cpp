// The settings file as the user (or anything else) may have left it, read at start.
#include "FuzzSupport.h"

#include "app/AppSettings.h"

#include <QSettings>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // QSettings caches what it read per file name; a new name each run reads this run's bytes.
    static quint64 run = 0;
    const QString path = fuzz::scratch().filePath(QStringLiteral("fenlo-%1.ini").arg(++run));
    fuzz::writeFile(path, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    {
        QSettings store(path, QSettings::IniFormat);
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
