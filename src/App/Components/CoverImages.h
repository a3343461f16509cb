#pragma once

#include "Base/Model/ItemHandle.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace App {

// Where the cover view (ItemImage) loads an image from. Server covers carry the access token in
// their URL, so QML never sees them: each gets an opaque "image://hearthlark.cover/<n>" source,
// and the app's image provider fetches the real URL in C++. The number stands for the URL without
// its token, so the same cover keeps one source (and one cache entry) however the token changes.
// Local files are handed over as they are.
class CoverImages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr const char *providerId = "hearthlark.cover";

    // Also installs the image provider on the engine.
    static CoverImages *create(QQmlEngine *engine, QJSEngine *);

    // The source for a cover; empty for none. (Not static: QML then makes the singleton, and
    // with it the provider, before the first source is used.)
    Q_INVOKABLE QUrl source(const ImageValue &image) const;
    [[nodiscard]] static QUrl sourceFor(const ImageValue &image);
    // The URL behind an opaque source id; none for an unknown id. Safe from any thread.
    [[nodiscard]] static std::optional<QUrl> urlFor(const QString &id);
    // Installs the provider on an engine that has none yet.
    static void installProvider(QQmlEngine &engine);

private:
    // Private, so that QML makes the singleton through create().
    CoverImages() = default;
};

} // namespace App
