// The autostart entry as the user's desktop or another program may have rewritten it, read to
// tell whether Fenlo opens at login.
#include "FuzzSupport.h"

#include "platform/LoginItem.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApplication();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(fuzz::scratch().path()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The seeds name this program's path with a placeholder, so that runs reach a registered
    // entry whatever folder the harness was built in.
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    bytes.replace("@PROGRAM@", QFile::encodeName(QCoreApplication::applicationFilePath()));
    fuzz::writeFile(fuzz::scratch().filePath(QStringLiteral("autostart/fenlo.desktop")), bytes);
    const auto item = createSystemLoginItem();
    item->isRegistered();
    return 0;
}
