// SPDX-License-Identifier: GPL-3.0-or-later

#include "indicators/CompactViewModel.h"

#include "app/AppSettings.h"
#include "indicators/BatteryService.h"
#include "indicators/HUDService.h"
#include "media/MusicService.h"
#include "notch/NotchRootModel.h"
#include "platform/ReducedMotion.h"

#include <cmath>

namespace CompactViewRules {

QString percentLabel(double value)
{
    const qint64 percent = value > 0 ? qint64(std::round(std::min(value, 1.0) * 100)) : 0;
    return QString::number(percent) + QLatin1Char('%');
}

SlotContents contentsFor(const Inputs &in)
{
    SlotContents s;
    switch (in.activity) {
    case CompactActivity::none:
        break;
    case CompactActivity::charging:
        s.leftSymbol = QStringLiteral("bolt.fill");
        s.leftSize = 13;
        s.rightText = QString::number(in.batteryLevel.value_or(0)) + QLatin1Char('%');
        s.green = true;
        break;
    case CompactActivity::privacy:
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
    return CompactViewRules::contentsFor({m_root.activity(), !m_music.artwork().isNull(),
                                          m_battery.level(), m_hud.value(), m_hud.muted(),
                                          m_root.microphoneInUse(), m_root.cameraInUse()});
}

QImage CompactViewModel::artwork() const
{
    return m_music.artwork();
}

bool CompactViewModel::animateWave() const
{
    return m_settings.animateIndicator() && !m_motion.reduceMotion();
}
