#include "App/Components/NameOrder.h"

namespace App {

PlainTextKey plainTextKey(const QString &text)
{
    // UTF-16 code units do not sort like scalar values above the surrogates (U+E000 and up would
    // come before U+10000), so compare the UCS-4 forms.
    return text.normalized(QString::NormalizationForm_C).toUcs4();
}

bool plainNameLess(const QString &a, const QString &b)
{
    return plainTextKey(a) < plainTextKey(b);
}

} // namespace App
