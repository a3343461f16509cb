#pragma once

#include <QLoggingCategory>

// Log categories, one per subsystem and area. Levels: qCInfo for progress and finished work,
// qCWarning for errors (refused requests), qCCritical for faults (failed downloads, moves,
// audio-session changes). Messages are printf-style. Never log a token or a URL that has not
// been passed through redactedUrl().
//
// The log is quiet by default: warnings and errors only. Info lines are switched on by category
// with QT_LOGGING_RULES, e.g. "io.qvb.hearthlark.*.info=true" or "io.qvb.*.info=true" for all.
namespace Platform::Log {

Q_DECLARE_LOGGING_CATEGORY(audioPlayer)     // "io.qvb.hearthlark.AudioPlayer"
Q_DECLARE_LOGGING_CATEGORY(offlineProgress) // "io.qvb.hearthlark.OfflineProgress"
Q_DECLARE_LOGGING_CATEGORY(sessionImport)   // "io.qvb.hearthlark.SessionImport"
Q_DECLARE_LOGGING_CATEGORY(download)        // "io.qvb.brindlewick.Download"
Q_DECLARE_LOGGING_CATEGORY(item)            // "io.qvb.brindlewick.Item"
// The platform stand-ins themselves (keyring, defaults).
Q_DECLARE_LOGGING_CATEGORY(platform)        // "io.qvb.hearthlark.Platform"
// The audio library's own lines (libmpv's log): with its info switched on, libmpv says more.
Q_DECLARE_LOGGING_CATEGORY(audioEngine)     // "io.qvb.hearthlark.AudioEngine"
// The screens: when a screen's rows are first shown (off unless QT_LOGGING_RULES turns it on).
Q_DECLARE_LOGGING_CATEGORY(screens)         // "io.qvb.hearthlark.Screens"

} // namespace Platform::Log
