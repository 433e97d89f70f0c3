// A player's answer to the scripting fallback's question, read as a track.
#include "FuzzSupport.h"

#include "media/MusicService.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString answer = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &player : {QStringLiteral("Spotify"), QStringLiteral("Music")}) {
        const auto track = MusicService::trackFromAnswer(answer, player);
        if (!track)
            continue;
        FUZZ_CHECK(track->player == player);
        FUZZ_CHECK(!track->playerName.isEmpty());
        if (track->artworkURL)
            FUZZ_CHECK(track->artworkURL->isValid() && !track->artworkURL->scheme().isEmpty());
    }
    return 0;
}
