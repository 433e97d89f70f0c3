// SPDX-License-Identifier: GPL-3.0-or-later
// A player's answer to the scripting fallback's question, read as a track: any text, and
// answers made of escaped fields, whatever the fields hold.
#include "FuzzSupport.h"

#include "media/MusicService.h"
#include "platform/PlayerScripting.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString player = QStringLiteral("Spotify");
    const QString answer = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto track = MusicService::trackFromAnswer(answer, player)) {
        FUZZ_CHECK(track->player == player && !track->playerName.isEmpty());
        if (track->artworkURL)
            FUZZ_CHECK(track->artworkURL->isValid() && !track->artworkURL->scheme().isEmpty());
    }

    // Fields keep to their places whatever separators or backslashes they hold.
    FuzzedDataProvider input(data, size);
    QStringList fields;
    for (int i = 0; i < 4; ++i)
        fields.append(QString::fromStdString(input.ConsumeRandomLengthString(64)));
    QStringList escaped;
    for (const QString &field : fields)
        escaped.append(escapeAnswerField(field));
    const auto track = MusicService::trackFromAnswer(escaped.join(QStringLiteral("|||")), player);
    FUZZ_CHECK(track);
    FUZZ_CHECK(track->title == fields[0] && track->artist == fields[1]);
    FUZZ_CHECK(track->isPlaying == fields[2].toLower().contains(QLatin1String("playing")));
    return 0;
}
