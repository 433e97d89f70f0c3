// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/MemoryCounters.h"

#include "common/BoundedRead.h"
#include "platform/linux/ProcFs.h"

#include <unistd.h>

namespace {

// Reports total and used memory in GiB from the meminfo file under a given root. The total is
// found once, at construction, and kept; the used figure is read afresh on each call and is absent
// when the file or a needed field is.
constexpr qint64 memInfoBytes = 64 * 1024;
constexpr double kibPerGiB = 1024.0 * 1024.0;

class ProcMemory final : public MemoryCounters
{
public:
    explicit ProcMemory(const QString &root) : m_path(root + QStringLiteral("/meminfo"))
    {
        const auto text = readBounded(m_path, memInfoBytes);
        if (const auto total = text ? ProcFs::memInfoKiB(*text, "MemTotal") : std::nullopt) {
            m_totalGB = double(*total) / kibPerGiB;
        } else {
            // Without a readable MemTotal the total is physical pages times page size; sysconf
            // gives -1 on failure, and the total then stays 0.
            const long pages = sysconf(_SC_PHYS_PAGES);
            const long pageSize = sysconf(_SC_PAGESIZE);
            if (pages > 0 && pageSize > 0)
                m_totalGB = double(pages) * double(pageSize) / (kibPerGiB * 1024.0);
        }
    }

    std::optional<double> usedGB() const override
    {
        const auto text = readBounded(m_path, memInfoBytes);
        if (!text)
            return std::nullopt;
        const auto total = ProcFs::memInfoKiB(*text, "MemTotal");
        const auto available = ProcFs::memInfoKiB(*text, "MemAvailable");
        if (!total || !available)
            return std::nullopt;
        // Floored at 0. With 16777216 KiB in total and 12582912 available, the result is 4.0.
        return *available >= *total ? 0.0 : double(*total - *available) / kibPerGiB;
    }

    double totalGB() const override { return m_totalGB; }

private:
    QString m_path;
    double m_totalGB = 0;
};

} // namespace

std::unique_ptr<MemoryCounters> createSystemMemoryCounters(const QString &procRoot)
{
    return std::make_unique<ProcMemory>(procRoot);
}
