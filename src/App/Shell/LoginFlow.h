#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AudiobookshelfClient;

namespace App {

// The login step (LoginView): a welcome screen whose button opens the sign-in sheet; in it the
// server address is tried with a ping, then the user name and password are exchanged for a token.
// signedIn() is emitted once the token is stored. Only http and https addresses with a host are
// taken; anything else is the "url" error and reaches no network call.
class LoginFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loginSheetPresented READ loginSheetPresented WRITE setLoginSheetPresented NOTIFY loginSheetPresentedChanged)
    Q_PROPERTY(LoginFlowState loginFlowState READ loginFlowState NOTIFY loginFlowStateChanged)
    // "server", "serverLoading", "credentials" or "credentialsLoading".
    Q_PROPERTY(QString loginFlowStateName READ loginFlowStateName NOTIFY loginFlowStateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loginFlowStateChanged)
    Q_PROPERTY(QString server READ server WRITE setServer NOTIFY serverChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    // "server", "url", "failed", "certificate", or empty without an error.
    Q_PROPERTY(QString loginErrorName READ loginErrorName NOTIFY loginErrorChanged)
    // The localization key shown under the form, or empty.
    Q_PROPERTY(QString loginErrorKey READ loginErrorKey NOTIFY loginErrorChanged)

public:
    enum class LoginFlowState { server, serverLoading, credentials, credentialsLoading };
    Q_ENUM(LoginFlowState)
    // certificate: the server's TLS certificate is not trusted here (at either step).
    enum class LoginError { server, url, failed, certificate };
    Q_ENUM(LoginError)

    // Uses the shared API client.
    explicit LoginFlow(QObject *parent = nullptr);
    explicit LoginFlow(AudiobookshelfClient &client, QObject *parent = nullptr);

    [[nodiscard]] bool loginSheetPresented() const { return m_loginSheetPresented; }
    void setLoginSheetPresented(bool presented);
    [[nodiscard]] LoginFlowState loginFlowState() const { return m_loginFlowState; }
    [[nodiscard]] QString loginFlowStateName() const;
    [[nodiscard]] bool loading() const;
    [[nodiscard]] const QString &server() const { return m_server; }
    void setServer(const QString &server);
    [[nodiscard]] const QString &username() const { return m_username; }
    void setUsername(const QString &username);
    [[nodiscard]] const QString &password() const { return m_password; }
    void setPassword(const QString &password);
    [[nodiscard]] std::optional<LoginError> loginError() const { return m_loginError; }
    [[nodiscard]] QString loginErrorName() const;
    [[nodiscard]] QString loginErrorKey() const;

    // The welcome screen's button.
    Q_INVOKABLE void toggleLoginSheet();
    // The form's button and the return key of its fields. White space around the server address
    // (a pasted one) is dropped first.
    Q_INVOKABLE void next();
    // From the credentials step back to the server step, to try another address; the user name
    // and password stay.
    Q_INVOKABLE void back();

Q_SIGNALS:
    void signedIn();
    void loginSheetPresentedChanged();
    void loginFlowStateChanged();
    void serverChanged();
    void usernameChanged();
    void passwordChanged();
    void loginErrorChanged();

private:
    void setLoginFlowState(LoginFlowState state);
    void setLoginError(std::optional<LoginError> error);
    void tryServer();
    void signIn();

    AudiobookshelfClient &m_client;
    bool m_loginSheetPresented = false;
    LoginFlowState m_loginFlowState = LoginFlowState::server;
    QString m_server;
    QString m_username;
    QString m_password;
    std::optional<LoginError> m_loginError;
};

} // namespace App
