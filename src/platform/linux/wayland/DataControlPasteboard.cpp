// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/wayland/DataControlPasteboard.h"

#include "qwayland-wlr-data-control-unstable-v1.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWaylandClientExtensionTemplate>
#include <qpa/qplatformnativeinterface.h>

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <list>
#include <optional>

#include <wayland-client.h>

namespace {

using namespace std::chrono_literals;

// A text larger than this is skipped whole rather than cut, as on X11.
constexpr qsizetype maxTextBytes = 1 << 20;
constexpr qsizetype maxMarkerBytes = 64;
// How long a copying program gets to hand over one type, and to take our own text.
constexpr auto transferTimeout = 2s;

// Text types in the order they are asked for; STRING alone is Latin-1.
const QString plainUtf8 = QStringLiteral("text/plain;charset=utf-8");
const QString latin1String = QStringLiteral("STRING");
const QStringList textTypes = {plainUtf8, QStringLiteral("UTF8_STRING"),
                               QStringLiteral("text/plain"), latin1String, QStringLiteral("TEXT")};

wl_display *qtDisplay()
{
    return static_cast<wl_display *>(
        QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("wl_display"));
}

wl_seat *qtSeat()
{
    return static_cast<wl_seat *>(
        QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("wl_seat"));
}

// Reads one pipe to its end without waiting on it: at most `limit` bytes, within the time
// limit; `done` gets the bytes, or nothing when there were more or the writer took too long.
// Destroying it calls the read off.
class PipeReader : public QObject
{
public:
    PipeReader(int fd, qsizetype limit, std::function<void(std::optional<QByteArray>)> done)
        : m_fd(fd), m_limit(limit), m_done(std::move(done)), m_notifier(fd, QSocketNotifier::Read)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, &PipeReader::readSome);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { finish(std::nullopt); });
        m_timer.start(transferTimeout);
    }

    ~PipeReader() override { ::close(m_fd); }

private:
    void readSome()
    {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got > 0) {
                if (m_data.size() + got > m_limit)
                    return finish(std::nullopt);
                m_data.append(buffer, got);
                continue;
            }
            if (got == 0)
                return finish(m_data);
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN)
                finish(std::nullopt);
            return;
        }
    }

    void finish(std::optional<QByteArray> result)
    {
        m_notifier.setEnabled(false);
        m_timer.stop();
        // The callback may destroy this reader: nothing of it is touched afterwards.
        auto done = std::move(m_done);
        if (done)
            done(std::move(result));
    }

    int m_fd;
    qsizetype m_limit;
    QByteArray m_data;
    std::function<void(std::optional<QByteArray>)> m_done;
    QSocketNotifier m_notifier;
    QTimer m_timer;
};

// Hands our own text to a program that pastes it, without waiting on that program.
class PipeWriter : public QObject
{
public:
    PipeWriter(int fd, QByteArray data, std::function<void(PipeWriter *)> done)
        : m_fd(fd), m_data(std::move(data)), m_done(std::move(done)),
          m_notifier(fd, QSocketNotifier::Write)
    {
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        connect(&m_notifier, &QSocketNotifier::activated, this, &PipeWriter::writeSome);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { finish(); });
        m_timer.start(transferTimeout);
    }

    ~PipeWriter() override { ::close(m_fd); }

private:
    void writeSome()
    {
        // A reader that went away must not end Fenlo with SIGPIPE.
        struct sigaction ignore = {}, previous = {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &previous);
        bool over = false;
        while (m_written < m_data.size()) {
            const ssize_t put =
                ::write(m_fd, m_data.constData() + m_written, size_t(m_data.size() - m_written));
            if (put > 0) {
                m_written += put;
                continue;
            }
            over = !(put < 0 && (errno == EINTR || errno == EAGAIN));
            if (put < 0 && errno == EINTR)
                continue;
            break;
        }
        ::sigaction(SIGPIPE, &previous, nullptr);
        if (over || m_written == m_data.size())
            finish();
    }

    void finish()
    {
        m_notifier.setEnabled(false);
        m_timer.stop();
        if (auto done = std::move(m_done))
            done(this);
    }

    int m_fd;
    QByteArray m_data;
    qsizetype m_written = 0;
    std::function<void(PipeWriter *)> m_done;
    QSocketNotifier m_notifier;
    QTimer m_timer;
};

class DataControlManager : public QWaylandClientExtensionTemplate<DataControlManager>,
                           public QtWayland::zwlr_data_control_manager_v1
{
public:
    DataControlManager() : QWaylandClientExtensionTemplate<DataControlManager>(1) { initialize(); }

    ~DataControlManager() override
    {
        if (isInitialized())
            destroy();
    }
};

// Content another program offers: its types arrive right after it is introduced.
class Offer : public QtWayland::zwlr_data_control_offer_v1
{
public:
    explicit Offer(::zwlr_data_control_offer_v1 *object)
        : QtWayland::zwlr_data_control_offer_v1(object)
    {
    }

    ~Offer() override { destroy(); }

    const QStringList &types() const { return m_types; }

protected:
    void zwlr_data_control_offer_v1_offer(const QString &type) override
    {
        // Too many names and the content goes unread, as on X11.
        if (++m_offered > PasteboardTypes::maxCount) {
            m_types.clear();
            return;
        }
        if (PasteboardTypes::isKept(type) && !m_types.contains(type))
            m_types.append(type);
    }

private:
    QStringList m_types;
    qsizetype m_offered = 0;
};

// Our own text, offered to whoever pastes.
class Source : public QtWayland::zwlr_data_control_source_v1
{
public:
    Source(::zwlr_data_control_source_v1 *object, QByteArray utf8,
           std::function<void(int fd, QByteArray)> send, std::function<void()> cancelled)
        : QtWayland::zwlr_data_control_source_v1(object), m_utf8(std::move(utf8)),
          m_send(std::move(send)), m_cancelled(std::move(cancelled))
    {
        for (const QString &type : textTypes)
            offer(type);
    }

    ~Source() override { destroy(); }

protected:
    void zwlr_data_control_source_v1_send(const QString &type, int32_t fd) override
    {
        if (textTypes.contains(type))
            m_send(fd, type == latin1String ? QString::fromUtf8(m_utf8).toLatin1() : m_utf8);
        else
            ::close(fd);
    }

    void zwlr_data_control_source_v1_cancelled() override { m_cancelled(); }

private:
    QByteArray m_utf8;
    std::function<void(int, QByteArray)> m_send;
    std::function<void()> m_cancelled;
};

class Device : public QtWayland::zwlr_data_control_v1
{
public:
    Device(::zwlr_data_control_v1 *object, std::function<void()> selected)
        : QtWayland::zwlr_data_control_v1(object), m_selected(std::move(selected))
    {
    }

    ~Device() override
    {
        if (!m_finished)
            destroy();
    }

    bool isFinished() const { return m_finished; }
    // The offer on the clipboard now; null when it is empty or unknown.
    std::shared_ptr<Offer> selection() const { return m_selection; }

protected:
    void zwlr_data_control_v1_data_offer(::zwlr_data_control_offer_v1 *id) override
    {
        m_introduced = std::make_shared<Offer>(id);
    }

    void zwlr_data_control_v1_selection(::zwlr_data_control_offer_v1 *id) override
    {
        if (id && m_introduced && m_introduced->object() == id)
            m_selection = std::move(m_introduced);
        else
            m_selection.reset();
        m_introduced.reset();
        m_selected();
    }

    void zwlr_data_control_v1_finished() override
    {
        // The seat went away; what was read stays.
        m_finished = true;
        m_introduced.reset();
        m_selection.reset();
        destroy();
    }

private:
    std::function<void()> m_selected;
    std::shared_ptr<Offer> m_introduced;
    std::shared_ptr<Offer> m_selection;
    bool m_finished = false;
};

// The change count is ours and moves with each selection the compositor announces (its types
// come with it, from the compositor). The rest is read from the copying program through pipes,
// at once while the count is being watched, else when a poll finds the count moved, without
// waiting on it: the count the poll sees moves once that read is done or given up.
class DataControlPasteboard : public QObject, public Pasteboard
{
public:
    DataControlPasteboard(std::unique_ptr<DataControlManager> manager, wl_display *display,
                          wl_seat *seat)
        : m_manager(std::move(manager)), m_display(display)
    {
        m_device = std::make_unique<Device>(m_manager->get_data_control(seat),
                                            [this] { selectionChanged(); });
        wl_display_flush(m_display);
    }

    ~DataControlPasteboard() override
    {
        m_reader.reset();
        m_writers.clear();
        m_source.reset();
        m_device.reset();
        m_manager.reset();
        wl_display_flush(m_display);
    }

    qint64 changeCount() override
    {
        if (isPolled())
            m_asked.start();
        if (m_changes != m_content.count && !m_reader)
            startRead();
        return m_content.count;
    }

    // The compositor offers each new selection to a clipboard manager as it is set.
    bool announcesChanges() const override { return true; }

    QStringList types() const override { return m_content.types; }

    QByteArray markerValue(const QString &type) const override
    {
        return type == PasteboardMarkers::passwordHint ? m_content.hint : QByteArray();
    }

    std::optional<QString> text() const override { return m_content.text; }

    void writeText(const QString &text) override
    {
        if (!m_device->isFinished()) {
            m_source = std::make_unique<Source>(
                m_manager->create_data_source(), text.toUtf8(),
                [this](int fd, QByteArray bytes) { send(fd, std::move(bytes)); },
                // Another program copied since: our own selection has come and gone.
                [this] { m_ownSelections = 0; });
            m_device->set_selection(m_source->object());
            wl_display_flush(m_display);
            // The selection event our own write causes is no change.
            ++m_ownSelections;
        }
        // Known without asking anyone.
        ++m_changes;
        m_reader.reset();
        m_content = {m_changes, textTypes, {}, text};
    }

private:
    struct Content
    {
        qint64 count = 0;
        QStringList types;
        QByteArray hint;
        std::optional<QString> text;
    };

    void selectionChanged()
    {
        // The first selection is the clipboard as it was before Fenlo came.
        if (!m_started) {
            m_started = true;
            return;
        }
        // Our own write comes back as an offer of just our types; any other selection that
        // slips in before it is a change of its own.
        if (m_ownSelections > 0 && isOwnOffer(m_device->selection().get())) {
            --m_ownSelections;
            return;
        }
        ++m_changes;
        // Whatever was being read is no longer on the clipboard.
        m_reader.reset();
        // A program that copies and exits takes its content with it: read it while it is there.
        if (isKept() || (m_asked.isValid() && m_asked.elapsed() < qint64(watchSeconds * 1000)))
            startRead();
    }

    static bool isOwnOffer(const Offer *offer)
    {
        if (!offer || offer->types().size() != textTypes.size())
            return false;
        for (const QString &type : textTypes)
            if (!offer->types().contains(type))
                return false;
        return true;
    }

    void startRead()
    {
        const std::shared_ptr<Offer> offer = m_device->selection();
        Content content{m_changes, offer ? offer->types() : QStringList(), {}, {}};
        // The markers before anything else: a private copy's text is never asked for.
        if (content.types.contains(PasteboardMarkers::passwordHint)) {
            read(offer, PasteboardMarkers::passwordHint, maxMarkerBytes,
                 [this, offer, content](std::optional<QByteArray> hint) mutable {
                     content.hint = hint.value_or(QByteArray());
                     readText(offer, std::move(content));
                 });
            return;
        }
        readText(offer, std::move(content));
    }

    void readText(const std::shared_ptr<Offer> &offer, Content content)
    {
        if (PasteboardMarkers::isPrivate(content.types, content.hint))
            return finishRead(std::move(content));
        for (const QString &type : textTypes) {
            if (!content.types.contains(type))
                continue;
            read(offer, type, maxTextBytes,
                 [this, type, content](std::optional<QByteArray> bytes) mutable {
                     if (bytes) {
                         content.text = type == latin1String ? QString::fromLatin1(*bytes)
                                                             : QString::fromUtf8(*bytes);
                         if (PasteboardFiles::onlyNamesCopiedFiles(content.types, *content.text))
                             content.text.reset();
                     }
                     finishRead(std::move(content));
                 });
            return;
        }
        finishRead(std::move(content));
    }

    // Asks the copying program for `type`; `done` is called once, with nothing if it fails.
    void read(const std::shared_ptr<Offer> &offer, const QString &type, qsizetype limit,
              std::function<void(std::optional<QByteArray>)> done)
    {
        // Only our end waits for nobody: the copying program writes as it would to any pipe.
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return done(std::nullopt);
        ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        offer->receive(type, fds[1]);
        wl_display_flush(m_display);
        ::close(fds[1]);
        // The reader is replaced from within its own callback: it is let go from the loop.
        m_reader = std::make_unique<PipeReader>(
            fds[0], limit, [this, done = std::move(done)](std::optional<QByteArray> bytes) {
                if (PipeReader *finished = m_reader.release())
                    finished->deleteLater();
                done(std::move(bytes));
            });
    }

    void finishRead(Content content)
    {
        m_reader.reset();
        if (content.count != m_changes)
            return;
        m_content = std::move(content);
        // From the event loop: this may run within changeCount().
        QMetaObject::invokeMethod(
            this, [this] { contentRead(); }, Qt::QueuedConnection);
    }

    void send(int fd, QByteArray bytes)
    {
        m_writers.push_back(
            std::make_unique<PipeWriter>(fd, std::move(bytes), [this](PipeWriter *w) {
                for (auto it = m_writers.begin(); it != m_writers.end(); ++it) {
                    if (it->get() == w) {
                        it->release()->deleteLater();
                        m_writers.erase(it);
                        return;
                    }
                }
            }));
    }

    std::unique_ptr<DataControlManager> m_manager;
    wl_display *m_display;
    std::unique_ptr<Device> m_device;
    std::unique_ptr<Source> m_source;
    std::unique_ptr<PipeReader> m_reader;
    std::list<std::unique_ptr<PipeWriter>> m_writers;
    qint64 m_changes = 0;
    int m_ownSelections = 0;
    bool m_started = false;
    QElapsedTimer m_asked;
    Content m_content;
};

// Where no clipboard manager is allowed: Qt's clipboard, read when it announces a change.
class QtPasteboard : public QObject, public Pasteboard
{
public:
    QtPasteboard()
    {
        connect(QGuiApplication::clipboard(), &QClipboard::changed, this,
                [this](QClipboard::Mode mode) {
                    if (mode == QClipboard::Clipboard && !m_writing)
                        ++m_changes;
                });
    }

    qint64 changeCount() override
    {
        if (m_changes != m_count) {
            m_count = m_changes;
            read();
        }
        return m_count;
    }

    QStringList types() const override { return m_types; }

    QByteArray markerValue(const QString &type) const override
    {
        return type == PasteboardMarkers::passwordHint ? m_hint : QByteArray();
    }

    std::optional<QString> text() const override { return m_text; }

    void writeText(const QString &text) override
    {
        m_writing = true;
        QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
        m_writing = false;
        m_count = ++m_changes;
        m_types = {plainUtf8};
        m_hint.clear();
        m_text = text;
    }

private:
    void read()
    {
        m_types.clear();
        m_hint.clear();
        m_text.reset();
        const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        if (!data)
            return;
        const QStringList formats = data->formats();
        if (formats.size() > PasteboardTypes::maxCount)
            return;
        for (const QString &format : formats)
            if (PasteboardTypes::isKept(format))
                m_types.append(format);
        if (m_types.contains(PasteboardMarkers::passwordHint))
            m_hint = data->data(PasteboardMarkers::passwordHint).left(maxMarkerBytes);
        if (PasteboardMarkers::isPrivate(m_types, m_hint) || !data->hasText())
            return;
        const QString text = data->text();
        if (text.size() <= maxTextBytes && !PasteboardFiles::onlyNamesCopiedFiles(m_types, text))
            m_text = text;
    }

    qint64 m_changes = 0;
    qint64 m_count = 0;
    bool m_writing = false;
    QStringList m_types;
    QByteArray m_hint;
    std::optional<QString> m_text;
};

} // namespace

std::unique_ptr<Pasteboard> createDataControlPasteboard()
{
    wl_display *display = qtDisplay();
    wl_seat *seat = qtSeat();
    if (!display || !seat)
        return nullptr;
    auto manager = std::make_unique<DataControlManager>();
    if (!manager->isActive())
        return nullptr;
    return std::make_unique<DataControlPasteboard>(std::move(manager), display, seat);
}

std::unique_ptr<Pasteboard> createQtPasteboard()
{
    return std::make_unique<QtPasteboard>();
}
