// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Pasteboard.h"

#include "common/SerialQueue.h"
#include "platform/linux/X11.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A text larger than this is skipped whole rather than cut.
constexpr qsizetype maxTextBytes = 1 << 20;
constexpr qsizetype maxMarkerBytes = 64;
// How long an owner gets for each answer, and a whole read (an incremental transfer
// included) at most.
constexpr auto answerTimeout = 300ms;
constexpr auto readTimeout = 2s;

const QString utf8String = QStringLiteral("UTF8_STRING");
const QString plainUtf8 = QStringLiteral("text/plain;charset=utf-8");
const QString latin1String = QStringLiteral("STRING");
// What one read of the clipboard found.
struct Content
{
    QStringList types;
    QByteArray hint;
    std::optional<QString> text;
};

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// Reads the CLIPBOARD selection over a connection of its own, on the reader thread only: the
// owner of a selection answers when it likes, and nobody else waits for it.
class SelectionReader
{
public:
    SelectionReader(const QByteArray &displayName, int cancelFd) : m_cancelFd(cancelFd)
    {
        m_connection = xcb_connect(displayName.constData(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        if (!screen)
            return;
        m_window = xcb_generate_id(m_connection);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK,
                          &events);
        m_clipboard = intern("CLIPBOARD");
        m_targets = intern("TARGETS");
        m_incr = intern("INCR");
        m_property = intern("FENLO_SELECTION");
        m_stamp = intern("FENLO_TIMESTAMP");
        m_ready = m_clipboard && m_targets && m_incr && m_property && m_stamp;
    }

    ~SelectionReader()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    Content read()
    {
        Content content;
        if (!m_ready || xcb_connection_has_error(m_connection))
            return content;
        // Only the names of what is offered now stay known: those a gone owner invented go.
        QHash<xcb_atom_t, QString> known;
        known.swap(m_names);
        drainEvents();
        m_deadline = Clock::now() + readTimeout;
        const std::optional<xcb_timestamp_t> time = timestamp();
        if (!time)
            return content;
        m_time = *time;

        const auto targets = convert(m_targets, PasteboardTypes::maxCount * 4);
        if (!targets || targets->type != XCB_ATOM_ATOM || targets->format != 32)
            return content;
        std::vector<xcb_atom_t> atoms(size_t(targets->bytes.size()) / 4);
        std::memcpy(atoms.data(), targets->bytes.constData(), atoms.size() * 4);
        QHash<QString, xcb_atom_t> byName;
        for (xcb_atom_t atom : atoms) {
            const QString name = atomName(atom, known);
            if (!name.isEmpty() && !byName.contains(name)) {
                byName.insert(name, atom);
                content.types.append(name);
            }
        }

        // The markers before anything else: a private copy's text is never asked for.
        if (const auto hint = byName.constFind(PasteboardMarkers::passwordHint);
            hint != byName.constEnd()) {
            if (const auto value = convert(*hint, maxMarkerBytes))
                content.hint = value->bytes;
        }
        if (PasteboardMarkers::isPrivate(content.types, content.hint))
            return content;

        for (const QString &name : {utf8String, plainUtf8, latin1String}) {
            const auto target = byName.constFind(name);
            if (target == byName.constEnd())
                continue;
            if (const auto data = convert(*target, maxTextBytes)) {
                content.text = name == latin1String ? QString::fromLatin1(data->bytes)
                                                    : QString::fromUtf8(data->bytes);
            }
            break;
        }
        if (content.text && PasteboardFiles::onlyNamesCopiedFiles(content.types, *content.text))
            content.text.reset();
        return content;
    }

private:
    struct Data
    {
        xcb_atom_t type = XCB_NONE;
        uint8_t format = 0;
        QByteArray bytes;
    };

    xcb_atom_t intern(const char *name)
    {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, false, uint16_t(strlen(name)), name),
            nullptr));
        return reply ? reply->atom : XCB_NONE;
    }

    // The atom's name, empty when it is too long to list; asked of the server unless `known`
    // (the names of the read before) has it. Kept until the next read.
    QString atomName(xcb_atom_t atom, const QHash<xcb_atom_t, QString> &known)
    {
        if (const auto name = m_names.constFind(atom); name != m_names.constEnd())
            return *name;
        QString name;
        if (const auto earlier = known.constFind(atom); earlier != known.constEnd()) {
            name = *earlier;
        } else {
            Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(
                m_connection, xcb_get_atom_name(m_connection, atom), nullptr));
            if (!reply)
                return {};
            const int length = xcb_get_atom_name_name_length(reply.get());
            // Owners may invent names of up to 64 KiB; such a name is never copied.
            if (PasteboardTypes::isKeptLength(length))
                name = QString::fromLatin1(xcb_get_atom_name_name(reply.get()), length);
        }
        // At most as many as one read asks about.
        m_names.insert(atom, name);
        return name;
    }

    void drainEvents()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            std::free(event);
    }

    // Waits for the first event that `wanted` accepts, until `until` or the read's deadline,
    // whichever comes first; null when none came or the read was called off.
    template <typename Wanted>
    Reply<xcb_generic_event_t> waitFor(Wanted wanted, Clock::time_point until)
    {
        until = std::min(until, m_deadline);
        for (;;) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                Reply<xcb_generic_event_t> owned(event);
                if (wanted(event))
                    return owned;
            }
            if (xcb_connection_has_error(m_connection))
                return nullptr;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left <= 0ms)
                return nullptr;
            pollfd fds[2] = {{xcb_get_file_descriptor(m_connection), POLLIN, 0},
                             {m_cancelFd, POLLIN, 0}};
            if (::poll(fds, 2, int(left.count()) + 1) > 0 && fds[1].revents)
                return nullptr;
        }
    }

    // A server time of our own, so that an answer to an earlier, abandoned request is not taken
    // for the answer to this one.
    std::optional<xcb_timestamp_t> timestamp()
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, m_stamp, XCB_ATOM_STRING,
                            8, 0, nullptr);
        xcb_flush(m_connection);
        const auto event = waitFor(
            [&](xcb_generic_event_t *e) {
                if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                    return false;
                const auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(e);
                return notify->window == m_window && notify->atom == m_stamp;
            },
            Clock::now() + answerTimeout);
        if (!event)
            return std::nullopt;
        return reinterpret_cast<xcb_property_notify_event_t *>(event.get())->time;
    }

    // An answer to an earlier request carries an earlier time (compared as the server's clock,
    // which wraps); some owners leave the time out.
    bool answersThisRequest(xcb_timestamp_t time) const
    {
        return time == XCB_CURRENT_TIME || int32_t(time - m_time) >= 0;
    }

    // Asks the owner for `target` and reads the answer, at most `limit` bytes of it; absent when
    // the owner refuses, does not answer in time, or offers more.
    std::optional<Data> convert(xcb_atom_t target, qsizetype limit)
    {
        xcb_delete_property(m_connection, m_window, m_property);
        xcb_convert_selection(m_connection, m_window, m_clipboard, target, m_property, m_time);
        xcb_flush(m_connection);
        const auto answer = waitFor(
            [&](xcb_generic_event_t *e) {
                if ((e->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                    return false;
                const auto *notify = reinterpret_cast<xcb_selection_notify_event_t *>(e);
                return notify->requestor == m_window && notify->selection == m_clipboard &&
                       notify->target == target && answersThisRequest(notify->time);
            },
            Clock::now() + answerTimeout);
        if (!answer)
            return std::nullopt;
        if (reinterpret_cast<xcb_selection_notify_event_t *>(answer.get())->property == XCB_NONE)
            return std::nullopt;

        auto data = readProperty(limit, false);
        if (!data || data->type != m_incr)
            return data;
        return readIncrementally(limit);
    }

    // The property's value when it holds at most `limit` bytes.
    std::optional<Data> readProperty(qsizetype limit, bool remove)
    {
        const uint32_t longs = uint32_t(limit / 4 + 1);
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, remove, m_window, m_property,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, longs),
                                   nullptr));
        if (!reply)
            return std::nullopt;
        const int length = xcb_get_property_value_length(reply.get());
        if (reply->bytes_after > 0 || length < 0 || length > limit)
            return std::nullopt;
        return Data{
            reply->type, reply->format,
            QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())), length)};
    }

    // The owner sends a large value in pieces, each after we delete the one before; counted by
    // the bytes that actually arrive, whatever size it announced.
    std::optional<Data> readIncrementally(qsizetype limit)
    {
        xcb_delete_property(m_connection, m_window, m_property);
        xcb_flush(m_connection);
        Data whole;
        for (;;) {
            const auto piece = waitFor(
                [&](xcb_generic_event_t *e) {
                    if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                        return false;
                    const auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(e);
                    return notify->window == m_window && notify->atom == m_property &&
                           notify->state == XCB_PROPERTY_NEW_VALUE;
                },
                Clock::now() + answerTimeout);
            if (!piece)
                return std::nullopt;
            const auto data = readProperty(limit - whole.bytes.size(), true);
            xcb_flush(m_connection);
            if (!data)
                return std::nullopt;
            if (data->bytes.isEmpty())
                return whole;
            whole.type = data->type;
            whole.format = data->format;
            whole.bytes += data->bytes;
        }
    }

    int m_cancelFd;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    xcb_atom_t m_property = XCB_NONE;
    xcb_atom_t m_stamp = XCB_NONE;
    bool m_ready = false;
    xcb_timestamp_t m_time = XCB_CURRENT_TIME;
    Clock::time_point m_deadline;
    QHash<xcb_atom_t, QString> m_names;
};

// The change count is ours: Qt tells of every new owner of the CLIPBOARD selection (from the X
// server, without asking the owner). The content is read on a thread of its own, at once while
// the count is being watched, else when a poll finds the count moved; the count the poll sees
// moves only once that read is done. The main thread thus never waits for another program.
class X11Pasteboard : public QObject, public Pasteboard
{
public:
    X11Pasteboard()
    {
        if (Display *display = X11::display())
            m_displayName = DisplayString(display);
        if (QClipboard *clipboard = this->clipboard()) {
            connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
                if (mode != QClipboard::Clipboard || m_writing)
                    return;
                ++m_changes;
                if (watched())
                    readIfBehind();
            });
        }
    }

    ~X11Pasteboard() override
    {
        if (m_queue) {
            m_cancelled = true;
            const uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(m_cancelFd, &one, sizeof one);
            m_queue.reset();
        }
        m_reader.reset();
        if (m_cancelFd >= 0)
            ::close(m_cancelFd);
    }

    qint64 changeCount() override
    {
        if (isPolled())
            m_asked.start();
        readIfBehind();
        return m_content.count;
    }

    // Qt hears of every new owner from the X server.
    bool announcesChanges() const override { return !m_displayName.isEmpty(); }

    QStringList types() const override { return m_content.types; }

    QByteArray markerValue(const QString &type) const override
    {
        return type == PasteboardMarkers::passwordHint ? m_content.hint : QByteArray();
    }

    std::optional<QString> text() const override { return m_content.text; }

    void writeText(const QString &text) override
    {
        if (QClipboard *clipboard = this->clipboard()) {
            m_writing = true;
            clipboard->setText(text, QClipboard::Clipboard);
            m_writing = false;
        }
        // Known without asking anyone; a read still under way describes an older content.
        ++m_changes;
        m_content = {m_changes, {plainUtf8}, {}, text};
    }

private:
    struct Seen : Content
    {
        qint64 count = 0;
        Seen() = default;
        Seen(qint64 count, QStringList types, QByteArray hint, std::optional<QString> text)
            : Content{std::move(types), std::move(hint), std::move(text)}, count(count)
        {
        }
    };

    static QClipboard *clipboard() { return qGuiApp ? QGuiApplication::clipboard() : nullptr; }

    bool watched() const
    {
        return isKept() || (m_asked.isValid() && m_asked.elapsed() < qint64(watchSeconds * 1000));
    }

    void readIfBehind()
    {
        if (m_changes != m_content.count && !m_reading && !m_displayName.isEmpty())
            startRead();
    }

    void startRead()
    {
        if (!m_queue) {
            m_cancelFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            if (m_cancelFd < 0)
                return;
            m_queue = std::make_unique<SerialQueue>("fenlo.clipboard");
        }
        m_reading = true;
        const qint64 count = m_changes;
        QPointer<X11Pasteboard> self(this);
        m_queue->async([this, self, count] {
            // Only the reader thread touches the reader; it is made there on first use.
            if (!m_reader)
                m_reader = std::make_unique<SelectionReader>(m_displayName, m_cancelFd);
            Content content = m_cancelled ? Content() : m_reader->read();
            QMetaObject::invokeMethod(
                self.data(),
                [self, count, content = std::move(content)] {
                    if (self)
                        self->finishRead(count, content);
                },
                Qt::QueuedConnection);
        });
    }

    void finishRead(qint64 count, const Content &content)
    {
        m_reading = false;
        // Kept even when a newer change came meanwhile (its owner may be gone already, taking
        // the content with it); not when our own write came after it.
        if (count > m_content.count) {
            m_content = {count, content.types, content.hint, content.text};
            contentRead();
        }
        if (watched())
            readIfBehind();
    }

    QByteArray m_displayName;
    qint64 m_changes = 0;
    Seen m_content;
    bool m_writing = false;
    bool m_reading = false;
    QElapsedTimer m_asked;
    int m_cancelFd = -1;
    std::atomic<bool> m_cancelled = false;
    std::unique_ptr<SelectionReader> m_reader;
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace

std::unique_ptr<Pasteboard> createSystemPasteboard()
{
    return std::make_unique<X11Pasteboard>();
}
