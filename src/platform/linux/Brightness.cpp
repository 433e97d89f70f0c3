#include "platform/Brightness.h"

#include <QDir>
#include <QFile>

namespace {

std::optional<double> readNumber(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const double value = file.read(64).trimmed().toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// The first backlight the kernel lists: brightness over max_brightness.
class SysfsBrightness : public Brightness
{
public:
    explicit SysfsBrightness(const QString &root)
    {
        const QDir backlights(root + QStringLiteral("/class/backlight"));
        const QStringList devices =
            backlights.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (!devices.isEmpty())
            m_device = backlights.filePath(devices.first());
    }

    std::optional<float> read() const override
    {
        if (m_device.isEmpty())
            return std::nullopt;
        const auto now = readNumber(m_device + QStringLiteral("/brightness"));
        const auto max = readNumber(m_device + QStringLiteral("/max_brightness"));
        if (!now || !max || !(*max > 0))
            return std::nullopt;
        return float(*now / *max);
    }

private:
    QString m_device;
};

} // namespace

std::unique_ptr<Brightness> createSystemBrightness(const QString &sysfsRoot)
{
    return std::make_unique<SysfsBrightness>(sysfsRoot);
}
