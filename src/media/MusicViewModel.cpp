// SPDX-License-Identifier: GPL-3.0-or-later

#include "media/MusicViewModel.h"

#include "common/BoundedRead.h"
#include "common/OutsideText.h"
#include "indicators/BluetoothService.h"
#include "indicators/CompactViewModel.h"
#include "media/MusicService.h"
#include "platform/Clock.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <cmath>

namespace MusicViewRules {

QString clock(double seconds)
{
    // Finiteness is tested before the cast because converting NaN or infinity to an integer is
    // undefined in C++; those and negative values show as 0:00. For example, 3725.9 becomes 3725,
    // then 62 minutes and 5 seconds: "62:05".
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? qint64(std::floor(seconds)) : 0;
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

double fraction(double position, double duration)
{
    // Written as a negated comparison so that a NaN duration lands here too, along with zero and
    // negative ones.
    if (!(duration > 0))
        return 0;
    const double f = position / duration;
    // The same form catches a NaN or negative position. A position past the end, such as 90 of 60
    // seconds, gives 1.5 and is cut to 1 below.
    if (!(f > 0))
        return 0;
    return std::min(f, 1.0);
}

double seekFraction(double x, double width)
{
    // The width counts as at least 1, so a bar not yet laid out causes no division by zero. With a
    // width of 200, x = 150 gives 0.75, and a drag that ends left of the bar gives 0.
    return std::clamp(x / std::max(width, 1.0), 0.0, 1.0);
}

} // namespace MusicViewRules

namespace {

// Applies to the encoded bytes, for local files and downloads alike; the side limit below applies
// to the picture itself.
constexpr qint64 maxCoverBytes = 8 * 1024 * 1024;
constexpr int maxCoverSide = 4096;

// A picture that claims more pixels than a cover needs is refused before it is decoded.
QImage decodeCover(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The reader takes the size from the image header without decoding the pixels. Bytes that are
    // no image, or a format that cannot tell its size beforehand, give an invalid size, which
    // counts as empty and is refused.
    const QSize size = reader.size();
    if (size.isEmpty() || size.width() > maxCoverSide || size.height() > maxCoverSide)
        return {};
    return reader.read();
}

// Not named tr: inside the class that name is QObject's, with the class as its context.
QString viewText(const char *text)
{
    // The context must match the one in the QT_TRANSLATE_NOOP marks, or the lookup misses and the
    // English source text is shown.
    return QCoreApplication::translate("MusicView", text);
}

} // namespace

// Both references are kept without ownership, so the service and the clock must outlive this
// object. A track change fans out to three connections, which Qt runs in the order made here:
// texts, then position, then the cover, which reports its own changes through coverChanged.
MusicViewModel::MusicViewModel(MusicService &music, Clock &clock, QObject *parent)
    : QObject(parent), m_music(music), m_clock(clock)
{
    connect(&music, &MusicService::trackChanged, this, &MusicViewModel::changed);
    connect(&music, &MusicService::trackChanged, this, &MusicViewModel::positionChanged);
    connect(&music, &MusicService::trackChanged, this, &MusicViewModel::loadCoverUrl);
    // emptyText depends on the mode, so it has to be read again even when the track stays the
    // same.
    connect(&music, &MusicService::usesSystemMediaChanged, this, &MusicViewModel::changed);
    connect(&music, &MusicService::artworkChanged, this, &MusicViewModel::coverChanged);
    connect(&music, &MusicService::positionChanged, this, &MusicViewModel::positionChanged);
}

bool MusicViewModel::hasTrack() const
{
    return m_music.track().has_value();
}

QString MusicViewModel::emptyText() const
{
    return m_music.usesSystemMedia()
               ? viewText(QT_TRANSLATE_NOOP(
                     "MusicView", "Nothing is playing.\nPlay music or a video in any app."))
               : viewText(QT_TRANSLATE_NOOP(
                     "MusicView", "Nothing is playing.\nOpen Spotify or Music and play a song."));
}

QString MusicViewModel::title() const
{
    return hasTrack() ? OutsideText::lines(m_music.track()->title) : QString();
}

QString MusicViewModel::artist() const
{
    return hasTrack() ? OutsideText::oneLine(m_music.track()->artist) : QString();
}

void MusicViewModel::setBluetooth(BluetoothService *bluetooth)
{
    if (bluetooth == m_bluetooth)
        return;
    // Drops every connection from the old service to this object. The pointer is a plain one, so
    // the old service must still be alive when it is replaced or cleared.
    if (m_bluetooth)
        disconnect(m_bluetooth, nullptr, this, nullptr);
    m_bluetooth = bluetooth;
    if (bluetooth)
        connect(bluetooth, &BluetoothService::outputDeviceChanged, this,
                &MusicViewModel::outputChanged);
    emit outputChanged();
}

QString MusicViewModel::outputText() const
{
    const auto device = m_bluetooth ? m_bluetooth->outputDevice() : std::nullopt;
    if (!device)
        return {};
    QString text = CompactViewRules::cutName(device->name);
    if (device->battery)
        text += QStringLiteral("  ") + QString::number(*device->battery) + QLatin1Char('%');
    return text;
}

QString MusicViewModel::outputSymbol() const
{
    const auto device = m_bluetooth ? m_bluetooth->outputDevice() : std::nullopt;
    return device ? CompactViewRules::deviceSymbol(device->icon) : QString();
}

QString MusicViewModel::playerName() const
{
    return hasTrack() ? OutsideText::oneLine(m_music.track()->playerName) : QString();
}

QImage MusicViewModel::cover() const
{
    if (!m_music.artwork().isNull())
        return m_music.artwork();
    return m_urlCover;
}

bool MusicViewModel::hasCover() const
{
    return !cover().isNull();
}

double MusicViewModel::duration() const
{
    // A missing track and an unknown duration both read as 0, which hides the progress, keeps the
    // fraction at 0 and turns any seek into one to the start.
    return hasTrack() ? m_music.track()->duration.value_or(0) : 0;
}

bool MusicViewModel::showsProgress() const
{
    return duration() > 0;
}

double MusicViewModel::currentPosition() const
{
    return m_music.position(m_clock.now()).value_or(0);
}

QString MusicViewModel::elapsedText() const
{
    return MusicViewRules::clock(currentPosition());
}

QString MusicViewModel::durationText() const
{
    return MusicViewRules::clock(duration());
}

double MusicViewModel::fraction() const
{
    return MusicViewRules::fraction(currentPosition(), duration());
}

QString MusicViewModel::playPauseSymbol() const
{
    return hasTrack() && m_music.track()->isPlaying ? QStringLiteral("pause.fill")
                                                    : QStringLiteral("play.fill");
}

QString MusicViewModel::playPauseHelp() const
{
    return hasTrack() && m_music.track()->isPlaying
               ? viewText(QT_TRANSLATE_NOOP("MusicView", "Pause"))
               : viewText(QT_TRANSLATE_NOOP("MusicView", "Play"));
}

QString MusicViewModel::previousHelp() const
{
    return viewText(QT_TRANSLATE_NOOP("MusicView", "Previous"));
}

QString MusicViewModel::nextHelp() const
{
    return viewText(QT_TRANSLATE_NOOP("MusicView", "Next"));
}

void MusicViewModel::previous()
{
    // Both forms of the command go along, so this class need not know whether the adapter or
    // scripting is in use.
    m_music.send(QStringLiteral("5"), QStringLiteral("previous track"));
}

void MusicViewModel::playPause()
{
    m_music.send(QStringLiteral("2"), QStringLiteral("playpause"));
}

void MusicViewModel::next()
{
    m_music.send(QStringLiteral("4"), QStringLiteral("next track"));
}

void MusicViewModel::seekAt(double x, double width)
{
    // With a 240-second track and a bar 300 wide, x = 75 gives 0.25 and seeks to 60 seconds.
    m_music.seek(duration() * MusicViewRules::seekFraction(x, width));
}

void MusicViewModel::updatePosition()
{
    // No position is stored here: the signal makes QML read elapsedText and fraction again, and
    // each works it out from the clock.
    emit positionChanged();
}

// A player that names its cover by URL (scripting mode) gets it loaded here, once per URL.
void MusicViewModel::loadCoverUrl()
{
    const QUrl url = hasTrack() ? m_music.track()->artworkURL.value_or(QUrl()) : QUrl();
    if (url == m_coverUrl)
        return;
    // Set before loading, so a cover that fails is not tried again on each track change with the
    // same URL, and a download still running for another URL can be told as outdated.
    m_coverUrl = url;
    // The old cover goes at once, so it does not stand beside the new track while its own loads.
    if (!m_urlCover.isNull()) {
        m_urlCover = QImage();
        emit coverChanged();
    }
    if (url.isLocalFile()) {
        // Read here and bounded: a FIFO or a device named as the cover must not stall anything.
        m_urlCover =
            decodeCover(readBounded(url.toLocalFile(), maxCoverBytes).value_or(QByteArray()));
        if (!m_urlCover.isNull())
            emit coverChanged();
        return;
    }
    // A track without a cover URL ends here too, since an empty URL has no scheme.
    if (!(url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
        return;
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setTransferTimeout(5000);
    QNetworkReply *reply = m_network->get(request);
    // Counts the bytes that arrive, not the announced total. Aborting makes the reply finish with
    // an error, so the handler below still cleans up.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maxCoverBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        // Comes before the early return so that each outcome frees the reply, and is deferred
        // because the reply is still emitting its signal.
        reply->deleteLater();
        // If the track moved from cover A to cover B while A was loading, A's late reply is
        // dropped here and does not replace B.
        if (url != m_coverUrl || reply->error() != QNetworkReply::NoError)
            return;
        m_urlCover = decodeCover(reply->readAll());
        if (!m_urlCover.isNull())
            emit coverChanged();
    });
}
