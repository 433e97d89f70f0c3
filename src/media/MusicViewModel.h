// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class BluetoothService;
class Clock;
class MusicService;
class QNetworkAccessManager;

namespace MusicViewRules {

// Whole seconds as minutes and two-digit seconds; an hour or more stays in minutes.
QString clock(double seconds);
// How much of the bar is filled, within 0…1.
double fraction(double position, double duration);
// The fraction of the bar a click or drag ending at `x` points to.
double seekFraction(double x, double width);

} // namespace MusicViewRules

// What the music tab shows and does.
class MusicViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notch controller")
    Q_PROPERTY(bool hasTrack READ hasTrack NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString artist READ artist NOTIFY changed)
    Q_PROPERTY(QString playerName READ playerName NOTIFY changed)
    Q_PROPERTY(QImage cover READ cover NOTIFY coverChanged)
    Q_PROPERTY(bool hasCover READ hasCover NOTIFY coverChanged)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY changed)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY positionChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY positionChanged)
    Q_PROPERTY(QString playPauseSymbol READ playPauseSymbol NOTIFY changed)
    Q_PROPERTY(QString playPauseHelp READ playPauseHelp NOTIFY changed)
    Q_PROPERTY(QString previousHelp READ previousHelp CONSTANT)
    Q_PROPERTY(QString nextHelp READ nextHelp CONSTANT)
    Q_PROPERTY(QString outputText READ outputText NOTIFY outputChanged)
    Q_PROPERTY(QString outputSymbol READ outputSymbol NOTIFY outputChanged)

public:
    MusicViewModel(MusicService &music, Clock &clock, QObject *parent = nullptr);

    bool hasTrack() const;
    QString emptyText() const;
    QString title() const;
    QString artist() const;
    QString playerName() const;
    // The display copy from the adapter, or the cover a player named by URL; null for none.
    QImage cover() const;
    // False shows the placeholder in the cover's place.
    bool hasCover() const;
    bool showsProgress() const;
    QString elapsedText() const;
    QString durationText() const;
    double fraction() const;
    QString playPauseSymbol() const;
    QString playPauseHelp() const;
    QString previousHelp() const;
    QString nextHelp() const;
    // The Bluetooth device the sound plays through, with its battery: "WH-1000XM4 80%"; empty
    // when it plays elsewhere.
    QString outputText() const;
    QString outputSymbol() const;
    void setBluetooth(BluetoothService *bluetooth);

    Q_INVOKABLE void previous();
    Q_INVOKABLE void playPause();
    Q_INVOKABLE void next();
    // Seeks to where a click or drag on a bar of `width` ended.
    Q_INVOKABLE void seekAt(double x, double width);
    // Reads the position again; the progress row calls this once a second while shown.
    Q_INVOKABLE void updatePosition();

signals:
    void changed();
    void coverChanged();
    void positionChanged();
    void outputChanged();

private:
    double currentPosition() const;
    double duration() const;
    void loadCoverUrl();

    MusicService &m_music;
    Clock &m_clock;
    BluetoothService *m_bluetooth = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    QUrl m_coverUrl;
    QImage m_urlCover;
};
