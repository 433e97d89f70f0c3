// A desktop entry file with anything in it, as the applications list reads it.
#include "FuzzSupport.h"

#include "platform/linux/DesktopEntry.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = fuzz::scratch().filePath(QStringLiteral("entry.desktop"));
    fuzz::writeFile(path, bytes);
    const QHash<QString, QString> entries = DesktopEntry::read(path);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        FUZZ_CHECK(!it.key().isEmpty());
        FUZZ_CHECK(!it.key().contains(QLatin1Char('\n')) &&
                   !it.value().contains(QLatin1Char('\n')));
    }
    return 0;
}
