// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "indicators/CompactActivity.h"
#include "ui/MenuModel.h"

#include <QList>
#include <QObject>
#include <QSizeF>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class AppSettings;
class BatteryService;
class BluetoothService;
class FileTray;
class HUDService;
class MusicService;
class NotchState;
class ReducedMotion;
class PrivacyService;
class SerialQueue;
namespace FilePaths {
struct LocalFile;
}

// Everything the collapsed indicator choice depends on.
struct ActivityInputs
{
    std::optional<HUDKind> hudKind;
    bool chargeNoticeAllowed = true;
    bool chargeNoticeRaised = false;
    bool mediaIndicatorAllowed = true;
    bool trackPlaying = false;
    // Watched only while allowed, so in use means shown.
    bool microphoneInUse = false;
    bool cameraInUse = false;
    bool bluetoothNotice = false;
    // The notch is hidden over a full-screen window: the activities wait until it is back.
    bool hidden = false;
};

namespace RootViewRules {

// None while hidden; else the first match wins: volume, brightness, charging, bluetooth,
// privacy, media, none.
CompactActivity activity(const ActivityInputs &inputs);

// Each slot beside the notch: wider for a Bluetooth device, which names it.
double slotWidth(CompactActivity activity);

// The black body: the whole panel when open; the notch, widened for an indicator, when not.
QSizeF currentSize(bool expanded, const QSizeF &notchSize, CompactActivity activity);

// Room for the indicators, half on each side of the notch.
constexpr double indicatorExtraWidth = 104;

} // namespace RootViewRules

// What the root view draws: the body's size and corners and the collapsed indicator.
class NotchRootModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")
    Q_PROPERTY(CompactActivity activity READ activity NOTIFY changed)
    Q_PROPERTY(QString activityName READ activityName NOTIFY changed)
    Q_PROPERTY(QSizeF currentSize READ currentSize NOTIFY changed)
    Q_PROPERTY(double cornerRadius READ cornerRadius NOTIFY changed)
    Q_PROPERTY(bool expanded READ expanded NOTIFY changed)
    Q_PROPERTY(int fadeMilliseconds READ fadeMilliseconds CONSTANT)
    // Out of the way of a full-screen window, and how long the whole notch takes to fade.
    Q_PROPERTY(bool hidden READ hidden NOTIFY changed)
    Q_PROPERTY(int hideMilliseconds READ hideMilliseconds NOTIFY changed)
    // A menu drawn inside the panel, hung below the notch, while it is open there.
    Q_PROPERTY(MenuModel *panelMenu READ panelMenu NOTIFY panelMenuChanged)

public:
    // The services may be absent (tests of the body alone).
    NotchRootModel(NotchState &state, AppSettings &settings, MusicService *music,
                   BatteryService *battery, HUDService *hud, FileTray *tray = nullptr,
                   QObject *parent = nullptr);
    ~NotchRootModel() override;
    // Microphone and camera use; without it neither shows.
    void setPrivacy(PrivacyService *privacy);
    bool microphoneInUse() const;
    bool cameraInUse() const;
    // Bluetooth devices' notices; without it none shows.
    void setBluetooth(BluetoothService *bluetooth);

    CompactActivity activity() const;
    QString activityName() const;
    QSizeF currentSize() const;
    double cornerRadius() const;
    bool expanded() const;
    int fadeMilliseconds() const { return 250; }
    bool hidden() const;
    // None where the user asked for reduced motion: the notch goes and comes at once.
    int hideMilliseconds() const;
    void setReducedMotion(ReducedMotion *motion);

    // Only local files can be dropped on the notch.
    Q_INVOKABLE bool acceptsDrop(const QList<QUrl> &urls) const;
    // Files dropped on the notch go to the shelf in the drop's order, and the panel turns to it
    // at once. The files are worked out off the event loop and join the shelf together.
    Q_INVOKABLE void dropFiles(const QList<QUrl> &urls);

    MenuModel *panelMenu() const { return m_panelMenu; }
    void setPanelMenu(MenuModel *menu);
    // A right click on the notch at `at` (global coordinates) asks for the tray's menu.
    Q_INVOKABLE void requestMenu(const QPointF &at) { emit menuRequested(at); }

signals:
    void changed();
    // The drop's local files, once they have reached the shelf.
    void filesDropped(const QList<QUrl> &urls);
    void panelMenuChanged();
    void menuRequested(const QPointF &at);

private:
    ActivityInputs activityInputs() const;
    void shelve(const QList<FilePaths::LocalFile> &files);

    NotchState &m_state;
    AppSettings &m_settings;
    MusicService *m_music;
    BatteryService *m_battery;
    HUDService *m_hud;
    FileTray *m_tray;
    PrivacyService *m_privacy = nullptr;
    BluetoothService *m_bluetooth = nullptr;
    // Made on the first drop; one after another, so drops reach the shelf in their order.
    std::unique_ptr<SerialQueue> m_drops;
    MenuModel *m_panelMenu = nullptr;
    ReducedMotion *m_motion = nullptr;
};
