// SPDX-License-Identifier: GPL-3.0-or-later
// The autostart entry: written for any program path, and read back from whatever the desktop or
// another program left in the file.
#include "FuzzSupport.h"

#include "platform/linux/Autostart.h"
#include "platform/linux/DesktopEntry.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const QByteArray program = QByteArray::fromStdString(input.ConsumeRandomLengthString(256));
    const QByteArray bytes = QByteArray::fromStdString(input.ConsumeRemainingBytesAsString());

    // A path the entry can hold is started by the entry written for it, and no other path is.
    const auto entry = Autostart::entry(program);
    FUZZ_CHECK(entry.has_value() == Autostart::commandLine(program).has_value());
    if (entry) {
        FUZZ_CHECK(Autostart::startsProgram(*entry, program));
        FUZZ_CHECK(!Autostart::startsProgram(*entry, program + "x"));
        FUZZ_CHECK(DesktopEntry::parse(*entry).value(QStringLiteral("Exec")) ==
                   *Autostart::commandLine(program));
    }

    // Any file: the login item reads what the entry's reader reads.
    const QString path = fuzz::scratch().filePath(QStringLiteral("autostart/fenlo.desktop"));
    fuzz::writeFile(path, bytes);
    const auto item = createAutostartLoginItem(program, path);
    FUZZ_CHECK(item->isRegistered() == Autostart::startsProgram(bytes, program));
    return 0;
}
