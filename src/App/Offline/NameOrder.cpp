#include "App/Offline/NameOrder.h"

#include <QList>

#include <algorithm>

namespace App {

bool plainNameLess(const QString &a, const QString &b)
{
    // UTF-16 code units do not sort like scalar values above the surrogates (U+E000 and up would
    // come before U+10000), so compare the UCS-4 forms.
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

} // namespace App
