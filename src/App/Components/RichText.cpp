/*
 * Gives QML the HTML converters and a checked way to open links.
 */
#include "App/Components/RichText.h"

#include "Base/Model/HtmlText.h"

#include <QDesktopServices>
#include <QUrl>

namespace App {

namespace {
// An invalid colour, such as the default markedBackground, becomes an empty string.
QString hexOf(const QColor &color) { return color.isValid() ? color.name(QColor::HexRgb) : QString(); }
} // namespace

QString RichText::fromHtml(const QString &html, const QColor &linkColor, int markedLink, const QColor &markedBackground) const
{
    RichTextOptions options;
    options.linkColor = hexOf(linkColor);
    options.markedLink = markedLink;
    options.markedLinkBackground = hexOf(markedBackground);
    return htmlToRichText(html, options);
}

QStringList RichText::linksOf(const QString &html) const
{
    // Runs the same conversion as fromHtml() and keeps only the links, so an index here matches
    // markedLink there.
    QStringList links;
    (void)htmlToRichText(html, {}, &links);
    return links;
}

QString RichText::plainText(const QString &html) const { return htmlToPlainText(html); }

bool RichText::openLink(const QString &link) const
{
    // Strict parsing makes a malformed link an invalid URL instead of repairing it.
    const QUrl url(link, QUrl::StrictMode);
    if (!isWebLink(url))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace App
