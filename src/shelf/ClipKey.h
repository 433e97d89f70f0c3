// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QStringView>

#include <atomic>

// What the history compares copied texts by: a digest of the text's composed form (NFC), so
// that canonically equivalent texts share a key and a long text costs no second copy of it.
namespace ClipKey {

// Texts up to this many UTF-16 units get their key at once, in well under a millisecond;
// longer ones are keyed on a worker thread.
constexpr qsizetype quickLength = 4096;

// The key of `text`, in time linear in its length. Empty when `cancelled` turned true on the
// way. A letter under a stack of more than 30 or so combining marks is taken as it stands, so
// two spellings of such a stack may count as different texts.
QByteArray of(QStringView text, const std::atomic<bool> *cancelled = nullptr);

} // namespace ClipKey
