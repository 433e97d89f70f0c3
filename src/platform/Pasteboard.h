// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The clipboard the user copies to and pastes from (on X11 the CLIPBOARD selection, never the
// primary one). The count, the types, the marker values and the text all describe the same
// content: the last one fully read.
class Pasteboard
{
public:
    virtual ~Pasteboard() = default;
    // Grows whenever the content changes, our own writes included. Reading it may start fetching
    // a newer content; until that has arrived the count stays at the content read before.
    // While it is being read (asked within the last watchSeconds), a change announced by the
    // system is fetched at once, since a program that copies and exits takes its content with
    // it; contentRead() tells when such a content has arrived.
    virtual qint64 changeCount() = 0;
    // The type names the content is offered as, those PasteboardTypes keeps; empty when there is
    // no content.
    virtual QStringList types() const = 0;
    // The value of a small type that marks the content (see PasteboardMarkers::passwordHint);
    // empty when it is absent or was not read.
    virtual QByteArray markerValue(const QString &type) const = 0;
    // The plain text; absent when there is none (an image or files were copied) or when the
    // content is private and its text was therefore never read.
    virtual std::optional<QString> text() const = 0;
    // Replaces the content with one text; afterwards changeCount() reports the new count.
    virtual void writeText(const QString &text) = 0;

    static constexpr double watchSeconds = 3;

    // Whether the system tells of each change, so that while the content is kept (see
    // setKept) each one is read as it comes and told through onContentRead, and no poll is
    // needed to find it.
    virtual bool announcesChanges() const { return false; }
    // While kept, a change the system announces is read at once, as while the count is being
    // watched; the clipboard history keeps the content while it is shown.
    void setKept(bool kept) { m_kept = kept; }
    // Called on the main thread, never from within a call to this pasteboard, when a content
    // fetched at once has arrived and changeCount() has moved. Asking for the count from
    // within it does not count as watching: only the heartbeat's polls keep the watch.
    void onContentRead(std::function<void()> contentRead)
    {
        m_contentRead = std::move(contentRead);
    }

protected:
    void contentRead()
    {
        if (!m_contentRead)
            return;
        m_telling = true;
        m_contentRead();
        m_telling = false;
    }
    // Whether a changeCount() now is the heartbeat's own, which renews the watch.
    bool isPolled() const { return !m_telling; }
    bool isKept() const { return m_kept; }

private:
    std::function<void()> m_contentRead;
    bool m_telling = false;
    bool m_kept = false;
};

namespace PasteboardTypes {

// A copying program may offer any number of type names of any length. Content offered under
// more names than this is not read at all (a marker could hide among them); longer names are
// left out of the list and not kept anywhere.
constexpr qsizetype maxCount = 512;
constexpr qsizetype maxNameBytes = 256;

// Whether a type name of `bytes` bytes is listed.
constexpr bool isKeptLength(qsizetype bytes)
{
    return bytes > 0 && bytes <= maxNameBytes;
}

inline bool isKept(QStringView name)
{
    // UTF-8 takes at least one byte per UTF-16 unit: only short names are measured.
    return name.size() <= maxNameBytes && isKeptLength(name.toUtf8().size());
}

} // namespace PasteboardTypes

namespace PasteboardMarkers {

// Types that the copying application adds to mark its content private.
inline const QString concealed = QStringLiteral("org.nspasteboard.ConcealedType");
inline const QString transient = QStringLiteral("org.nspasteboard.TransientType");
// Linux password managers' marker; private only when it holds "secret".
inline const QString passwordHint = QStringLiteral("x-kde-passwordManagerHint");
inline const QByteArray secret = QByteArrayLiteral("secret");

// Whether content offered as `types` is private; `hint` is the password hint's value.
inline bool isPrivate(const QStringList &types, const QByteArray &hint)
{
    return types.contains(concealed) || types.contains(transient) ||
           (types.contains(passwordHint) && hint == secret);
}

} // namespace PasteboardMarkers

namespace PasteboardFiles {

// File managers offer the copied files as these, with a list of paths as their text.
inline const QString uriList = QStringLiteral("text/uri-list");
inline const QString copiedFiles = QStringLiteral("x-special/gnome-copied-files");

// Whether a text is a list of local files, one per line, as file managers give copied files.
inline bool namesOnlyLocalFiles(const QString &text)
{
    bool any = false;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const QStringView name = line.trimmed();
        if (name.isEmpty())
            continue;
        if (!name.startsWith(u'/') && !name.startsWith(u"file:", Qt::CaseInsensitive))
            return false;
        any = true;
    }
    return any;
}

// Whether the text of content offered as `types` only names copied files, which the history
// does not keep. Browsers offer a copied web link as a uri-list too, and that link is a text.
inline bool onlyNamesCopiedFiles(const QStringList &types, const QString &text)
{
    return (types.contains(uriList) || types.contains(copiedFiles)) && namesOnlyLocalFiles(text);
}

} // namespace PasteboardFiles

std::unique_ptr<Pasteboard> createSystemPasteboard();
