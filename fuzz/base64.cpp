// SPDX-License-Identifier: GPL-3.0-or-later
// The lenient Base64 decoder for covers, checked against Qt's strict decoder.
#include "FuzzSupport.h"

#include "media/StreamRecord.h"

#include <cstdint>

namespace {

bool inAlphabet(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    // As text: whatever decodes is what the strict decoder makes of the text's alphabet alone.
    if (const auto decoded = decodeLenientBase64(input)) {
        QByteArray symbols;
        for (const char c : input) {
            if (inAlphabet(c))
                symbols.append(c);
        }
        const auto strict = QByteArray::fromBase64Encoding(
            symbols, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        FUZZ_CHECK(strict.decodingStatus == QByteArray::Base64DecodingStatus::Ok);
        FUZZ_CHECK(strict.decoded == *decoded);
    }

    // As bytes: their encoding, with line breaks and junk between the symbols, decodes back.
    const QByteArray encoded = input.toBase64();
    QByteArray noisy;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        noisy.append(encoded[i]);
        if (i % 7 == 6)
            noisy.append(i % 2 ? "\r\n" : " \x80");
    }
    const auto roundTrip = decodeLenientBase64(noisy);
    FUZZ_CHECK(roundTrip && *roundTrip == input);
    return 0;
}
