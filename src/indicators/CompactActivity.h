// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMetaType>

// The two kinds of change the volume and brightness indicator shows.
enum class HUDKind
{
    volume,
    brightness
};

// What the collapsed panel shows beside the notch.
enum class CompactActivity
{
    none,
    charging,
    // A Bluetooth device came, went or runs low.
    bluetooth,
    // A microphone or a camera is in use.
    privacy,
    media,
    volume,
    brightness
};

Q_DECLARE_METATYPE(CompactActivity)
