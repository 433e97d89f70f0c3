// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/linux/X11Applications.h"

#include "common/BoundedRead.h"
#include "platform/linux/X11.h"

#include <QFile>
#include <QList>
#include <QStringDecoder>

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Bounds on what the server is asked for, in 32-bit units.
constexpr uint32_t maxWindows = 1024;
constexpr uint32_t maxTypes = 32;
constexpr uint32_t maxProtocols = 64;
// Texts are bytes, so 64 units allow 256 of them.
constexpr uint32_t maxTextLongs = 64;
constexpr uint32_t maxSupported = 1024;
constexpr qsizetype maxNameLength = 200;
constexpr qsizetype maxIconNameLength = 255;
// The server answers a property change at once; this only guards against a broken one.
constexpr auto timestampTimeout = 200ms;
// _NET_CLOSE_WINDOW's source indication for a pager or taskbar: the user asked for it.
constexpr uint32_t sourcePager = 2;

enum AtomIndex
{
    NetClientList,
    NetWmPid,
    NetWmWindowType,
    NetSupportingWmCheck,
    NetSupported,
    NetCloseWindow,
    WmProtocols,
    WmDeleteWindow,
    FenloTimestamp,
    TypeNormal,
    // The other window types, which make a window no application's main window.
    TypeDesktop,
    TypeDock,
    TypeToolbar,
    TypeMenu,
    TypeUtility,
    TypeSplash,
    TypeDialog,
    TypeDropdownMenu,
    TypePopupMenu,
    TypeTooltip,
    TypeNotification,
    TypeCombo,
    TypeDnd,
    AtomCount
};

// The order must be that of AtomIndex. The array's size is fixed by AtomCount, so an index added
// without its name would leave a null pointer for strlen in Server's constructor.
const char *const atomNames[AtomCount] = {
    "_NET_CLIENT_LIST",
    "_NET_WM_PID",
    "_NET_WM_WINDOW_TYPE",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_SUPPORTED",
    "_NET_CLOSE_WINDOW",
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "FENLO_TIMESTAMP",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_TOOLBAR",
    "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_SPLASH",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_WINDOW_TYPE_TOOLTIP",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_WINDOW_TYPE_DND",
};

using X11::Reply;

// A property's value when it has the type (any for XCB_ATOM_ANY) and format asked for; anything
// else reads as absent.
std::optional<QByteArray> value(xcb_connection_t *connection, xcb_get_property_cookie_t cookie,
                                xcb_atom_t type, uint8_t format)
{
    // Waits for the reply. The null error argument makes XCB discard an error, so a window
    // destroyed since the request simply reads as having no such property.
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->type == XCB_NONE || (type != XCB_ATOM_ANY && reply->type != type) ||
        reply->format != format)
        return std::nullopt;
    const int length = xcb_get_property_value_length(reply.get());
    if (length < 0 || (format == 32 && length % 4 != 0))
        return std::nullopt;
    // A deep copy, as the value lies inside the reply, which is freed on return.
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
}

// An absent property becomes an empty list, so callers need one check for both. XCB delivers
// 32-bit items already in the host's byte order, which makes a plain copy enough.
QList<uint32_t> longs(const std::optional<QByteArray> &bytes)
{
    QList<uint32_t> values;
    if (!bytes)
        return values;
    values.resize(bytes->size() / 4);
    std::memcpy(values.data(), bytes->constData(), size_t(values.size()) * 4);
    return values;
}

// Text from a client: UTF-8 when it is, else Latin-1 as the property's type promises; control
// characters become spaces.
QString decode(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    // A lone byte 0xE9 is "é" in Latin-1 but not valid UTF-8, so such a text is decoded again from
    // its bytes.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return text.trimmed();
}

QString shortened(QString text)
{
    if (text.size() > maxNameLength) {
        text.truncate(maxNameLength);
        // The cut counts UTF-16 units and can fall inside a surrogate pair. The orphaned first
        // half is dropped, leaving 199 units instead of 200.
        if (text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

// A window class as a theme icon name, when it can be one.
QString iconName(const QString &windowClass)
{
    // Classes are often capitalised where icon names are not: "Firefox" becomes "firefox".
    const QString name = windowClass.toLower();
    if (name.size() > maxIconNameLength || name.contains(QLatin1Char('/')) ||
        name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char(' ')))
        return {};
    return name;
}

// The base name of the process's executable, or its short name when the executable cannot be
// read (another user's process).
QString programName(qint32 pid)
{
    const QByteArray proc = "/proc/" + QByteArray::number(pid);
    char target[PATH_MAX];
    const ssize_t length = ::readlink((proc + "/exe").constData(), target, sizeof target);
    // A length equal to the buffer's may mean a cut path, so that case falls through to the short
    // name as a failed read does.
    if (length > 0 && size_t(length) < sizeof target) {
        QByteArray path(target, length);
        if (path.endsWith(" (deleted)"))
            path.chop(10);
        const QByteArray base = path.mid(path.lastIndexOf('/') + 1);
        if (!base.isEmpty())
            return QFile::decodeName(base);
    }
    // The kernel ends this name with a newline, which trimming removes. When this cannot be read
    // either, as after the process has exited, the name is empty.
    const auto comm = readBounded(QString::fromLatin1(proc + "/comm"), 64);
    return comm ? QFile::decodeName(comm->trimmed()) : QString();
}

QByteArray hostName()
{
    // The zeroed last byte is never offered to gethostname, so the name stays terminated even if
    // it is cut. A failure gives an empty name, which turns off the machine check in list().
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return QByteArray(name);
}

// One top-level window that makes its process an application.
struct Client
{
    xcb_window_t window = XCB_NONE;
    qint32 pid = 0;
    QString instance;
    QString windowClass;
    // Its WM_PROTOCOLS list WM_DELETE_WINDOW (asked only when quitting).
    bool deletable = false;
};

// What one call of Server::list() found; quit() needs both parts from the same moment to choose
// how it asks a window to close.
struct Listing
{
    QList<Client> clients;
    // A window manager runs that closes windows on request.
    bool managerCloses = false;
};

} // namespace

struct X11Applications::Server
{
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = XCB_NONE;
    // Ours, for the server's current time.
    xcb_window_t window = XCB_NONE;
    xcb_atom_t atoms[AtomCount] = {};
    QByteArray host = hostName();

    explicit Server(const QByteArray &displayName)
    {
        const X11::Connection made = X11::connect(displayName.constData());
        connection = made.connection;
        if (!connection || made.root == XCB_NONE)
            return;
        root = made.root;
        window = xcb_generate_id(connection);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        X11::internAtoms(connection, atomNames, AtomCount, atoms);
    }

    ~Server()
    {
        // xcb_connect returns an object even when it fails, and that too must be released here.
        if (connection)
            xcb_disconnect(connection);
    }

    bool ready() const
    {
        if (!connection || xcb_connection_has_error(connection) || root == XCB_NONE)
            return false;
        for (const xcb_atom_t atom : atoms) {
            if (atom == XCB_NONE)
                return false;
        }
        return true;
    }

    // Nothing is waited for here: events and errors of earlier calls are only let go.
    void drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection))
            std::free(event);
    }

    // Only queues the request, so that many can share a round trip. The reply to each cookie has
    // to be collected, normally through value(), or XCB keeps holding it.
    xcb_get_property_cookie_t ask(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                  uint32_t longs)
    {
        return xcb_get_property(connection, false, window, property, type, 0, longs);
    }

    // The top-level windows of applications, in the window manager's order.
    Listing list(bool forQuit)
    {
        drain();
        Listing listing;
        const auto checkCookie = ask(root, atoms[NetSupportingWmCheck], XCB_ATOM_WINDOW, 1);
        const auto clientsCookie = ask(root, atoms[NetClientList], XCB_ATOM_WINDOW, maxWindows);
        const auto supportedCookie = ask(root, atoms[NetSupported], XCB_ATOM_ATOM, maxSupported);
        const QList<uint32_t> check = longs(value(connection, checkCookie, XCB_ATOM_WINDOW, 32));
        const auto clientList = value(connection, clientsCookie, XCB_ATOM_WINDOW, 32);
        const QList<uint32_t> supported =
            longs(value(connection, supportedCookie, XCB_ATOM_ATOM, 32));

        // A window manager that has gone leaves its properties behind; its check window is gone
        // with it.
        bool managed = false;
        if (!check.isEmpty() && check.first() != XCB_NONE) {
            const QList<uint32_t> own = longs(value(
                connection, ask(check.first(), atoms[NetSupportingWmCheck], XCB_ATOM_WINDOW, 1),
                XCB_ATOM_WINDOW, 32));
            managed = !own.isEmpty() && own.first() == check.first();
        }

        QList<uint32_t> windows;
        if (managed) {
            windows = longs(clientList);
            listing.managerCloses = supported.contains(atoms[NetCloseWindow]);
        } else {
            Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
            if (tree) {
                const xcb_window_t *children = xcb_query_tree_children(tree.get());
                const int count = xcb_query_tree_children_length(tree.get());
                for (int i = 0; i < count && windows.size() < qsizetype(maxWindows); ++i)
                    windows.append(children[i]);
            }
        }
        if (windows.size() > qsizetype(maxWindows))
            windows.resize(maxWindows);

        struct Asked
        {
            xcb_get_property_cookie_t pid, type, wmClass, machine, protocols;
            xcb_get_window_attributes_cookie_t attributes;
        };
        QList<Asked> asked;
        asked.reserve(windows.size());
        for (const uint32_t window : std::as_const(windows)) {
            Asked a{};
            a.pid = ask(window, atoms[NetWmPid], XCB_ATOM_CARDINAL, 1);
            a.type = ask(window, atoms[NetWmWindowType], XCB_ATOM_ATOM, maxTypes);
            // Texts are STRING by the rules, yet some clients write UTF8_STRING.
            a.wmClass = ask(window, XCB_ATOM_WM_CLASS, XCB_ATOM_ANY, maxTextLongs);
            a.machine = ask(window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_ANY, maxTextLongs);
            if (forQuit)
                a.protocols = ask(window, atoms[WmProtocols], XCB_ATOM_ATOM, maxProtocols);
            if (!managed)
                a.attributes = xcb_get_window_attributes(connection, window);
            asked.append(a);
        }
        // Every reply is taken, also for windows that are passed over.
        for (qsizetype i = 0; i < windows.size(); ++i) {
            const Asked &a = asked.at(i);
            const QList<uint32_t> pid = longs(value(connection, a.pid, XCB_ATOM_CARDINAL, 32));
            const QList<uint32_t> types = longs(value(connection, a.type, XCB_ATOM_ATOM, 32));
            const auto wmClass = value(connection, a.wmClass, XCB_ATOM_ANY, 8);
            const auto machine = value(connection, a.machine, XCB_ATOM_ANY, 8);
            const QList<uint32_t> protocols =
                forQuit ? longs(value(connection, a.protocols, XCB_ATOM_ATOM, 32))
                        : QList<uint32_t>();
            bool shown = true;
            if (!managed) {
                Reply<xcb_get_window_attributes_reply_t> attributes(
                    xcb_get_window_attributes_reply(connection, a.attributes, nullptr));
                shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                        !attributes->override_redirect &&
                        attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT && wmClass;
            }
            if (!shown || pid.isEmpty() || pid.first() == 0 || pid.first() > uint32_t(INT_MAX))
                continue;
            if (!isNormal(types))
                continue;
            // A process id from another machine names some unrelated process here.
            if (machine && !machine->isEmpty() && !host.isEmpty() &&
                machine->split('\0').first().compare(host, Qt::CaseInsensitive) != 0)
                continue;
            Client client;
            client.window = windows.at(i);
            client.pid = qint32(pid.first());
            if (wmClass) {
                const QList<QByteArray> names = wmClass->split('\0');
                client.instance = shortened(decode(names.value(0)));
                client.windowClass = shortened(decode(names.value(1)));
            }
            client.deletable = protocols.contains(atoms[WmDeleteWindow]);
            listing.clients.append(client);
        }
        return listing;
    }

    // No type is a normal window; otherwise the first type it lists that is known decides.
    bool isNormal(const QList<uint32_t> &types) const
    {
        // A list of an unknown type followed by the normal one is normal; dialog followed by
        // normal is not, as dialog is met first. A list with only unknown types falls through and
        // counts as normal.
        for (const uint32_t type : types) {
            for (int known = TypeNormal; known < AtomCount; ++known) {
                if (type == atoms[known])
                    return known == TypeNormal;
            }
        }
        return true;
    }

    // The server's current time, from a change to a property of our window.
    xcb_timestamp_t timestamp()
    {
        // Appending nothing leaves the property as it is, yet the server still reports a change,
        // and that event carries its time.
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, atoms[FenloTimestamp],
                            XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(connection);
        const auto until = Clock::now() + timestampTimeout;
        for (;;) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
                Reply<xcb_generic_event_t> owned(event);
                // The top bit only marks events sent by another client, so it is masked off before
                // comparing. Other events are freed and forgotten.
                if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                    continue;
                const auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event);
                if (notify->window == window && notify->atom == atoms[FenloTimestamp])
                    return notify->time;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            // Falling back to XCB_CURRENT_TIME lets quit() go on without a real time instead of
            // hanging. What is left is rounded down to whole milliseconds, so the wait ends at
            // less than one.
            if (xcb_connection_has_error(connection) || left <= 0ms)
                return XCB_CURRENT_TIME;
            // Sleeps until data arrives or the remaining time is over. The loop then looks at the
            // queue again, as what arrived may be some other event.
            pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
            ::poll(&fd, 1, int(left.count()));
        }
    }

    void sync()
    {
        // The focus itself is of no interest. The server handles a connection's requests in order,
        // so this reply proves that it has read everything sent before.
        Reply<xcb_get_input_focus_reply_t> reply(
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    // `to` and `mask` decide who receives the message, while `window` is the one it is about; they
    // differ when the window manager is asked through the root.
    void sendClientMessage(xcb_window_t to, uint32_t mask, xcb_window_t window, xcb_atom_t type,
                           const uint32_t (&data)[5])
    {
        // Zeroed first, since the whole 32-byte event goes over the wire, including fields not set
        // here.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = type;
        std::memcpy(message.data.data32, data, sizeof data);
        xcb_send_event(connection, false, to, mask, reinterpret_cast<const char *>(&message));
    }
};

X11Applications::X11Applications(QByteArray displayName, ApplicationIndex index)
    : m_displayName(std::move(displayName)), m_index(std::move(index))
{
}

X11Applications::~X11Applications() = default;

X11Applications::Server *X11Applications::server()
{
    // A connection the server has closed is opened again, once per call.
    if (!m_server || !m_server->connection || xcb_connection_has_error(m_server->connection))
        m_server = std::make_unique<Server>(m_displayName);
    return m_server->ready() ? m_server.get() : nullptr;
}

QHash<qint32, RunningApplication> X11Applications::runningApplications()
{
    QHash<qint32, RunningApplication> applications;
    Server *x = server();
    if (!x)
        return applications;
    const Listing listing = x->list(false);
    if (listing.clients.isEmpty())
        return applications;
    // Left until there is a window to name, so an empty listing costs no refresh.
    m_index.refresh();
    for (const Client &client : listing.clients) {
        // The first window of a process names it.
        if (applications.contains(client.pid))
            continue;
        RunningApplication application;
        application.regular = true;
        const qint32 pid = client.pid;
        // The program name is passed as a function, so /proc is read only if the index calls for
        // it.
        if (const auto entry = m_index.find(client.windowClass, client.instance,
                                            [pid] { return programName(pid); })) {
            application.name = entry->name;
            application.icon = entry->icon;
        } else {
            // No desktop entry matched, so the window's own texts serve; the name can still be
            // empty when it has no class property.
            const QString name =
                client.windowClass.isEmpty() ? client.instance : client.windowClass;
            application.name = name;
            application.icon = iconName(name);
        }
        applications.insert(pid, application);
    }
    return applications;
}

void X11Applications::quit(qint32 pid)
{
    if (pid <= 0)
        return;
    Server *x = server();
    if (!x)
        return;
    const Listing listing = x->list(true);
    QList<xcb_window_t> windows;
    for (const Client &client : listing.clients) {
        if (client.pid == pid && client.deletable)
            windows.append(client.window);
    }
    if (windows.isEmpty())
        return;
    const xcb_timestamp_t time = x->timestamp();
    for (const xcb_window_t window : std::as_const(windows)) {
        if (listing.managerCloses) {
            x->sendClientMessage(
                x->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                window, x->atoms[NetCloseWindow], {time, sourcePager, 0, 0, 0});
        } else {
            x->sendClientMessage(window, XCB_EVENT_MASK_NO_EVENT, window, x->atoms[WmProtocols],
                                 {x->atoms[WmDeleteWindow], time, 0, 0, 0});
        }
    }
    // A round trip, not a flush: the X server drops what it has not yet read from a client
    // that hangs up, so a caller that exits next would otherwise ask nobody to close.
    x->sync();
}
