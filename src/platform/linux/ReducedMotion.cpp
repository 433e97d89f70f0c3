#include "platform/ReducedMotion.h"

// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {

// GNOME's "enable-animations" switch (also honoured by other GTK desktops), read through
// GSettings and followed as it changes. Without that schema, motion is allowed.
class GnomeReducedMotion : public ReducedMotion
{
public:
    GnomeReducedMotion()
    {
        GSettingsSchemaSource *source = g_settings_schema_source_get_default();
        GSettingsSchema *schema =
            source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE)
                   : nullptr;
        if (!schema)
            return;
        const bool hasKey = g_settings_schema_has_key(schema, "enable-animations");
        g_settings_schema_unref(schema);
        if (!hasKey)
            return;
        m_settings = g_settings_new("org.gnome.desktop.interface");
        m_handler = g_signal_connect(m_settings, "changed::enable-animations",
                                     G_CALLBACK(&GnomeReducedMotion::onChanged), this);
    }

    ~GnomeReducedMotion() override
    {
        if (m_settings) {
            g_signal_handler_disconnect(m_settings, m_handler);
            g_object_unref(m_settings);
        }
    }

    bool reduceMotion() const override
    {
        return m_settings && !g_settings_get_boolean(m_settings, "enable-animations");
    }

private:
    static void onChanged(GSettings *, gchar *, gpointer self)
    {
        emit static_cast<GnomeReducedMotion *>(self)->changed();
    }

    GSettings *m_settings = nullptr;
    gulong m_handler = 0;
};

} // namespace

std::unique_ptr<ReducedMotion> createSystemReducedMotion()
{
    return std::make_unique<GnomeReducedMotion>();
}
