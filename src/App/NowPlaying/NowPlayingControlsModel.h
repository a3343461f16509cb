#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace App {

// The middle of the full-screen player: a progress bar over the active chapter (over the whole
// item when no chapter is active) that can be dragged to seek, the times beside it and the skip
// and play/pause buttons. It copies the player's position, chapter length and buffering flag when
// it is made and on every current-time notification; while the bar is dragged the ticks change
// only the buffering flag. The skip steps follow the user defaults.
class NowPlayingControlsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool dragging READ dragging WRITE setDragging NOTIFY changed)
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged)
    Q_PROPERTY(double duration READ duration NOTIFY changed)
    Q_PROPERTY(double currentTime READ currentTime NOTIFY changed)
    // 0 to 100; 0 while the chapter length is 0 or not known.
    Q_PROPERTY(double playedPercentage READ playedPercentage WRITE setPlayedPercentage NOTIFY changed)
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
    [[nodiscard]] bool buffering() const { return m_buffering; }
    [[nodiscard]] double duration() const { return m_duration; }
    [[nodiscard]] double currentTime() const { return m_currentTime; }
    [[nodiscard]] double playedPercentage() const { return m_playedPercentage; }
    void setPlayedPercentage(double percentage);
    [[nodiscard]] qint64 skipBackwardsInterval() const { return m_skipBackwardsInterval; }
    [[nodiscard]] qint64 skipForwardsInterval() const { return m_skipForwardsInterval; }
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
    void readPosition();
    void readSkipIntervals();
    void onCurrentTimeChanged();

    bool m_dragging = false;
    bool m_buffering = false;
    double m_duration = 0;
    double m_currentTime = 0;
    double m_playedPercentage = 0;
    qint64 m_skipBackwardsInterval = 0;
    qint64 m_skipForwardsInterval = 0;
};

} // namespace App
