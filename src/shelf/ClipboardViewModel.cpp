// SPDX-License-Identifier: GPL-3.0-or-later

#include "shelf/ClipboardViewModel.h"

#include "common/OutsideText.h"
#include "shelf/ClipboardService.h"

#include <QCoreApplication>
#include <QUuid>

#include <algorithm>

namespace ClipboardViewRules {

// The cut comes before oneLine(), so a row costs little however long the text. If the limit falls
// between the halves of a pair, say at units 9 and 10 with `end` at 10, `end` drops to 9 and the
// whole character goes.
QString rowText(const QString &text)
{
    qsizetype end = std::min(text.size(), rowCharacters);
    // Never half a surrogate pair.
    if (end < text.size() && end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return OutsideText::oneLine(text.left(end));
}

} // namespace ClipboardViewRules

namespace {

// Not named tr: inside the class that name is QObject's, with the class as its context.
QString viewText(const char *text)
{
    // The text arrives in a variable, where the translation tools cannot find it, so callers mark
    // their literals with QT_TRANSLATE_NOOP under this same context.
    return QCoreApplication::translate("ClipboardView", text);
}

} // namespace

ClipboardViewModel::ClipboardViewModel(ClipboardService &clipboard, QObject *parent)
    : QObject(parent), m_clipboard(clipboard)
{
    connect(&clipboard, &ClipboardService::itemsChanged, this, &ClipboardViewModel::changed);
}

bool ClipboardViewModel::isEmpty() const
{
    return m_clipboard.items().isEmpty();
}

QString ClipboardViewModel::headerText() const
{
    // The count replaces %n and selects the plural form, which viewText() has no argument for.
    return QCoreApplication::translate("ClipboardView", "Last %n copied texts", nullptr,
                                       int(m_clipboard.items().size()));
}

QVariantList ClipboardViewModel::rows() const
{
    // Built anew on each call, in the service's order, newest first. The id goes out as a string
    // that copy() parses back.
    QVariantList list;
    for (const ClipItem &item : m_clipboard.items()) {
        list.append(QVariantMap{
            {QStringLiteral("id"), item.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("text"), ClipboardViewRules::rowText(item.text)},
        });
    }
    return list;
}

QString ClipboardViewModel::clearText() const
{
    return viewText(QT_TRANSLATE_NOOP("ClipboardView", "Clear history"));
}

QString ClipboardViewModel::copyHelp() const
{
    return viewText(QT_TRANSLATE_NOOP("ClipboardView", "Copy again"));
}

QString ClipboardViewModel::emptyText() const
{
    return viewText(QT_TRANSLATE_NOOP(
        "ClipboardView", "What you copy will show up here.\nClick a text to copy it again."));
}

void ClipboardViewModel::copy(const QString &id)
{
    // A malformed string parses to the null id, which no inserted item carries, so nothing is
    // copied; the same holds for a row that has since gone.
    const QUuid wanted(id);
    for (const ClipItem &item : m_clipboard.items()) {
        if (item.id == wanted) {
            // A copy: the list changes under the call.
            const ClipItem chosen = item;
            m_clipboard.copy(chosen);
            // The copied text now sits at the top under a fresh id, and the list this loop was
            // walking has changed, so it must not go on.
            return;
        }
    }
}

void ClipboardViewModel::clear()
{
    m_clipboard.clear();
}
