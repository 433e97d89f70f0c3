// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "monitor/ProcessSampler.h"
#include "monitor/ResourceMonitor.h"

#include <QAbstractListModel>
#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class AppSettings;
class NotchState;

namespace MonitorViewRules {

// What a gauge's level covers: 0 to 1, anything else held to that.
double fraction(double value);
// Green up to 0.6, orange up to 0.85, red above.
QColor levelColor(double fraction);
// 37.4 → "37%".
QString cpuGaugeText(double percent);
// "3.2 of 16 GB", the point as decimal mark in every language.
QString memoryGaugeText(double usedGB, double totalGB);
double memoryFraction(double usedGB, double totalGB);
// A row's CPU: 250 → "250.0%".
QString cpuText(double percent);
// A row's memory: below 1024 MiB in MB without decimals, else in GB with one.
QString memoryLabel(double megabytes);
// The image source for a running application's icon; empty where the gear stands in.
QString iconSource(const QString &icon);

} // namespace MonitorViewRules

// The process rows as the tab lists them. A pid names one row from sample to sample: new
// figures change the row in place and a new order moves it, so that what is drawn for it, and
// the pointer resting on its quit button, outlive the sample. While the rows are held (the
// pointer is over them) a sample changes only their figures, so that nothing moves under a
// click; order and membership catch up when they are let go. A row whose process left the
// sample meanwhile keeps its last figures and can no longer be quit.
class ProcessListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the monitor tab's view model")

public:
    enum Role
    {
        pidRole = Qt::UserRole + 1,
        nameRole,
        cpuTextRole,
        memoryTextRole,
        iconSourceRole,
        isAppRole,
        quitHelpRole
    };

    explicit ProcessListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The monitor's latest rows, heaviest first.
    void setRows(const QList<ProcessRow> &rows);
    bool held() const { return m_held; }
    void setHeld(bool held);
    // The pids in the order shown.
    QList<qint32> pids() const;

private:
    struct Shown
    {
        ProcessRow row;
        // As it reads on one line, whatever the process called itself.
        QString name;
        QString iconSource;
        // Still in the latest sample; only then may it be quit.
        bool listed = true;
    };

    // Brings the shown rows to the latest ones: gone rows out, new ones in, the rest moved.
    void catchUp();
    void update(int index, const ProcessRow &row, bool listed);

    QList<ProcessRow> m_latest;
    QList<Shown> m_shown;
    bool m_held = false;
};

// What the monitor tab shows and does. It asks for a sample when the tab comes into view (the
// panel opens on it, or it is chosen while open); the heartbeat keeps it fresh after that.
class MonitorViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")
    Q_PROPERTY(QString cpuTitle READ cpuTitle CONSTANT)
    Q_PROPERTY(QString memoryTitle READ memoryTitle CONSTANT)
    Q_PROPERTY(QString cpuValueText READ cpuValueText NOTIFY changed)
    Q_PROPERTY(QString memoryValueText READ memoryValueText NOTIFY changed)
    Q_PROPERTY(double cpuFraction READ cpuFraction NOTIFY changed)
    Q_PROPERTY(double memoryFraction READ memoryFraction NOTIFY changed)
    Q_PROPERTY(QColor cpuColor READ cpuColor NOTIFY changed)
    Q_PROPERTY(QColor memoryColor READ memoryColor NOTIFY changed)
    Q_PROPERTY(QString headerText READ headerText CONSTANT)
    // One entry a sort key: key, title, help, selected.
    Q_PROPERTY(QVariantList sortButtons READ sortButtons NOTIFY sortChanged)
    // One row a process, in display order, with the roles pid, name, cpuText, memoryText,
    // iconSource, isApp, quitHelp.
    Q_PROPERTY(ProcessListModel *rows READ rows CONSTANT)
    // Set by the view while the pointer is over the rows: they keep their places meanwhile.
    Q_PROPERTY(bool pointerOverRows READ pointerOverRows WRITE setPointerOverRows NOTIFY
                   pointerOverRowsChanged)
    Q_PROPERTY(bool showsRows READ showsRows NOTIFY rowsChanged)
    // The measuring hint before the first sample, the cannot-read hint after an empty one.
    Q_PROPERTY(QString hintText READ hintText NOTIFY rowsChanged)

public:
    MonitorViewModel(ResourceMonitor &monitor, NotchState &state, AppSettings &settings,
                     QObject *parent = nullptr);

    QString cpuTitle() const;
    QString memoryTitle() const;
    QString cpuValueText() const;
    QString memoryValueText() const;
    double cpuFraction() const;
    double memoryFraction() const;
    QColor cpuColor() const;
    QColor memoryColor() const;
    QString headerText() const;
    QVariantList sortButtons() const;
    ProcessListModel *rows() { return &m_rows; }
    bool pointerOverRows() const { return m_rows.held(); }
    void setPointerOverRows(bool over);
    bool showsRows() const;
    QString hintText() const;
    // The tab is in view.
    bool showing() const { return m_showing; }

    // "cpu" or "memory"; anything else is ignored.
    Q_INVOKABLE void setSort(const QString &key);
    Q_INVOKABLE void quit(int pid);

signals:
    void changed();
    void sortChanged();
    void rowsChanged();
    void pointerOverRowsChanged();

private:
    void follow();

    ResourceMonitor &m_monitor;
    NotchState &m_state;
    AppSettings &m_settings;
    ProcessListModel m_rows;
    bool m_showing = false;
};
