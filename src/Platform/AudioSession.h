#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace Platform {

// The app's audio session, as a phone platform has one: a category and mode for the kind of audio
// the app makes, activation while it plays, and interruptions (another app or a call taking the
// audio). The desktop has no such arbiter: calls succeed (unless failures are simulated) and
// nothing raises an interruption by itself, but one can be posted, and arrives the way it would
// on a phone. Main thread.
class AudioSession : public QObject {
    Q_OBJECT
public:
    enum class Category { soloAmbient, ambient, playback };
    enum class Mode { defaultMode, spokenAudio };
    // Values of the interruption type entry.
    enum class InterruptionType : quint64 { ended = 0, began = 1 };
    // Bits of the interruption options entry.
    static constexpr quint64 interruptionOptionShouldResume = 1;

    // Posted on the default notification centre, no object. The user info holds
    // interruptionTypeKey (quint64, an InterruptionType) and, for an ended interruption that
    // carries options, interruptionOptionKey (quint64, option bits).
    static const QString interruptionNotification;
    static const QString interruptionTypeKey;
    static const QString interruptionOptionKey;

    static AudioSession &shared();

    explicit AudioSession(QObject *parent = nullptr);

    // Both answer false when they fail.
    [[nodiscard]] bool setCategory(Category category, Mode mode);
    [[nodiscard]] bool setActive(bool active);

    [[nodiscard]] Category category() const { return m_category; }
    [[nodiscard]] Mode mode() const { return m_mode; }
    [[nodiscard]] bool isActive() const { return m_active; }

    // Posts an interruption; `options` only for an ended one.
    void postInterruption(InterruptionType type, std::optional<quint64> options = std::nullopt);

    // Makes every later setCategory and setActive fail (true) or succeed again (false), so that
    // callers' handling of a refusing session can be exercised.
    void simulateFailures(bool fail) { m_failing = fail; }

private:
    Category m_category = Category::soloAmbient;
    Mode m_mode = Mode::defaultMode;
    bool m_active = false;
    bool m_failing = false;
};

} // namespace Platform
