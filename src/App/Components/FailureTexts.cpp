/*
 * Turns failure kinds into string-table keys and translated sentences. Screen failures go through
 * a key function first and qtTrId second, so a caller can take either the key or the finished
 * text; download failures go straight to text. Nothing here keeps state, and a kind without
 * wording of its own ends at a general fallback.
 */
#include "App/Components/FailureTexts.h"

#include <QQmlEngine>

namespace App {

using Kind = ScreenController::ErrorKind;

FailureTexts *FailureTexts::create(QQmlEngine *, QJSEngine *)
{
    // One object serves every engine that asks. C++ ownership keeps a QML engine from deleting it
    // while the static pointer still refers to it.
    static FailureTexts *const instance = new FailureTexts;
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

QString FailureTexts::statusTitleKey(Kind kind)
{
    switch (kind) {
    case Kind::NotFound: return QStringLiteral("error.notfound.title");
    case Kind::Certificate: return QStringLiteral("error.certificate.title");
    // Sign-in failures share the general title; only their text differs, so SignIn gives
    // "error.unavailable.title" here and "failure.signin" in statusTextKey.
    case Kind::SignIn:
    case Kind::None:
    case Kind::Server:
    case Kind::Store:
    case Kind::Other: break;
    }
    return QStringLiteral("error.unavailable.title");
}

QString FailureTexts::statusTextKey(Kind kind)
{
    switch (kind) {
    case Kind::NotFound: return QStringLiteral("error.notfound.text");
    case Kind::Certificate: return QStringLiteral("error.certificate.text");
    case Kind::SignIn: return QStringLiteral("failure.signin");
    case Kind::None:
    case Kind::Server:
    case Kind::Store:
    case Kind::Other: break;
    }
    return QStringLiteral("error.unavailable.text");
}

// The temporary UTF-8 bytes live until the full expression ends, long enough for qtTrId to read
// them.
QString FailureTexts::statusTitle(Kind kind) const { return qtTrId(statusTitleKey(kind).toUtf8().constData()); }

QString FailureTexts::statusText(Kind kind) const { return qtTrId(statusTextKey(kind).toUtf8().constData()); }

QString FailureTexts::causeKey(Kind kind)
{
    switch (kind) {
    case Kind::Server: return QStringLiteral("failure.server");
    case Kind::NotFound: return QStringLiteral("failure.notFound");
    case Kind::Store: return QStringLiteral("failure.store");
    case Kind::Certificate: return QStringLiteral("failure.certificate");
    case Kind::SignIn: return QStringLiteral("failure.signin");
    case Kind::None:
    case Kind::Other: break;
    }
    return QStringLiteral("failure.other");
}

QString FailureTexts::causeText(Kind kind) { return qtTrId(causeKey(kind).toUtf8().constData()); }

QString FailureTexts::causeOf(const std::exception_ptr &failure)
{
    return causeText(ScreenController::errorKindOf(failure));
}

QString FailureTexts::downloadCause(Platform::DownloadError::Kind kind, int httpStatus)
{
    using Download = Platform::DownloadError::Kind;
    // There is no default label, so compilers that warn about unhandled enumerators can point here
    // when a kind is added.
    switch (kind) {
    case Download::Transport: return qtTrId("failure.download.connection");
    case Download::TimedOut: return qtTrId("failure.download.timedOut");
    // The only case that reads httpStatus: with 404, arg puts "404" in the text's place marker.
    case Download::HttpStatus: return qtTrId("failure.download.refused").arg(httpStatus);
    case Download::RedirectRefused: return qtTrId("failure.download.redirect");
    case Download::UntrustedCertificate: return qtTrId("failure.certificate");
    case Download::DiskFull: return qtTrId("failure.download.diskFull");
    case Download::File: return qtTrId("failure.download.file");
    case Download::Abandoned: return qtTrId("failure.download.interrupted");
    }
    return qtTrId("failure.other");
}

} // namespace App
