// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "common/SerialQueue.h"
#include "media/StreamRecord.h"
#include "media/TrackInfo.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class AdapterStream;
class Applications;
class Clock;
class PlayerScripting;
class TimerSource;

// What plays now: from the media adapter's records when it runs, otherwise by asking the known
// players directly. Also carries out transport commands and extrapolates the position.
class MusicService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")
    Q_PROPERTY(bool usesSystemMedia READ usesSystemMedia NOTIFY usesSystemMediaChanged)

public:
    struct Ports
    {
        PlayerScripting &scripting;
        Applications &applications;
        Clock &clock;
        // For the pause before the adapter is started again; a plain Qt timer when null.
        TimerSource *timers = nullptr;
    };

    // After the adapter ends it is started again, first after this pause, which doubles with
    // each quick end up to the longest; a stream that ran this long resets it.
    static constexpr double firstRestartDelay = 1;
    static constexpr double maxRestartDelay = 30;
    static constexpr double steadyRunSeconds = 60;

    // `adapterProgram` is the media adapter's executable; empty when there is none.
    MusicService(Ports ports, QString adapterProgram, QObject *parent = nullptr);
    ~MusicService() override;

    // The adapter beside this executable, or where it is installed; empty if missing.
    static QString locateAdapter();

    const std::optional<TrackInfo> &track() const { return m_track; }
    // The display copy of the cover; null when there is none.
    const QImage &artwork() const { return m_artwork; }
    std::optional<QColor> tint() const { return m_tint; }
    bool usesSystemMedia() const { return m_usesSystemMedia; }

    void start();
    void stop();
    void refresh();
    void handle(const StreamParseResult &result);
    // `systemID` is the adapter's "send" number, `script` the player's own command.
    void send(const QString &systemID, const QString &script);
    void seek(double seconds);
    // The extrapolated position at `time` (seconds of the clock), moving at the track's rate,
    // within 0…duration.
    std::optional<double> position(double time) const;

    // One scripting poll: a playing player wins over a paused one; Spotify is asked first.
    static std::optional<TrackInfo> query(const PlayerScripting &scripting, bool spotify,
                                          bool music);
    // The adapter's seek argument: whole microseconds, truncated toward zero, within what the
    // adapter accepts (0…the largest int64).
    static QString seekArgument(double seconds);
    // A player's "name|||artist|||state|||url" answer as a track; absent for fewer than 3 fields.
    // A backslash escapes the character after it, so escaped separators stay in their field.
    static std::optional<TrackInfo> trackFromAnswer(const QString &answer, const QString &player);

signals:
    void trackChanged();
    void artworkChanged();
    void tintChanged();
    void usesSystemMediaChanged();
    // The position anchor moved outside a record (a seek): redraw the progress now.
    void positionChanged();

private:
    void runAdapter(const QStringList &arguments);
    void setTrack(const std::optional<TrackInfo> &track);
    void setArtwork(const QImage &artwork);
    void setTint(const std::optional<QColor> &tint);
    void setUsesSystemMedia(bool uses);
    bool launchStream();
    void streamEnded();
    void scheduleRestart();
    QString displayName(const std::optional<QString> &bundleID) const;

    Ports m_ports;
    QString m_adapterProgram;
    std::optional<TrackInfo> m_track;
    QImage m_artwork;
    std::optional<QColor> m_tint;
    bool m_usesSystemMedia = false;
    std::optional<double> m_reportedElapsed;
    std::optional<double> m_elapsedAnchor;
    double m_anchorTime = 0;
    std::unique_ptr<AdapterStream> m_stream;
    double m_streamStarted = 0;
    double m_restartDelay = firstRestartDelay;
    bool m_stopped = false;
    // The adapter's program while its stream runs; one-shot commands need it.
    std::optional<QString> m_adapter;
    SerialQueue m_queue{"fenlo.music"};
};
