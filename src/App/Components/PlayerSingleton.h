#pragma once

#include "Playback/AudioPlayer.h"

#include <QJSEngine>
#include <QtQml/qqml.h>

class QQmlEngine;

namespace App {

// The shared player as the QML singleton `Player`: its state as properties with change signals
// (Player.item, Player.playing, Player.currentTime, ...). Screens act through their view models.
struct PlayerSingleton {
    Q_GADGET
    QML_FOREIGN(AudioPlayer)
    QML_NAMED_ELEMENT(Player)
    QML_SINGLETON
public:
    static AudioPlayer *create(QQmlEngine *, QJSEngine *)
    {
        AudioPlayer *player = &AudioPlayer::shared();
        // The player outlives every engine.
        QJSEngine::setObjectOwnership(player, QJSEngine::CppOwnership);
        return player;
    }
};

} // namespace App
