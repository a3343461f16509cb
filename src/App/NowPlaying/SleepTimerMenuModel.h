#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

namespace App {

// The sleep-timer control of the full-screen player: the player's time left as the face shows it,
// and the menu built from it; every action goes through `AudioPlayer::setSleepTimer`.
class SleepTimerMenuModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running NOTIFY remainingSleepTimerTimeChanged)
    // Seconds left, or undefined while no timer runs.
    Q_PROPERTY(QVariant remainingSleepTimerTime READ remainingSleepTimerTimeValue NOTIFY remainingSleepTimerTimeChanged)
    // The time left as the face shows it; empty while no timer runs (the face is "moon.zzz").
    Q_PROPERTY(QString faceText READ faceText NOTIFY remainingSleepTimerTimeChanged)
    // The menu built by the last buildMenu(): maps of "divider" (bool), "text" and "symbol".
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)

public:
    struct Entry {
        bool divider = false;
        QString text;
        QString symbol;
        std::function<void()> action;
    };

    // The minute options, longest first.
    static constexpr qint64 minuteOptions[] = {120, 90, 60, 45, 30, 15, 5};

    explicit SleepTimerMenuModel(QObject *parent = nullptr);

    [[nodiscard]] bool running() const { return remainingSleepTimerTime().has_value(); }
    [[nodiscard]] std::optional<double> remainingSleepTimerTime() const;
    [[nodiscard]] QVariant remainingSleepTimerTimeValue() const;
    [[nodiscard]] QString faceText() const;
    [[nodiscard]] QVariantList entries() const;
    [[nodiscard]] const std::vector<Entry> &menu() const { return m_menu; }

    // Builds the menu from the time left and whether the player has an active chapter now; the
    // entries' values are fixed at this point.
    Q_INVOKABLE void buildMenu();
    // Runs an entry of the last menu built; dividers and unknown indexes do nothing.
    Q_INVOKABLE void trigger(int index);

Q_SIGNALS:
    void remainingSleepTimerTimeChanged();
    void entriesChanged();

private:
    std::vector<Entry> m_menu;
};

// The speed control of the full-screen player: a tap steps the rate by a quarter and wraps
// around after 2; the menu offers the eight rates from 0.25 to 2. The face shows the player's
// rate.
class PlaybackSpeedModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(float currentSpeed READ currentSpeed NOTIFY currentSpeedChanged)
    Q_PROPERTY(QString faceText READ faceText NOTIFY currentSpeedChanged)
    // The labels of the menu entries, in menu order.
    Q_PROPERTY(QStringList entries READ entries CONSTANT)

public:
    static constexpr float rates[] = {0.25f, 0.5f, 0.75f, 1.f, 1.25f, 1.5f, 1.75f, 2.f};

    explicit PlaybackSpeedModel(QObject *parent = nullptr);

    [[nodiscard]] float currentSpeed() const;
    [[nodiscard]] QString faceText() const { return speedText(currentSpeed()); }
    [[nodiscard]] QStringList entries() const;

    // A plain tap on the face.
    Q_INVOKABLE void step();
    // A menu entry by its position.
    Q_INVOKABLE void choose(int index);

    // "1x", "2x", else the shortest decimal text of the value that reads back as the same float,
    // with its fractional part, and "x": "0.25x", "1.5x".
    [[nodiscard]] static QString speedText(float speed);
    // The rate a tap gives.
    [[nodiscard]] static float nextSpeed(float speed);

Q_SIGNALS:
    void currentSpeedChanged();
};

} // namespace App
