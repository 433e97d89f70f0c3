// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ReducedMotion.h"

#include "platform/linux/LateLibrary.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <optional>

// GLib names a struct member "signals", which Qt defines as a keyword. Only the types are
// used from here; the functions come from the library once it is loaded.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString schemaName = QStringLiteral("org.gnome.desktop.interface");
const QString keyName = QStringLiteral("enable-animations");
// A portal that is started on demand may take a moment to answer its first call.
constexpr int portalTimeoutMs = 10000;

// The GIO functions the fallback uses.
struct Gio
{
    decltype(&g_settings_schema_source_get_default) schemaSourceDefault = nullptr;
    decltype(&g_settings_schema_source_lookup) schemaLookup = nullptr;
    decltype(&g_settings_schema_has_key) schemaHasKey = nullptr;
    decltype(&g_settings_schema_unref) schemaUnref = nullptr;
    decltype(&g_settings_new) settingsNew = nullptr;
    decltype(&g_settings_get_boolean) getBoolean = nullptr;
    decltype(&g_signal_connect_data) connect = nullptr;
    decltype(&g_signal_handler_disconnect) disconnect = nullptr;
    decltype(&g_object_unref) unref = nullptr;

    // Null when GIO is not installed.
    static const Gio *get()
    {
        static const std::optional<Gio> loaded = []() -> std::optional<Gio> {
            void *library = LateLibrary::open("libgio-2.0.so.0");
            if (!library)
                return std::nullopt;
            using LateLibrary::bind;
            Gio gio;
            const bool complete =
                bind(library, gio.schemaSourceDefault, "g_settings_schema_source_get_default") &&
                bind(library, gio.schemaLookup, "g_settings_schema_source_lookup") &&
                bind(library, gio.schemaHasKey, "g_settings_schema_has_key") &&
                bind(library, gio.schemaUnref, "g_settings_schema_unref") &&
                bind(library, gio.settingsNew, "g_settings_new") &&
                bind(library, gio.getBoolean, "g_settings_get_boolean") &&
                bind(library, gio.connect, "g_signal_connect_data") &&
                bind(library, gio.disconnect, "g_signal_handler_disconnect") &&
                bind(library, gio.unref, "g_object_unref");
            return complete ? std::optional(gio) : std::nullopt;
        }();
        return loaded ? &*loaded : nullptr;
    }
};

// The boolean in a portal's answer. Older portals wrap Read's value in a second variant.
std::optional<bool> portalBoolean(const QVariant &value)
{
    QVariant inner = value;
    for (int depth = 0; depth < 2 && inner.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        inner = inner.value<QDBusVariant>().variant();
    if (inner.metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return inner.toBool();
}

// GNOME's "enable-animations" switch (also honoured by other GTK desktops). Read through the
// desktop portal's settings, which every portal-equipped desktop serves over the session bus,
// and followed through its change signal. Where no portal knows the setting, it is read from
// GSettings as GTK programs do; GIO is loaded only then. Without either, motion is allowed.
class DesktopReducedMotion : public ReducedMotion
{
    Q_OBJECT

public:
    DesktopReducedMotion()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            useGSettings();
            return;
        }
        // Heard from anyone here; only the peer that answered the Read counts (see below).
        bus.connect(QString(), portalPath, portalSettings, QStringLiteral("SettingChanged"), this,
                    SLOT(onSettingChanged(QDBusMessage)));
        QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath,
                                                           portalSettings, QStringLiteral("Read"));
        read << schemaName << keyName;
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, portalTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher *call) {
                    call->deleteLater();
                    onPortalAnswered(call->reply());
                });
    }

    ~DesktopReducedMotion() override
    {
        if (m_settings) {
            const Gio *gio = Gio::get();
            gio->disconnect(m_settings, m_handler);
            gio->unref(m_settings);
        }
    }

    bool reduceMotion() const override
    {
        if (m_settings)
            return !Gio::get()->getBoolean(m_settings, "enable-animations");
        return m_portalValue && !*m_portalValue;
    }

private slots:
    void onSettingChanged(const QDBusMessage &message)
    {
        if (!m_portalValue || message.service() != m_portalOwner ||
            message.signature() != QLatin1String("ssv"))
            return;
        const QList<QVariant> arguments = message.arguments();
        if (arguments[0].toString() != schemaName || arguments[1].toString() != keyName)
            return;
        const std::optional<bool> enabled = portalBoolean(arguments[2]);
        if (enabled && enabled != m_portalValue) {
            m_portalValue = enabled;
            emit changed();
        }
    }

private:
    void onPortalAnswered(const QDBusMessage &reply)
    {
        std::optional<bool> enabled;
        if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String("v"))
            enabled = portalBoolean(reply.arguments().value(0));
        if (!enabled) {
            QDBusConnection::sessionBus().disconnect(QString(), portalPath, portalSettings,
                                                     QStringLiteral("SettingChanged"), this,
                                                     SLOT(onSettingChanged(QDBusMessage)));
            useGSettings();
            return;
        }
        // The reply comes from the portal's unique name, which its signals carry too.
        m_portalOwner = reply.service();
        m_portalValue = enabled;
        if (!*enabled)
            emit changed();
    }

    void useGSettings()
    {
        const Gio *gio = Gio::get();
        if (!gio)
            return;
        GSettingsSchemaSource *source = gio->schemaSourceDefault();
        GSettingsSchema *schema =
            source ? gio->schemaLookup(source, "org.gnome.desktop.interface", TRUE) : nullptr;
        if (!schema)
            return;
        const bool hasKey = gio->schemaHasKey(schema, "enable-animations");
        gio->schemaUnref(schema);
        if (!hasKey)
            return;
        m_settings = gio->settingsNew("org.gnome.desktop.interface");
        m_handler = gio->connect(m_settings, "changed::enable-animations",
                                 G_CALLBACK(&DesktopReducedMotion::onGSettingsChanged), this,
                                 nullptr, GConnectFlags(0));
        if (reduceMotion())
            emit changed();
    }

    static void onGSettingsChanged(GSettings *, gchar *, gpointer self)
    {
        emit static_cast<DesktopReducedMotion *>(self)->changed();
    }

    // The portal's value once it has answered with one, and who answered.
    std::optional<bool> m_portalValue;
    QString m_portalOwner;
    GSettings *m_settings = nullptr;
    gulong m_handler = 0;
};

} // namespace

std::unique_ptr<ReducedMotion> createSystemReducedMotion()
{
    return std::make_unique<DesktopReducedMotion>();
}

#include "ReducedMotion.moc"
