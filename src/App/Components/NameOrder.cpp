#include "App/Components/NameOrder.h"

#include <algorithm>

namespace App {

PlainTextKey plainTextKey(const QString &text)
{
    QString key = text.normalized(QString::NormalizationForm_C);
    // UTF-16 code units sort like scalar values below the surrogates only: U+E000..U+FFFF would come
    // after U+10000 and up, whose surrogates (U+D800..U+DFFF) come first. Moving U+E000..U+FFFF down
    // by 0x800 and the surrogates up by 0x2000 puts every unit where its scalar value sorts.
    const qsizetype first = std::find_if(key.cbegin(), key.cend(), [](QChar c) { return c.unicode() >= 0xD800; })
                            - key.cbegin();
    if (first == key.size())
        return key;
    for (auto it = key.begin() + first; it != key.end(); ++it) {
        const char16_t unit = it->unicode();
        if (unit >= 0xE000)
            *it = QChar(char16_t(unit - 0x800));
        else if (unit >= 0xD800)
            *it = QChar(char16_t(unit + 0x2000));
    }
    return key;
}

bool plainNameLess(const QString &a, const QString &b)
{
    return plainTextKey(a) < plainTextKey(b);
}

} // namespace App
