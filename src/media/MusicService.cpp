// SPDX-License-Identifier: GPL-3.0-or-later

#include "media/MusicService.h"

#include "common/HelperProgram.h"
#include "media/AdapterStream.h"
#include "media/ArtworkTint.h"
#include "platform/Applications.h"
#include "platform/Clock.h"
#include "platform/PlayerScripting.h"
#include "platform/Timers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

// These names address the players in the scripting calls. trackFromAnswer also stores them in the
// track, where send finds the player to command.
const QString spotify = QStringLiteral("Spotify");
const QString music = QStringLiteral("Music");

// In points; the display copy has twice as many pixels, so its shorter side is at most 480 pixels
// unless the cover was already small enough to stay unchanged.
constexpr double coverMinSide = 240;

// Splits a track answer on every "|||" that is not escaped, taking the escapes out of the fields.
QStringList splitAnswer(const QString &answer)
{
    QStringList parts;
    QString field;
    for (qsizetype i = 0; i < answer.size(); ++i) {
        const QChar c = answer[i];
        // Escapes are checked before separators. In `a\|||b` the first bar is taken literally and
        // the two left over are no separator, so the answer is the single field `a|||b`. A lone
        // backslash at the very end is kept as text.
        if (c == QLatin1Char('\\') && i + 1 < answer.size()) {
            field.append(answer[++i]);
        } else if (c == QLatin1Char('|') && QStringView(answer).mid(i, 3) == QLatin1String("|||")) {
            parts.append(field);
            field.clear();
            // Skips two of the three bars; the loop's own increment skips the third.
            i += 2;
        } else {
            field.append(c);
        }
    }
    // The last field has no separator after it. An empty answer therefore gives one empty field,
    // not an empty list.
    parts.append(field);
    return parts;
}

} // namespace

// The ports are held as references, so the objects behind them must outlive this service and its
// queued jobs.
MusicService::MusicService(Ports ports, QString adapterProgram, QObject *parent)
    : QObject(parent), m_ports(ports), m_adapterProgram(std::move(adapterProgram)),
      m_anchorTime(ports.clock.now())
{
}

MusicService::~MusicService()
{
    stop();
}

QString MusicService::locateAdapter()
{
    return locateHelper(QStringLiteral("fenlo-media-adapter"));
}

// A launch that fails here schedules no retry: the service stays in polling mode, where refresh
// asks the players.
void MusicService::start()
{
    m_stopped = false;
    launchStream();
}

bool MusicService::launchStream()
{
    // The check of m_stream keeps a second adapter from starting beside a running one.
    if (m_adapterProgram.isEmpty() || !QFileInfo(m_adapterProgram).isExecutable() || m_stream)
        return false;
    auto stream = std::make_unique<AdapterStream>(
        this, [this](const StreamParseResult &result) { handle(result); });
    if (!stream->launch(m_adapterProgram, {QStringLiteral("stream"), QStringLiteral("--no-diff"),
                                           QStringLiteral("--debounce=200")})) {
        m_adapter.reset();
        return false;
    }
    // Queued because streamEnded destroys the stream, which must not happen while that stream is
    // still emitting the signal.
    connect(stream.get(), &AdapterStream::ended, this, &MusicService::streamEnded,
            Qt::QueuedConnection);
    m_stream = std::move(stream);
    m_adapter = m_adapterProgram;
    m_streamStarted = m_ports.clock.now();
    setUsesSystemMedia(true);
    return true;
}

void MusicService::stop()
{
    // Also cancels a restart still waiting.
    m_stopped = true;
    if (!m_stream)
        return;
    // terminate disconnects `ended` first, so a deliberate stop does not lead to streamEnded and a
    // restart.
    m_stream->terminate();
    m_stream.reset();
}

void MusicService::streamEnded()
{
    m_stream.reset();
    m_adapter.reset();
    // Must come before refresh, which returns at once while system media is in use.
    setUsesSystemMedia(false);
    refresh();
    // One bad player can crash the adapter; now playing must not stay off for the rest of the
    // session. A stream that ran steadily was not failing over and over: start from a short pause.
    if (m_ports.clock.now() - m_streamStarted >= steadyRunSeconds)
        m_restartDelay = firstRestartDelay;
    scheduleRestart();
}

void MusicService::scheduleRestart()
{
    if (m_stopped)
        return;
    // The current delay is used and the next one doubled: repeated quick ends or failed launches
    // wait 1, 2, 4, 8, 16, 30 and then 30 seconds each time.
    const double delay = m_restartDelay;
    m_restartDelay = std::min(delay * 2, maxRestartDelay);
    // The state is checked again when the pause is over, because stop or start may have been
    // called meanwhile. A failed launch schedules the next attempt with the longer delay.
    auto restart = [this] {
        if (m_stopped || m_stream)
            return;
        if (!launchStream())
            scheduleRestart();
    };
    if (m_ports.timers)
        m_ports.timers->after(delay, this, std::move(restart));
    else
        QTimer::singleShot(std::chrono::milliseconds(std::lround(delay * 1000)), this,
                           std::move(restart));
}

void MusicService::runAdapter(const QStringList &arguments)
{
    if (!m_adapter)
        return;
    // The job takes copies of the program and arguments, so it does not touch m_adapter, which the
    // main thread may reset at any moment.
    m_queue.async([program = *m_adapter, arguments] {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(program, arguments);
        // A command that hangs must not hold up the queue for good.
        if (process.waitForStarted(5000) && !process.waitForFinished(10000))
            process.kill();
    });
}

// Turns one record into track, cover, tint and position anchor. The new values are compared with
// the previous track throughout, so m_track must stay untouched until the end.
void MusicService::handle(const StreamParseResult &result)
{
    if (std::holds_alternative<StreamInvalid>(result))
        return;
    if (std::holds_alternative<StreamEmpty>(result)) {
        setTrack(std::nullopt);
        setArtwork({});
        setTint(std::nullopt);
        m_elapsedAnchor.reset();
        m_reportedElapsed.reset();
        return;
    }
    const StreamUpdate &update = std::get<StreamUpdate>(result);
    const bool sameSong =
        m_track && m_track->title == update.title && m_track->artist == update.artist;

    // A record may leave the cover out. For the same song the known one is kept; a new song
    // without a cover shows none.
    std::optional<QByteArray> cover = update.artworkData;
    if (!cover && sameSong)
        cover = m_track->artworkData;

    TrackInfo track;
    track.title = update.title;
    track.artist = update.artist;
    track.isPlaying = update.playing;
    track.artworkData = cover;
    track.duration = update.duration;
    track.playerName = displayName(update.bundleID);
    track.playbackRate = update.playbackRate;

    // A repeated record is no new measurement of the position. If elapsed 10 arrives at clock 100
    // and again at 105, moving the anchor would throw the position back from 15 to 10. A repeated
    // old value does not undo a seek either, since seek leaves m_reportedElapsed alone.
    const bool keepAnchor = sameSong && update.elapsed == m_reportedElapsed &&
                            m_track->isPlaying == update.playing &&
                            m_track->playbackRate == update.playbackRate;
    if (!keepAnchor) {
        m_reportedElapsed = update.elapsed;
        m_elapsedAnchor = update.elapsed;
        m_anchorTime = m_ports.clock.now();
    }

    const std::optional<QByteArray> currentCover =
        m_track ? m_track->artworkData : std::optional<QByteArray>();
    // Decoding is costly, so it happens only when the cover bytes differ. Bytes that do not decode
    // clear both tint and artwork, so that nothing of the previous cover remains.
    if (cover != currentCover) {
        const QImage image = cover ? ArtworkTint::decodeBounded(*cover) : QImage();
        if (image.isNull()) {
            setTint(std::nullopt);
            setArtwork({});
        } else {
            setTint(ArtworkTint::averageColor(image));
            setArtwork(ArtworkTint::downscaled(image, coverMinSide));
        }
    }
    // Comes last, so that listeners to trackChanged already find the matching artwork and tint.
    setTrack(track);
}

QString MusicService::displayName(const std::optional<QString> &bundleID) const
{
    if (!bundleID)
        return {};
    QString name = m_ports.applications.displayName(*bundleID).value_or(QString());
    name.remove(QLatin1String(".app"));
    return name;
}

void MusicService::refresh()
{
    if (m_usesSystemMedia)
        return;
    // Asked before the job is queued; the job works only from these two answers.
    const bool spotifyRuns = m_ports.scripting.isRunning(spotify);
    const bool musicRuns = m_ports.scripting.isRunning(music);
    // The queue is drained before this object goes, so `this` is alive when a job posts back;
    // a reply still pending when it goes is dropped by Qt.
    m_queue.async([this, spotifyRuns, musicRuns] {
        const auto result = query(m_ports.scripting, spotifyRuns, musicRuns);
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                // The adapter may have started while the players were being asked. Its records
                // take precedence, so the late answer is dropped.
                if (m_usesSystemMedia)
                    return;
                setTrack(result);
                // A scripting answer brings at most the cover's URL, not its bytes, so any earlier
                // cover is cleared.
                setArtwork({});
                setTint(std::nullopt);
            },
            Qt::QueuedConnection);
    });
}

// With Spotify paused and Music playing, Music's track is returned; with both paused, Spotify's.
// When Spotify is playing, Music is not asked at all.
std::optional<TrackInfo> MusicService::query(const PlayerScripting &scripting, bool spotifyRuns,
                                             bool musicRuns)
{
    QStringList players;
    if (spotifyRuns)
        players.append(spotify);
    if (musicRuns)
        players.append(music);
    std::optional<TrackInfo> remembered;
    for (const QString &player : players) {
        const auto answer = scripting.currentTrack(player, player == spotify);
        if (!answer || answer->isEmpty())
            continue;
        const auto track = trackFromAnswer(*answer, player);
        if (!track)
            continue;
        if (track->isPlaying)
            return track;
        if (!remembered)
            remembered = track;
    }
    return remembered;
}

std::optional<TrackInfo> MusicService::trackFromAnswer(const QString &answer, const QString &player)
{
    const QStringList parts = splitAnswer(answer);
    if (parts.size() < 3)
        return std::nullopt;
    TrackInfo track;
    track.title = parts[0];
    track.artist = parts[1];
    track.isPlaying = parts[2].toLower().contains(QLatin1String("playing"));
    if (parts.size() > 3) {
        const QUrl url(parts[3], QUrl::StrictMode);
        // Text without a scheme is not taken as a cover URL; the track is still returned.
        if (url.isValid() && !url.scheme().isEmpty())
            track.artworkURL = url;
    }
    track.player = player;
    // Only the shown name is translated. `player` keeps the untranslated name, which the scripting
    // calls need.
    track.playerName =
        player == music ? QCoreApplication::translate("MusicService", "Music") : player;
    return track;
}

void MusicService::send(const QString &systemID, const QString &script)
{
    if (m_adapter) {
        runAdapter({QStringLiteral("send"), systemID});
        return;
    }
    // Tracks built from adapter records get no player in handle, so without the adapter a command
    // needs a track that came from a scripting poll.
    if (!m_track || m_track->player.isEmpty())
        return;
    m_queue.async([this, player = m_track->player, script] {
        m_ports.scripting.command(player, script);
        // Runs after the command and on this object's thread, so the new state of the player shows
        // without waiting for another poll.
        QMetaObject::invokeMethod(this, &MusicService::refresh, Qt::QueuedConnection);
    });
}

void MusicService::seek(double seconds)
{
    if (!m_adapter || !std::isfinite(seconds))
        return;
    // With a duration of 200, a seek to 250 goes to 200 and one to -5 goes to 0. An unknown or
    // zero duration sets no upper limit.
    seconds = std::max(0.0, seconds);
    if (m_track && m_track->duration && *m_track->duration > 0)
        seconds = std::min(seconds, *m_track->duration);
    runAdapter({QStringLiteral("seek"), seekArgument(seconds)});
    // The anchor moves at once, so the progress follows the seek without waiting for the adapter's
    // next record.
    m_elapsedAnchor = seconds;
    m_anchorTime = m_ports.clock.now();
    emit positionChanged();
}

// 1.5 seconds becomes "1500000". Negative values, NaN and both infinities give "0".
QString MusicService::seekArgument(double seconds)
{
    if (!std::isfinite(seconds) || !(seconds > 0))
        return QStringLiteral("0");
    const double microseconds = std::trunc(seconds * 1000000.0);
    // Beyond what int64 holds (a track of absurd length): the furthest point there is.
    if (microseconds >= 9.2e18)
        return QString::number(std::numeric_limits<qint64>::max());
    return QString::number(static_cast<qint64>(microseconds));
}

// With the anchor at 30 seconds, set at clock 100, rate 1 and duration 180, clock 110 gives 40 and
// clock 300 gives 180, the end. A paused track stays at 30. Without a positive duration or an
// anchor there is no position.
std::optional<double> MusicService::position(double time) const
{
    if (!m_track || !m_track->duration || !(*m_track->duration > 0) || !m_elapsedAnchor)
        return std::nullopt;
    const double duration = *m_track->duration;
    const double moved = m_track->isPlaying ? (time - m_anchorTime) * m_track->playbackRate : 0;
    const double value = *m_elapsedAnchor + moved;
    // Written as a negation so that NaN also ends up at 0.
    if (!(value > 0))
        return 0.0;
    return std::min(value, duration);
}

void MusicService::setTrack(const std::optional<TrackInfo> &track)
{
    if (m_track == track)
        return;
    m_track = track;
    emit trackChanged();
}

void MusicService::setArtwork(const QImage &artwork)
{
    // Only null after null is skipped. Two real images are not compared, since QImage equality can
    // walk all the pixels, so each new cover is signalled.
    if (m_artwork.isNull() && artwork.isNull())
        return;
    m_artwork = artwork;
    emit artworkChanged();
}

void MusicService::setTint(const std::optional<QColor> &tint)
{
    if (m_tint == tint)
        return;
    m_tint = tint;
    emit tintChanged();
}

void MusicService::setUsesSystemMedia(bool uses)
{
    if (m_usesSystemMedia == uses)
        return;
    m_usesSystemMedia = uses;
    emit usesSystemMediaChanged();
}
