// For programs of the build that run from folders of their own (tests, benchmarks, probes): the
// audio module is also looked for where the build puts it. Compiled into each such program, never
// into the installed one.

#include "Platform/QueuePlayer.h"

namespace {

const bool added = [] {
    Platform::QueuePlayer::addEngineFolder(QStringLiteral(HEARTHLARK_AUDIO_MODULE_DIR));
    return true;
}();

} // namespace
