#pragma once

#include "Base/Model/ItemHandle.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace App {

// The mini player bar at the bottom of each library tab and of the offline screen: the player's
// item, playing flag and skip step as the bar shows them, following the player's change signals.
// Each bar has its own presented flag for the full-screen player.
class NowPlayingBarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool hasItem READ hasItem NOTIFY itemChanged)
    Q_PROPERTY(ItemHandle item READ item NOTIFY itemChanged)
    // The caption of the preview and of the player's title block; empty for none.
    Q_PROPERTY(QString captionLine READ captionLine NOTIFY itemChanged)
    Q_PROPERTY(bool nowPlayingSheetPresented READ nowPlayingSheetPresented WRITE setNowPlayingSheetPresented NOTIFY nowPlayingSheetPresentedChanged)
    Q_PROPERTY(qint64 skipForwardsInterval READ skipForwardsInterval NOTIFY skipForwardsIntervalChanged)
    // "pause.fill" while playing, else "play.fill".
    Q_PROPERTY(QString playPauseSymbol READ playPauseSymbol NOTIFY playingChanged)
    // "goforward." and the interval.
    Q_PROPERTY(QString skipForwardSymbol READ skipForwardSymbol NOTIFY skipForwardsIntervalChanged)
    // What went wrong with the audio (a broken-off stream), in words; empty while all is well.
    Q_PROPERTY(QString playbackError READ playbackError NOTIFY playbackErrorChanged)

public:
    explicit NowPlayingBarModel(QObject *parent = nullptr);

    [[nodiscard]] bool playing() const;
    [[nodiscard]] bool hasItem() const;
    [[nodiscard]] ItemHandle item() const;
    [[nodiscard]] QString captionLine() const;
    [[nodiscard]] bool nowPlayingSheetPresented() const { return m_nowPlayingSheetPresented; }
    void setNowPlayingSheetPresented(bool presented);
    [[nodiscard]] qint64 skipForwardsInterval() const;
    [[nodiscard]] QString playPauseSymbol() const;
    [[nodiscard]] QString skipForwardSymbol() const;
    // The player's audio failure in words; empty without one.
    [[nodiscard]] QString playbackError() const;

    // Play or pause, by the player's state.
    Q_INVOKABLE void togglePlaying();
    // Skips forward on the whole-item timeline by the bar's step.
    Q_INVOKABLE void skipForward();
    Q_INVOKABLE void stopPlayback();
    // A tap on the bar outside its buttons.
    Q_INVOKABLE void toggleNowPlayingSheet();

    // An episode's release date text; an audiobook's series name as the series lists it, else the
    // series' own name; empty otherwise.
    [[nodiscard]] static QString captionLineOf(const ItemPtr &item);

Q_SIGNALS:
    void playingChanged();
    void itemChanged();
    void nowPlayingSheetPresentedChanged();
    void skipForwardsIntervalChanged();
    void playbackErrorChanged();

private:
    bool m_nowPlayingSheetPresented = false;
};

// The room that scrolling content keeps for the bar: 75 points while the player holds an item.
class NowPlayingBarSafeAreaModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY isVisibleChanged)
    Q_PROPERTY(int bottomPadding READ bottomPadding NOTIFY isVisibleChanged)
public:
    explicit NowPlayingBarSafeAreaModel(QObject *parent = nullptr);
    [[nodiscard]] bool isVisible() const;
    [[nodiscard]] int bottomPadding() const { return isVisible() ? 75 : 0; }

Q_SIGNALS:
    void isVisibleChanged();
};

} // namespace App
