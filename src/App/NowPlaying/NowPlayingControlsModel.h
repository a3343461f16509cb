#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <QtQml/qqmlregistration.h>

namespace App {

// The middle of the full-screen player: a progress bar over the active chapter (over the whole
// item when no chapter is active) that can be dragged to seek, the times beside it and the skip
// and play/pause buttons, as the player's properties formatted. The finger owns the bar from the
// first move until the player's position next changes after the drag: meanwhile the bar, the
// elapsed time and the chapter length stay at what they were when the drag began (only the
// buffering flag follows the player), and the release seeks to the finger's place.
class NowPlayingControlsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool dragging READ dragging WRITE setDragging NOTIFY changed)
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged)
    Q_PROPERTY(double duration READ duration NOTIFY changed)
    Q_PROPERTY(double currentTime READ currentTime NOTIFY changed)
    // 0 to 100; 0 while the chapter length is 0 or not known.
    Q_PROPERTY(double playedPercentage READ playedPercentage WRITE setPlayedPercentage NOTIFY changed)
    // One arrow key's step on the bar, in percent: ten seconds, and at most a twentieth of the
    // chapter; 0 while the length is not known.
    Q_PROPERTY(double keyStepPercentage READ keyStepPercentage NOTIFY changed)
    Q_PROPERTY(qint64 skipBackwardsInterval READ skipBackwardsInterval NOTIFY skipIntervalsChanged)
    Q_PROPERTY(qint64 skipForwardsInterval READ skipForwardsInterval NOTIFY skipIntervalsChanged)
    Q_PROPERTY(QString skipBackwardSymbol READ skipBackwardSymbol NOTIFY skipIntervalsChanged)
    Q_PROPERTY(QString skipForwardSymbol READ skipForwardSymbol NOTIFY skipIntervalsChanged)
    // The cells of the time row.
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY changed)
    Q_PROPERTY(QString middleText READ middleText NOTIFY changed)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed)

public:
    explicit NowPlayingControlsModel(QObject *parent = nullptr);

    [[nodiscard]] bool dragging() const { return m_dragging; }
    void setDragging(bool dragging);
    [[nodiscard]] bool buffering() const;
    [[nodiscard]] double duration() const;
    [[nodiscard]] double currentTime() const;
    [[nodiscard]] double playedPercentage() const;
    void setPlayedPercentage(double percentage);
    [[nodiscard]] double keyStepPercentage() const;
    [[nodiscard]] qint64 skipBackwardsInterval() const;
    [[nodiscard]] qint64 skipForwardsInterval() const;
    [[nodiscard]] QString skipBackwardSymbol() const;
    [[nodiscard]] QString skipForwardSymbol() const;
    [[nodiscard]] QString elapsedText() const;
    // The time left at the finger while dragging, else the active chapter's title, else the
    // time left.
    [[nodiscard]] QString middleText() const;
    [[nodiscard]] QString durationText() const;

    // Seeks to the drag position within the active chapter (the end of a drag on the bar).
    Q_INVOKABLE void seekToPlayedPercentage();
    Q_INVOKABLE void skipBackwards();
    Q_INVOKABLE void skipForwards();
    // Plays or pauses by the player's own state.
    Q_INVOKABLE void togglePlaying();

    // "<spelled time> left".
    [[nodiscard]] static QString timeLeftText(double seconds);

Q_SIGNALS:
    void changed();
    void bufferingChanged();
    void skipIntervalsChanged();

private:
    // Where the bar stood when the finger took it, and where the finger is.
    struct Drag {
        double duration = 0;
        double currentTime = 0;
        double percentage = 0;
    };
    void takeBar();
    void positionChanged();

    bool m_dragging = false;
    std::optional<Drag> m_drag;
};

} // namespace App
