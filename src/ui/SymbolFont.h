// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The symbol table for views: `Symbols.glyph("music.note")` drawn in `Symbols.family`.
class SymbolFont : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Symbols)
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)

public:
    using QObject::QObject;
    QString family() const;
    Q_INVOKABLE QString glyph(const QString &name) const;
};
