// SPDX-License-Identifier: GPL-3.0-or-later

#include "indicators/CompactViewModel.h"

#include "app/AppSettings.h"
#include "indicators/BatteryService.h"
#include "indicators/HUDService.h"
#include "media/MusicService.h"
#include "notch/NotchRootModel.h"
#include "platform/ReducedMotion.h"

#include <QCoreApplication>

#include <cmath>

namespace CompactViewRules {

// Turns the current activity and the state of its sources into the symbols, texts and flags for
// the slots beside the notch. contents() gathers an Inputs from the root model, the services and
// the Bluetooth notice, and contentsFor() decides from that alone. The slot getters in the header
// call contents() afresh on each read, so no result is stored that could go stale. The sources'
// signals are all forwarded to the one changed(), which makes QML read the properties again.
QString percentLabel(double value)
{
    // Capped before rounding, so 0.456 gives 46 and 1.3 gives 100. NaN fails the comparison and
    // gives 0 instead of reaching the integer conversion.
    const qint64 percent = value > 0 ? qint64(std::round(std::min(value, 1.0) * 100)) : 0;
    return QString::number(percent) + QLatin1Char('%');
}

QString cutName(const QString &name)
{
    if (name.size() <= maxNameLength)
        return name;
    // One place is kept for the ellipsis: a 30-character name becomes its first 27 plus "…", 28 in
    // all. Trimming avoids a space before the ellipsis.
    qsizetype end = maxNameLength - 1;
    // Never between the two halves of a character beyond the first plane.
    if (name.at(end).isLowSurrogate())
        --end;
    return name.left(end).trimmed() + QChar(0x2026);
}

QString deviceSymbol(const QString &icon)
{
    // Must come before the "audio-" prefix test, which would match these two names as well and
    // show them as speakers.
    if (icon == QLatin1String("audio-headset") || icon == QLatin1String("audio-headphones"))
        return QStringLiteral("headphones");
    if (icon.startsWith(QLatin1String("audio-")))
        return QStringLiteral("hifispeaker.fill");
    if (icon == QLatin1String("input-mouse"))
        return QStringLiteral("computermouse.fill");
    if (icon == QLatin1String("input-keyboard"))
        return QStringLiteral("keyboard.fill");
    if (icon == QLatin1String("phone"))
        return QStringLiteral("iphone");
    return QStringLiteral("bluetooth");
}

SlotContents contentsFor(const Inputs &in)
{
    SlotContents s;
    // Set before the switch, so the width follows the activity even when a case leaves the slots
    // empty.
    s.slotWidth = RootViewRules::slotWidth(in.activity);
    switch (in.activity) {
    case CompactActivity::none:
        break;
    case CompactActivity::charging:
        s.leftSymbol = QStringLiteral("bolt.fill");
        s.leftSize = 13;
        s.rightText = QString::number(in.batteryLevel.value_or(0)) + QLatin1Char('%');
        s.green = true;
        break;
    case CompactActivity::bluetooth:
        // The notice can be absent while the activity still says bluetooth, for example before
        // setBluetooth() is called.
        if (!in.bluetooth)
            break;
        s.leftSymbol = deviceSymbol(in.bluetooth->icon);
        s.leftText = cutName(in.bluetooth->name);
        // Tested before the battery, because a disconnected notice can still carry the last level.
        // Otherwise 15 gives "15%" marked low, and 16 gives "16%" unmarked.
        if (in.bluetooth->kind == BluetoothService::NoticeKind::disconnected) {
            s.rightText = QCoreApplication::translate("CompactView", "Disconnected");
        } else if (in.bluetooth->battery) {
            s.rightText = QString::number(*in.bluetooth->battery) + QLatin1Char('%');
            s.low = *in.bluetooth->battery <= BluetoothService::lowBattery;
        }
        break;
    case CompactActivity::privacy:
        // With both in use the microphone takes the symbol, while the two dots still show each of
        // them.
        s.leftSymbol =
            in.microphoneInUse ? QStringLiteral("mic.fill") : QStringLiteral("video.fill");
        s.microphoneDot = in.microphoneInUse;
        s.cameraDot = in.cameraInUse;
        break;
    case CompactActivity::media:
        s.leftIsArtwork = in.hasArtwork;
        if (!in.hasArtwork)
            s.leftSymbol = QStringLiteral("music.note");
        s.rightSymbol = QStringLiteral("waveform");
        s.rightSize = 13;
        break;
    case CompactActivity::volume:
        s.leftSymbol = in.hudMuted || in.hudValue <= 0 ? QStringLiteral("speaker.slash.fill")
                                                       : QStringLiteral("speaker.wave.2.fill");
        // Muting shows 0% whatever the level, which hudValue still holds.
        s.rightText = percentLabel(in.hudMuted ? 0 : in.hudValue);
        break;
    case CompactActivity::brightness:
        s.leftSymbol = QStringLiteral("sun.max.fill");
        s.rightText = percentLabel(in.hudValue);
        break;
    }
    return s;
}

} // namespace CompactViewRules

CompactViewModel::CompactViewModel(NotchRootModel &root, MusicService &music,
                                   BatteryService &battery, HUDService &hud, AppSettings &settings,
                                   ReducedMotion &motion, QObject *parent)
    : QObject(parent), m_root(root), m_music(music), m_battery(battery), m_hud(hud),
      m_settings(settings), m_motion(motion)
{
    connect(&root, &NotchRootModel::changed, this, &CompactViewModel::changed);
    connect(&music, &MusicService::artworkChanged, this, &CompactViewModel::changed);
    connect(&battery, &BatteryService::levelChanged, this, &CompactViewModel::changed);
    connect(&hud, &HUDService::valueChanged, this, &CompactViewModel::changed);
    connect(&hud, &HUDService::mutedChanged, this, &CompactViewModel::changed);
    connect(&settings, &AppSettings::animateIndicatorChanged, this, &CompactViewModel::changed);
    connect(&motion, &ReducedMotion::changed, this, &CompactViewModel::changed);
}

CompactViewRules::SlotContents CompactViewModel::contents() const
{
    // Filled by position, so the order must match the fields of Inputs; swapping two of the
    // neighbouring bools would still compile.
    return CompactViewRules::contentsFor({m_root.activity(), !m_music.artwork().isNull(),
                                          m_battery.level(), m_hud.value(), m_hud.muted(),
                                          m_root.microphoneInUse(), m_root.cameraInUse(),
                                          m_bluetooth ? m_bluetooth->notice() : std::nullopt});
}

void CompactViewModel::setBluetooth(BluetoothService *bluetooth)
{
    if (bluetooth == m_bluetooth)
        return;
    // The old service must stop driving changed() once it is replaced. The pointer is not owned
    // and contents() dereferences it, so the service has to outlive this object or be unset first.
    if (m_bluetooth)
        disconnect(m_bluetooth, nullptr, this, nullptr);
    m_bluetooth = bluetooth;
    if (bluetooth)
        connect(bluetooth, &BluetoothService::noticeChanged, this, &CompactViewModel::changed);
    emit changed();
}

QImage CompactViewModel::artwork() const
{
    return m_music.artwork();
}

bool CompactViewModel::animateWave() const
{
    return m_settings.animateIndicator() && !m_motion.reduceMotion();
}
