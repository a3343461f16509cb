#pragma once

#include <QString>

namespace App {

// The order of item names in the offline lists: plain strings compared by the Unicode scalar
// values of their canonically composed (NFC) forms, a proper prefix before the longer name. No
// case folding (every upper-case Latin letter comes before every lower-case one), no locale rules,
// no skipped articles. Use with a stable sort, so that equal names keep their order.
[[nodiscard]] bool plainNameLess(const QString &a, const QString &b);

} // namespace App
