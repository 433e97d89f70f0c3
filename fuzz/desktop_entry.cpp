// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop entry files with anything in them, as the applications list and the autostart
// toggle read them.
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
    FUZZ_CHECK(entries == DesktopEntry::parse(bytes));
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        FUZZ_CHECK(!it.key().isEmpty() && it.key() == it.key().trimmed());
        FUZZ_CHECK(!it.key().contains(QLatin1Char('\n')) && !it.key().contains(QLatin1Char('=')));
    }

    // A value written escaped comes back whole, however long, and brings no other key along.
    const QString value = QString::fromUtf8(bytes).trimmed();
    const QHash<QString, QString> written = DesktopEntry::parse(
        "[Desktop Entry]\nComment=" + DesktopEntry::escape(value).toUtf8() + '\n');
    FUZZ_CHECK(written.size() == 1 && written.value(QStringLiteral("Comment")) == value);
    return 0;
}
