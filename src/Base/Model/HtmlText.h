#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

// Plain text of an HTML fragment or document, as shown in rows and searched in lists.
//
// Tags are dropped; block elements (p, div, li, headings, table cells, ...) and <br> separate the
// text around them by a blank; comments, doctype and processing instructions are dropped, and so
// is the content of <script> and <style>; character references are decoded (the common named ones
// and every numeric one, invalid code points becoming U+FFFD); whitespace is normalised: leading
// and trailing whitespace removed, every inner run reduced to one blank. A '<' that starts no tag
// and an '&' that starts no known reference stay as they are. Malformed input (unclosed tags,
// quotes or comments) never fails: whatever cannot be a tag is read to its end and dropped.
// Linear in the length of the input, no recursion, safe on any thread.
[[nodiscard]] QString htmlToPlainText(QStringView html);

// Markup for Qt's rich text (a read-only Text or TextEdit in RichText format) that shows an HTML
// description from the server, which is untrusted: the text and its structure only, read by the
// same reader as htmlToPlainText().
//
// Kept: paragraphs (headings, div and the other blocks become paragraphs), line breaks, lists,
// block quotes, underline and strike-through, and links whose target is an http or https URL with
// a host. Every other element is dropped and
// its text kept, a link to anything else included; the content of script, style, head, title,
// template, noscript, iframe, object, svg, math, select and textarea is dropped. No attribute of
// the input survives but a link's target (written again, escaped), so no style, no image and no
// other resource can reach the view, and the view has nothing to fetch. Text is escaped; the
// elements written are balanced. Fonts are the view's own: bold, italic, sizes and colours of
// the input are dropped. `links`, when given, receives the targets of the links kept, in order.
// Safe on any thread.
struct RichTextOptions {
    // "#rrggbb" colours; anything else is ignored.
    QString linkColor;          // of every link
    int markedLink = -1;        // the link (counted from 0) drawn on `markedLinkBackground`
    QString markedLinkBackground;
};
[[nodiscard]] QString htmlToRichText(QStringView html, const RichTextOptions &options = {}, QStringList *links = nullptr);

// Whether a link may open: a valid http or https URL with a host.
[[nodiscard]] bool isWebLink(const QUrl &url);
