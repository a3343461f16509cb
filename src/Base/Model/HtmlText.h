#pragma once

#include <QString>
#include <QStringView>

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
