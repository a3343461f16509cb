#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace App {

// Descriptions from the server for the screens' text views. The HTML is untrusted: views show
// only what fromHtml() makes of it (text, structure and web links, never an image, a style sheet
// or a script), and a link opens only when it is an http or https URL, in the desktop's browser.
class RichText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Markup for a Text or TextEdit in RichText format; links drawn in `linkColor`, the link
    // `markedLink` (counted from 0; -1 for none) on `markedBackground` (keyboard focus). Colours
    // are taken without their alpha.
    Q_INVOKABLE QString fromHtml(const QString &html, const QColor &linkColor, int markedLink = -1,
                                 const QColor &markedBackground = QColor()) const;
    // The targets of the links that fromHtml() keeps, in order.
    Q_INVOKABLE QStringList linksOf(const QString &html) const;
    // The description as plain text (for accessibility).
    Q_INVOKABLE QString plainText(const QString &html) const;
    // Opens a web link with the desktop's browser; false (and nothing opens) for anything else.
    Q_INVOKABLE bool openLink(const QString &link) const;
};

} // namespace App
