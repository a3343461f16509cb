#include "Base/Client/AudiobookshelfClient.h"

#include "Platform/AppInfo.h"
#include "Platform/CredentialStore.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Redaction.h"
#include "Platform/ReplyChecks.h"
#include "Platform/SafeRedirects.h"
#include "Platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QSysInfo>

#include <QCoro/QCoroNetworkReply>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr char clientIdAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// Must match the alphabet above: 26 small letters, 26 capitals and 10 digits, without the string's
// terminating null.
constexpr int clientIdAlphabetSize = 62;

// 100 characters drawn uniformly from the alphabet with the system's secure generator: a random
// byte is used only below 248 (4 x 62), so that every character is equally likely.
QString makeClientId()
{
    QString id;
    id.reserve(AudiobookshelfClient::clientIdLength);
    QRandomGenerator *random = QRandomGenerator::system();
    while (id.size() < AudiobookshelfClient::clientIdLength) {
        const quint32 word = random->generate();
        // Each 32-bit word yields up to four bytes; the size is checked here too, so the id never
        // grows past its length in the middle of a word.
        for (int shift = 0; shift < 32 && id.size() < AudiobookshelfClient::clientIdLength; shift += 8) {
            const quint32 byte = (word >> shift) & 0xffu;
            // Bytes 248 to 255 are skipped, as they would favour the first eight characters. Of
            // the rest, 62 wraps round to "a" and 247 gives index 61, the "9".
            if (byte < 4 * clientIdAlphabetSize)
                id.append(QLatin1Char(clientIdAlphabet[byte % clientIdAlphabetSize]));
        }
    }
    return id;
}

QString orUnknown(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("unknown") : value;
}

// The first non-finite number in a JSON value, as a member path for the failure text.
std::optional<QString> findNonFiniteNumber(const QJsonValue &value, const QString &path)
{
    // Searches depth first and stops at the first hit. The path grows on the way down, so a bad
    // number in the member "time" of the third entry of "items" is reported as "items[2].time".
    if (value.isDouble()) {
        if (!std::isfinite(value.toDouble()))
            return path.isEmpty() ? QStringLiteral("(root)") : path;
        return std::nullopt;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString member = path.isEmpty() ? it.key() : path + QLatin1Char('.') + it.key();
            if (auto found = findNonFiniteNumber(it.value(), member))
                return found;
        }
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (auto found = findNonFiniteNumber(array.at(i), path + QStringLiteral("[%1]").arg(i)))
                return found;
        }
    }
    return std::nullopt;
}

// True when the reply failed below HTTP: no answer at all, or an answer cut short. Errors that
// only mirror an HTTP status (404, 500, ...) are not transport failures.
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::NoError)
        return false;
    // Qt numbers the errors that mirror a status from 201 (content) and from 401 (server):
    // ContentNotFoundError is 203 and InternalServerError 401. ConnectionRefusedError is 1 and so
    // counts as a transport failure.
    const int code = int(error);
    const bool mirrorsStatus = (code >= 200 && code < 300) || (code >= 400 && code < 500);
    return !mirrorsStatus;
}

// Reads the body of `reply` into one buffer as it arrives (room made at once for the length it
// announces), so that the reply itself never holds more than what came since the last read and
// the body is never copied again. The body of a refusal (a status outside 2xx) is passed over.
std::shared_ptr<ServerRecords::PaddedBytes> readBodyAsItArrives(QNetworkReply *reply)
{
    auto bytes = std::make_shared<ServerRecords::PaddedBytes>();
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, bytes] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
            reply->skip(reply->bytesAvailable());
            return;
        }
        if (bytes->size() == 0) {
            bool known = false;
            const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
            if (known)
                bytes->expect(length);
        }
        bytes->readFrom(*reply);
    });
    return bytes;
}

// The whole body of a finished reply read by readBodyAsItArrives.
QByteArray takeBody(QNetworkReply &reply, ServerRecords::PaddedBytes &bytes)
{
    bytes.readFrom(reply);
    return bytes.take();
}

} // namespace

QString audiobookshelfClientErrorName(AudiobookshelfClientError error)
{
    switch (error) {
    case AudiobookshelfClientError::invalidServerUrl: return QStringLiteral("invalidServerUrl");
    case AudiobookshelfClientError::invalidHttpBody: return QStringLiteral("invalidHttpBody");
    case AudiobookshelfClientError::invalidResponse: return QStringLiteral("invalidResponse");
    case AudiobookshelfClientError::missing: return QStringLiteral("missing");
    case AudiobookshelfClientError::notFound: return QStringLiteral("notFound");
    case AudiobookshelfClientError::unauthorized: return QStringLiteral("unauthorized");
    case AudiobookshelfClientError::untrustedCertificate: return QStringLiteral("untrustedCertificate");
    }
    return {};
}

AudiobookshelfClient &AudiobookshelfClient::shared()
{
    // Reading the token waits for the keyring in a nested event loop, where a queued call may ask
    // for the client again: a function-local static would then be initialised recursively, and its
    // guard would wait for itself for ever (the main thread hangs). The first instance finished is
    // the one kept; a second one made meanwhile is dropped.
    static std::unique_ptr<AudiobookshelfClient> instance;
    if (!instance) {
        std::unique_ptr<AudiobookshelfClient> made = fromStoredSettings();
        if (!instance)
            instance = std::move(made);
    }
    return *instance;
}

// Services left null fall back to the shared ones. The two references point at the stores
// themselves, not into the services object, so they stay valid when it is moved away at the end.
std::unique_ptr<AudiobookshelfClient> AudiobookshelfClient::fromStoredSettings(Services services)
{
    Platform::UserDefaults &defaults = services.defaults ? *services.defaults : Platform::UserDefaults::standard();
    Platform::CredentialStore &credentials =
        services.credentials ? *services.credentials : Platform::CredentialStore::shared();

    const std::optional<QUrl> serverUrl = defaults.url(QLatin1String(serverUrlKey));
    std::optional<QString> token = credentials.read(QLatin1String(tokenKey));
    // A token that an earlier version kept in the defaults moves into the credential store once.
    if (const std::optional<QString> legacy = defaults.string(QLatin1String(tokenKey))) {
        defaults.remove(QLatin1String(tokenKey));
        // A token already in the credential store wins; the one from the defaults is then dropped.
        if (!token) {
            credentials.write(QLatin1String(tokenKey), *legacy);
            token = legacy;
        }
    }
    return std::make_unique<AudiobookshelfClient>(serverUrl, token, std::move(services));
}

// The address snapshot is built from the members, because the parameters have been moved from by
// then.
AudiobookshelfClient::AudiobookshelfClient(std::optional<QUrl> serverUrl, std::optional<QString> token,
                                           Services services)
    : m_services(std::move(services))
    , m_network(std::make_unique<QNetworkAccessManager>())
    , m_serverUrl(std::move(serverUrl))
    , m_token(std::move(token))
    , m_address(std::make_shared<const ServerAddress>(m_serverUrl, m_token))
    , m_clientVersion(orUnknown(Platform::AppInfo::version()))
    , m_clientBuild(orUnknown(Platform::AppInfo::build()))
{
    // Filled in once here, so the other methods can use both pointers without a check. The exit
    // and printLine hooks may stay empty and are tested where they are used.
    if (!m_services.defaults)
        m_services.defaults = &Platform::UserDefaults::standard();
    if (!m_services.credentials)
        m_services.credentials = &Platform::CredentialStore::shared();

    // The id is made on the first start and then reused, so the client keeps the same one from run
    // to run.
    const std::optional<QString> storedId = m_services.defaults->string(QLatin1String(clientIdKey));
    if (storedId) {
        m_clientId = *storedId;
    } else {
        m_clientId = makeClientId();
        m_services.defaults->setString(QLatin1String(clientIdKey), m_clientId);
    }
}

AudiobookshelfClient::~AudiobookshelfClient() = default;

void AudiobookshelfClient::setServerUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !ServerAddress::isUsableServerUrl(url))
        throw AudiobookshelfClientError::invalidServerUrl;
    m_services.defaults->setUrl(QLatin1String(serverUrlKey), url);
    m_serverUrl = url;
    m_address = std::make_shared<const ServerAddress>(m_serverUrl, m_token);
    m_remembered.clear();
}

void AudiobookshelfClient::setToken(const QString &token)
{
    m_services.credentials->write(QLatin1String(tokenKey), token);
    m_token = token;
    m_tokenRefused = false;
    m_address = std::make_shared<const ServerAddress>(m_serverUrl, m_token);
    m_remembered.clear();
}

const QString &AudiobookshelfClient::tokenRefusedNotification()
{
    static const QString name = QStringLiteral("io.qvb.hearthlark.token.refused");
    return name;
}

void AudiobookshelfClient::logout()
{
    m_services.credentials->remove(QLatin1String(tokenKey));
    if (m_services.defaults->contains(QLatin1String(tokenKey)))
        m_services.defaults->remove(QLatin1String(tokenKey));
    m_token.reset();
    m_address = std::make_shared<const ServerAddress>(m_serverUrl, m_token);
    m_remembered.clear();
    std::fflush(stdout);
    if (m_services.exit)
        m_services.exit(0);
    else
        std::exit(0);
}

QString AudiobookshelfClient::clientName()
{
#if defined(Q_OS_LINUX)
    return QStringLiteral("Hearthlark Linux");
#elif defined(Q_OS_FREEBSD)
    return QStringLiteral("Hearthlark FreeBSD");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("Hearthlark macOS");
#elif defined(Q_OS_WIN)
    return QStringLiteral("Hearthlark Windows");
#else
    return QStringLiteral("Hearthlark ") + QSysInfo::kernelType();
#endif
}

ServerRecords::ImageContext AudiobookshelfClient::imageContext() const
{
    return ServerRecords::ImageContext(m_address);
}

void AudiobookshelfClient::printLine(const QString &line) const
{
    if (m_services.printLine) {
        m_services.printLine(line);
        return;
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Standard output to a pipe or a file is buffered in blocks, so without the flush a line could
    // appear much later.
    std::fflush(stdout);
}

// Does not return normally: it prints the line and then throws.
void AudiobookshelfClient::failDecoding(const QString &printableUrl, const ServerRecords::DecodingError &error) const
{
    // The decoding error names a field path and the kind of failure, never a value.
    printLine(printableUrl + QLatin1Char(' ') + error.message());
    throw AudiobookshelfClientError::invalidResponse;
}

QCoro::Task<AudiobookshelfClient::RawAnswer>
AudiobookshelfClient::send(QStringList path, QByteArray method, std::optional<QJsonObject> body,
                           std::optional<QList<std::pair<QString, QString>>> query, bool readsBody,
                           QByteArray ifNoneMatch, std::optional<std::chrono::milliseconds> deadline)
{
    // The settings are read once, when the request is built.
    const std::shared_ptr<const ServerAddress> address = m_address;

    if (!address->isUsable()) {
        printLine(QStringLiteral("No usable server URL for %1").arg(path.join(QLatin1Char('/'))));
        throw AudiobookshelfClientError::invalidServerUrl;
    }
    const std::optional<QUrl> built = address->requestUrl(path, query);
    if (!built) {
        // "." and ".." cannot be sent as a segment of their own: URLs resolve them.
        printLine(QStringLiteral("Unable to build the request path: a segment is a dot segment"));
        throw AudiobookshelfClientError::invalidResponse;
    }
    const QUrl &url = *built;
    const QString printableUrl = Platform::redactedUrl(url);

    QNetworkRequest request(url);
    const std::chrono::milliseconds inAll = deadline.value_or(m_services.requestDeadline);
    request.setTransferTimeout(int(std::min(m_services.transferTimeout, inAll).count()));
    const bool withToken = address->authorize(request);
    if (!ifNoneMatch.isEmpty())
        request.setRawHeader(QByteArrayLiteral("If-None-Match"), ifNoneMatch);

    QByteArray payload;
    if (body) {
        if (const auto member = findNonFiniteNumber(*body, QString())) {
            printLine(QStringLiteral("Unable to encode body ") + QStringLiteral("the number at \"%1\" is not finite").arg(*member));
            throw AudiobookshelfClientError::invalidHttpBody;
        }
        payload = QJsonDocument(*body).toJson(QJsonDocument::Indented);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    }

    // A POST or PATCH without body still says so ("Content-Length: 0"): some front ends refuse
    // one that does not (411).
    const bool announcesEmptyBody = !body && method != "GET" && method != "HEAD";
    QNetworkReply *sent = body || announcesEmptyBody ? m_network->sendCustomRequest(request, method, payload)
                                                     : m_network->sendCustomRequest(request, method);
    QPointer<QNetworkReply> reply(sent);
    const auto refusedRedirect = Platform::followSafeRedirects(sent);
    const auto deadlinePassed = Platform::abortAfter(sent, inAll);
    const auto untrustedCertificate = Platform::noteUntrustedCertificate(sent);
    const std::shared_ptr<ServerRecords::PaddedBytes> answerBody = readsBody ? readBodyAsItArrives(sent) : nullptr;
    co_await reply.data();

    if (!reply) {
        printLine(printableUrl + QStringLiteral(" The request was abandoned"));
        throw AudiobookshelfClientError::invalidResponse;
    }
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(reply.data(), [](QNetworkReply *r) {
        r->deleteLater();
    });
    if (*refusedRedirect) {
        printLine(printableUrl + QStringLiteral(" Refused a redirect to another server"));
        m_connectionFailure.reset(); // the server did answer
        throw AudiobookshelfClientError::invalidResponse;
    }
    if (*deadlinePassed) {
        printLine(printableUrl + QStringLiteral(" The server did not answer in full within %1 s")
                                     .arg(double(inAll.count()) / 1000.0));
        m_connectionFailure = AudiobookshelfClientError::invalidResponse;
        throw AudiobookshelfClientError::invalidResponse;
    }
    if (*untrustedCertificate) {
        printLine(printableUrl + QStringLiteral(" The server's certificate is not trusted: ")
                  + Platform::redactUrlsInText(reply->errorString()));
        m_connectionFailure = AudiobookshelfClientError::untrustedCertificate;
        throw AudiobookshelfClientError::untrustedCertificate;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    m_connectionFailure.reset();
    if (isTransportFailure(reply->error())) {
        printLine(printableUrl + QLatin1Char(' ') + Platform::redactUrlsInText(reply->errorString()));
        if (!status.isValid())
            m_connectionFailure = AudiobookshelfClientError::invalidResponse;
        throw AudiobookshelfClientError::invalidResponse;
    }
    const int code = status.toInt();
    if (withToken && status.isValid()) {
        const bool refused = code == 401;
        if (refused && !m_tokenRefused)
            Platform::NotificationCenter::defaultCenter().post(tokenRefusedNotification());
        m_tokenRefused = refused;
    }
    RawAnswer answer;
    answer.printableUrl = printableUrl;
    readValidator(*reply, ifNoneMatch, answer);
    // Whoever waits for the server to be reachable hears of it.
    if (m_answered && (answer.notModified || (status.isValid() && code >= 200 && code <= 299)))
        QMetaObject::invokeMethod(m_network.get(), m_answered, Qt::QueuedConnection);
    if (answer.notModified)
        co_return answer;
    // Whatever the body says (a JSON error object decodes as well as an answer), a refusal must
    // not pass for an answer.
    if (!status.isValid() || code < 200 || code > 299) {
        printLine(printableUrl + QStringLiteral(" The server answered with HTTP status %1").arg(code));
        throw code == 404   ? AudiobookshelfClientError::notFound
              : code == 401 ? AudiobookshelfClientError::unauthorized
                            : AudiobookshelfClientError::invalidResponse;
    }
    if (answerBody)
        answer.body = takeBody(*reply, *answerBody);
    co_return answer;
}

void AudiobookshelfClient::readValidator(const QNetworkReply &reply, const QByteArray &ifNoneMatch, RawAnswer &answer)
{
    answer.validator = reply.rawHeader(QByteArrayLiteral("ETag"));
    // Only a request that named an answer may be told that it stands.
    const int code = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.notModified = code == 304 && !ifNoneMatch.isEmpty();
    if (answer.notModified && answer.validator.isEmpty())
        answer.validator = ifNoneMatch;
}

QCoro::Task<std::optional<QByteArray>> AudiobookshelfClient::fetchImage(QUrl url, std::chrono::milliseconds timeout)
{
    if (!ServerAddress::isUsableServerUrl(url))
        co_return std::nullopt;
    QNetworkRequest request(url);
    request.setTransferTimeout(int(timeout.count()));
    m_address->authorize(request);
    QPointer<QNetworkReply> reply(m_network->get(request));
    const auto refusedRedirect = Platform::followSafeRedirects(reply.data());
    Platform::abortAfter(reply.data(), m_services.requestDeadline);
    co_await reply.data();
    if (!reply)
        co_return std::nullopt;
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(reply.data(), [](QNetworkReply *r) {
        r->deleteLater();
    });
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (*refusedRedirect || reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
        co_return std::nullopt;
    co_return reply->readAll();
}
