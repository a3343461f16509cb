#pragma once

#include <QString>

namespace App {

// The plain order of texts in the app's lists: strings compared by the Unicode scalar values of
// their canonically composed (NFC) forms, a proper prefix before the longer text. No case folding
// (every upper-case Latin letter comes before every lower-case one), no locale rules, no skipped
// articles. Use with a stable sort, so that equal texts keep their order.
[[nodiscard]] bool plainNameLess(const QString &a, const QString &b);

// The same order as a key to compute once per text (for sorting long lists): the NFC form, its
// UTF-16 code units from U+D800 up rearranged so that they compare like the scalar values they
// encode (most texts have none, and are their own key); keys compare with `<`.
using PlainTextKey = QString;
[[nodiscard]] PlainTextKey plainTextKey(const QString &text);

} // namespace App
