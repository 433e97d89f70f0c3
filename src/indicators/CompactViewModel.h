// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "indicators/BluetoothService.h"
#include "indicators/CompactActivity.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class AppSettings;
class BatteryService;
class HUDService;
class MusicService;
class NotchRootModel;
class ReducedMotion;

namespace CompactViewRules {

// A level as a whole percentage: 0 for 0 or less, at most 100, halves away from zero.
QString percentLabel(double value);

// A device's name as the collapsed notch shows it: at most maxNameLength characters, cut with
// "…".
constexpr qsizetype maxNameLength = 28;
QString cutName(const QString &name);
// The symbol for BlueZ's icon name of a device's kind.
QString deviceSymbol(const QString &icon);

// What one activity puts in the two slots beside the notch.
struct SlotContents
{
    QString leftSymbol; // empty: the cover thumbnail instead
    double leftSize = 12;
    bool leftIsArtwork = false;
    QString rightText; // a percentage, or empty for a symbol
    QString rightSymbol;
    double rightSize = 12;
    bool green = false;
    // Small dots in the right slot: orange for a microphone, green for a camera.
    bool microphoneDot = false;
    bool cameraDot = false;
    // Beside the left symbol: a device's name.
    QString leftText;
    // The right text in red: a battery running low.
    bool low = false;
    double slotWidth = 52;
};

struct Inputs
{
    CompactActivity activity = CompactActivity::none;
    bool hasArtwork = false;
    std::optional<qint64> batteryLevel;
    double hudValue = 0;
    bool hudMuted = false;
    bool microphoneInUse = false;
    bool cameraInUse = false;
    std::optional<BluetoothService::Notice> bluetooth;
};

SlotContents contentsFor(const Inputs &inputs);

} // namespace CompactViewRules

// What the collapsed panel shows on either side of the notch.
class CompactViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")
    Q_PROPERTY(QString leftSymbol READ leftSymbol NOTIFY changed)
    Q_PROPERTY(double leftSize READ leftSize NOTIFY changed)
    Q_PROPERTY(bool leftIsArtwork READ leftIsArtwork NOTIFY changed)
    Q_PROPERTY(QImage artwork READ artwork NOTIFY changed)
    Q_PROPERTY(QString rightText READ rightText NOTIFY changed)
    Q_PROPERTY(QString rightSymbol READ rightSymbol NOTIFY changed)
    Q_PROPERTY(double rightSize READ rightSize NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(bool animateWave READ animateWave NOTIFY changed)
    Q_PROPERTY(bool microphoneDot READ microphoneDot NOTIFY changed)
    Q_PROPERTY(bool cameraDot READ cameraDot NOTIFY changed)
    Q_PROPERTY(QColor microphoneColor READ microphoneColor CONSTANT)
    Q_PROPERTY(QColor cameraColor READ cameraColor CONSTANT)
    Q_PROPERTY(QString leftText READ leftText NOTIFY changed)
    Q_PROPERTY(QColor rightColor READ rightColor NOTIFY changed)
    Q_PROPERTY(double slotWidth READ slotWidth NOTIFY changed)

public:
    // Fenlo's green for charging, as the system's green on a dark background.
    static inline const QColor chargingGreen{0x30, 0xd1, 0x58};
    // The colours phones use for a microphone and a camera in use.
    static inline const QColor microphoneOrange{0xff, 0x9f, 0x0a};
    static inline const QColor cameraGreen{0x30, 0xd1, 0x58};
    static inline const QColor lowRed{0xff, 0x45, 0x3a};

    CompactViewModel(NotchRootModel &root, MusicService &music, BatteryService &battery,
                     HUDService &hud, AppSettings &settings, ReducedMotion &motion,
                     QObject *parent = nullptr);

    QString leftSymbol() const { return contents().leftSymbol; }
    double leftSize() const { return contents().leftSize; }
    bool leftIsArtwork() const { return contents().leftIsArtwork; }
    QImage artwork() const;
    QString rightText() const { return contents().rightText; }
    QString rightSymbol() const { return contents().rightSymbol; }
    double rightSize() const { return contents().rightSize; }
    QColor color() const { return contents().green ? chargingGreen : QColor(Qt::white); }
    // The wave moves only when the setting allows it and the desktop does not ask for less motion.
    bool animateWave() const;
    bool microphoneDot() const { return contents().microphoneDot; }
    bool cameraDot() const { return contents().cameraDot; }
    QColor microphoneColor() const { return microphoneOrange; }
    QColor cameraColor() const { return cameraGreen; }
    QString leftText() const { return contents().leftText; }
    QColor rightColor() const { return contents().low ? lowRed : color(); }
    double slotWidth() const { return contents().slotWidth; }
    // Bluetooth devices' notices; without it none shows.
    void setBluetooth(BluetoothService *bluetooth);

signals:
    void changed();

private:
    CompactViewRules::SlotContents contents() const;

    NotchRootModel &m_root;
    MusicService &m_music;
    BatteryService &m_battery;
    HUDService &m_hud;
    AppSettings &m_settings;
    ReducedMotion &m_motion;
    BluetoothService *m_bluetooth = nullptr;
};
