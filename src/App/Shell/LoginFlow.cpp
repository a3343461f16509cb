/*
 * Drives the login in two steps: first the server address is checked with a ping, then the user
 * name and password are exchanged for a token. next() starts the request that fits the current
 * state, and the loading states stand for a request under way. Each request runs as a coroutine
 * that comes back to set the error and the next state, or to emit signedIn() at the end. The
 * address and the token are stored in the client, which later requests share.
 */
#include "App/Shell/LoginFlow.h"

#include "App/Components/FailureTexts.h"
#include "Base/Client/AudiobookshelfClient.h"

#include <QCoro/QCoroTask>
#include <QMetaEnum>
#include <QPointer>

namespace App {

LoginFlow::LoginFlow(QObject *parent) : LoginFlow(AudiobookshelfClient::shared(), parent) {}

LoginFlow::LoginFlow(AudiobookshelfClient &client, QObject *parent) : QObject(parent), m_client(client)
{
    // An address the client already knows fills the field in advance.
    if (const auto &url = m_client.serverUrl())
        m_server = url->toString();
}

void LoginFlow::setLoginSheetPresented(bool presented)
{
    if (presented == m_loginSheetPresented)
        return;
    m_loginSheetPresented = presented;
    Q_EMIT loginSheetPresentedChanged();
}

void LoginFlow::toggleLoginSheet()
{
    setLoginSheetPresented(!m_loginSheetPresented);
}

QString LoginFlow::loginFlowStateName() const
{
    // The enumerator's own name is the text handed out, so renaming a state changes what readers
    // of this string compare with.
    return QString::fromLatin1(
        QMetaEnum::fromType<LoginFlowState>().valueToKey(static_cast<int>(m_loginFlowState)));
}

bool LoginFlow::loading() const
{
    return m_loginFlowState == LoginFlowState::serverLoading || m_loginFlowState == LoginFlowState::credentialsLoading;
}

void LoginFlow::setServer(const QString &server)
{
    if (server == m_server)
        return;
    m_server = server;
    Q_EMIT serverChanged();
}

void LoginFlow::setUsername(const QString &username)
{
    if (username == m_username)
        return;
    m_username = username;
    Q_EMIT usernameChanged();
}

void LoginFlow::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    Q_EMIT passwordChanged();
}

QString LoginFlow::loginErrorName() const
{
    if (!m_loginError)
        return {};
    return QString::fromLatin1(QMetaEnum::fromType<LoginError>().valueToKey(static_cast<int>(*m_loginError)));
}

QString LoginFlow::loginErrorKey() const
{
    // The certificate error borrows the text used for failures elsewhere; the others build their
    // key from the enumerator's name, so LoginError::url gives "login.error.url". A new enumerator
    // therefore needs a text under that key.
    if (m_loginError == LoginError::certificate)
        return FailureTexts::statusTextKey(ScreenController::ErrorKind::Certificate);
    return m_loginError ? QStringLiteral("login.error.") + loginErrorName() : QString();
}

namespace {

// What a failed step shows: the certificate when that was the cause, else the step's own error.
LoginFlow::LoginError errorOfStep(const std::exception_ptr &failure, LoginFlow::LoginError stepError)
{
    return ScreenController::errorKindOf(failure) == ScreenController::ErrorKind::Certificate
               ? LoginFlow::LoginError::certificate
               : stepError;
}

} // namespace

void LoginFlow::setLoginFlowState(LoginFlowState state)
{
    if (state == m_loginFlowState)
        return;
    m_loginFlowState = state;
    Q_EMIT loginFlowStateChanged();
}

void LoginFlow::setLoginError(std::optional<LoginError> error)
{
    if (error == m_loginError)
        return;
    m_loginError = error;
    Q_EMIT loginErrorChanged();
}

void LoginFlow::next()
{
    switch (m_loginFlowState) {
    case LoginFlowState::server:
        tryServer();
        break;
    case LoginFlowState::credentials:
        signIn();
        break;
    // A second press during a request is ignored, so one request runs at a time.
    case LoginFlowState::serverLoading:
    case LoginFlowState::credentialsLoading:
        break;
    }
}

void LoginFlow::back()
{
    // Going back is possible only from the resting credentials step: during a request its
    // coroutine would set the state again when it ends.
    if (m_loginFlowState != LoginFlowState::credentials)
        return;
    setLoginError(std::nullopt);
    setLoginFlowState(LoginFlowState::server);
}

void LoginFlow::tryServer()
{
    // Goes through the setter so that the field shows the trimmed address too.
    setServer(m_server.trimmed());
    setLoginFlowState(LoginFlowState::serverLoading);
    try {
        // Takes only http and https addresses with a host, as typed; stores it on success.
        m_client.setServerUrl(m_server);
    } catch (AudiobookshelfClientError) {
        // The error is set before the state, so whoever reacts to the state change already finds
        // the matching error.
        setLoginError(LoginError::url);
        setLoginFlowState(LoginFlowState::server);
        return;
    }
    // The lambda captures nothing and takes parameters instead: those are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension. The client is passed by reference and has to outlive the request.
    [](QPointer<LoginFlow> self, AudiobookshelfClient &client) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            co_await client.ping();
        } catch (...) {
            failure = std::current_exception();
        }
        // The flow may have been destroyed while the ping was under way; the guarded pointer is
        // then null and the answer is dropped.
        if (!self)
            co_return;
        // Success clears the error of an earlier attempt as well.
        self->setLoginError(failure ? std::optional(errorOfStep(failure, LoginError::server)) : std::nullopt);
        self->setLoginFlowState(failure ? LoginFlowState::server : LoginFlowState::credentials);
    }(QPointer<LoginFlow>(this), m_client);
}

void LoginFlow::signIn()
{
    setLoginFlowState(LoginFlowState::credentialsLoading);
    // User name and password are copied at the start, so edits made during the request do not
    // reach it.
    [](QPointer<LoginFlow> self, AudiobookshelfClient &client, QString username,
       QString password) -> QCoro::Task<void> {
        std::optional<QString> token;
        std::exception_ptr failure;
        try {
            token = co_await client.login(std::move(username), std::move(password));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        // The token stays empty when login() throws, and the failure then decides which error is
        // shown.
        if (!token) {
            self->setLoginError(errorOfStep(failure, LoginError::failed));
            self->setLoginFlowState(LoginFlowState::credentials);
            co_return;
        }
        // The token is stored before signedIn(), so receivers can make authorised requests right
        // away. The state remains credentialsLoading, which keeps next() and back() idle after a
        // successful login.
        client.setToken(*token);
        Q_EMIT self->signedIn();
    }(QPointer<LoginFlow>(this), m_client, m_username, m_password);
}

} // namespace App
